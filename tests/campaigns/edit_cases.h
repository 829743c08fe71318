#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/arguments.h"
#include "platform/bytes.h"

namespace corvane::campaigns {

// One kind of write that the crash and race campaigns run again and again,
// each time with a different value so that every run is a real change.
struct EditCase {
  std::string name;    // a label such as "set BBSName"
  std::string target;  // the file it replaces, relative to ROOT ("data/event.dat")
  // The command line for value number `n` with --apply; a request file,
  // when the command takes one, is written into `scratch` (never below ROOT).
  std::function<Arguments(const std::string& root, const std::string& scratch, int n)> arguments;
  // The bytes the target must hold after the run for value `n`, given the
  // bytes it held before.
  std::function<Bytes(const Bytes& before, int n)> expected;
};

EditCase SetBbsNameCase();
EditCase SetSysopNameCase();
EditCase SetConfigLocationCase();  // set-config BBSLocation
EditCase SetServerPortCase(const std::string& protocol);
EditCase DisableServersCase();
EditCase BanEventCase();
EditCase SetRecordShellCase();  // set-record event.dat, the nightly event's Shell
EditCase SetArchiveDescriptionCase();
// restore of the backup copy at `copy_path`, a set of velkor.dat.
EditCase RestoreCase(const std::string& copy_path);

// The file name of `relative` without its extension ("event" for
// "data/event.dat"), as backup copies are named.
std::string StemOf(const std::string& relative);

}  // namespace corvane::campaigns
