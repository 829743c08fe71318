#pragma once

#include <string>
#include <vector>

#include "platform/arguments.h"

namespace corvane::campaigns {

// The programs a campaign runs and how it names files for them: the native
// build directly, or the Windows build through a wine wrapper, which sees
// this machine's files on drive Z: with backslashes.
class ProgramTarget {
 public:
  // The native programs in `directory` (corvane, corvane-layout).
  static ProgramTarget Native(const std::string& directory);
  // The Windows programs (corvane.exe, corvane-layout.exe) in `directory`,
  // run through `wrapper` (scripts/wine-run).
  static ProgramTarget Wine(const std::string& directory, const std::string& wrapper);

  bool Windows() const { return windows_; }
  // The name the programs give their errors: "corvane: ", "corvane-layout: ".
  static std::string ErrorPrefix(const std::string& program) { return program + ": "; }

  // A path of this machine as the program expects it, and back.
  std::string ToProgram(const std::string& path) const;
  std::string FromProgram(const std::string& path) const;

  // The command line that runs `program` ("corvane" or "corvane-layout").
  std::vector<std::string> Command(const std::string& program, const Arguments& args) const;

 private:
  std::string directory_;
  std::string wrapper_;
  bool windows_ = false;
};

}  // namespace corvane::campaigns
