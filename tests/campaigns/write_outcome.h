#pragma once

#include <string>

#include "child_process.h"

namespace corvane::campaigns {

// The refusals every program that writes ROOT may meet, each after the
// program's name and ": ": another writer holds the lock; the record of a
// corvane-state transaction cut short exists.
inline constexpr const char* kLockRefusal =
    "Another writer holds the root lock or the lock is unavailable.";
inline constexpr const char* kOpenTransactionRefusal =
    "A corvane-state transaction is open; finish it with corvane-state recover ROOT --apply.";

// What one run of a write command with --apply amounted to.
struct WriteOutcome {
  // kNotStarted: wine ended the process before any of the program ran.
  enum Kind { kApplied, kUnchanged, kRefused, kNotStarted, kBroken };
  Kind kind = kBroken;
  std::string backup;   // kApplied: the "Backup=" path
  std::string digest;   // kApplied: the digest of the last line ("...SHA256=")
  std::string message;  // kRefused: the message after "corvane: "
  std::string problem;  // kBroken: what was wrong with the run
};

// Sorts a finished run: status 0 with "Action=Applied" first and
// "Backup=" and a digest line, or with exactly "Action=Unchanged" (plus the
// lines a command adds after it), nothing on standard error; or status 2
// with nothing on standard output and exactly one "corvane: " line on
// standard error. Anything else is broken.
WriteOutcome ClassifyWriteRun(const ChildResult& result);

}  // namespace corvane::campaigns
