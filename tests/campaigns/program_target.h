#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "child_process.h"
#include "platform/arguments.h"
#include "support/installation.h"
#include "support/wine_start.h"
#include "tally.h"

namespace corvane::campaigns {

// The programs a campaign runs and how it names files for them: the native
// build directly, or the Windows build through a wine wrapper, which sees
// this machine's files on drive Z: with backslashes.
class ProgramTarget {
 public:
  // The native programs in `directory` (corvane, corvane-layout).
  static ProgramTarget Native(const std::string& directory);
  // The Windows programs (corvane.exe, corvane-layout.exe) in `directory`,
  // run through `wrapper` (scripts/wine-run). Sets WINEDEBUG for every
  // program the campaign starts from then on to kWineDebug.
  static ProgramTarget Wine(const std::string& directory, const std::string& wrapper);

  // Wine's messages off, except those of its memory set-up: when the loader
  // cannot map the shared user data into a new process (the address is
  // taken), it ends the process with status 1 before any of the program has
  // run, and says so only on this channel.
  static constexpr const char* kWineDebug = testing::kWineDebug;

  // Whether wine ended the run that way: status 1, nothing on standard
  // output, and standard error holding only wine's memory set-up errors.
  bool WineDidNotStart(const ChildResult& result) const;

  // Runs `command` (from Command); a run that wine did not start is counted
  // under "wine" in `tally` and run once more.
  ChildResult Run(const std::vector<std::string>& command, Tally& tally,
                  std::chrono::milliseconds limit = std::chrono::seconds(60)) const;

  bool Windows() const { return windows_; }
  // " (Windows)" or " (POSIX)", for a campaign that names the build in its figures.
  std::string Label() const { return windows_ ? " (Windows)" : " (POSIX)"; }
  // The name the programs give their errors: "corvane: ", "corvane-layout: ".
  static std::string ErrorPrefix(const std::string& program) { return program + ": "; }

  // A path of this machine as the program expects it, and back.
  std::string ToProgram(const std::string& path) const;
  std::string FromProgram(const std::string& path) const;

  // A path relative to ROOT as the program writes it (a backup's ".target"):
  // with backslashes on Windows.
  std::string Relative(const std::string& relative) const;
  // Arguments of this machine for the program: every absolute path in the
  // program's form, the rest as it is.
  Arguments ForProgram(const Arguments& args) const;

  // Makes the installation's DataPath one that the program accepts: the
  // Windows program needs a data directory with a drive part.
  void AdaptDataPath(testing::Installation& install) const;

  // The command line that runs `program` ("corvane" or "corvane-layout").
  std::vector<std::string> Command(const std::string& program, const Arguments& args) const;
  // The file of `program`: DIRECTORY/program, with ".exe" for Windows.
  std::string Path(const std::string& program) const;

 private:
  std::string directory_;
  std::string wrapper_;
  bool windows_ = false;
};

// Whether `relative` (a path below ROOT, "/"-separated) is a file that
// wine's ReplaceFileW set aside while replacing `target`: it reserves a name
// of the form rfNNNN.tmp in the target's directory, moves the replaced file
// there, opens it to be deleted on close, renames the replacement into its
// place and closes it. A kill in between leaves the target absent, and the
// server then deletes the file set aside as it closes the dead program's
// handles, unless it had not got that far: the old bytes then survive in
// the backup set alone, or in that file as well.
bool IsWineAside(const std::string& relative, const std::string& target);

}  // namespace corvane::campaigns
