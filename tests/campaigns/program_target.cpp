/*
 * Translates paths and command lines between this machine and the program under test, and starts
 * that program. The two factories settle whether the Windows forms apply; for native programs the
 * path conversions return their input unchanged. Command converts no arguments itself, so a caller
 * passes them through ForProgram first and then hands the finished command to Run.
 */
#include "program_target.h"

#include <cstdlib>
#include <filesystem>

namespace corvane::campaigns {

ProgramTarget ProgramTarget::Native(const std::string& directory) {
  ProgramTarget target;
  target.directory_ = directory;
  return target;
}

ProgramTarget ProgramTarget::Wine(const std::string& directory, const std::string& wrapper) {
  ProgramTarget target;
  target.directory_ = directory;
  target.wrapper_ = wrapper;
  target.windows_ = true;
  ::setenv("WINEDEBUG", kWineDebug, 1);
  return target;
}

std::string ProgramTarget::ToProgram(const std::string& path) const {
  // Text that does not start with "/", such as a subcommand or a relative name, passes unchanged;
  // "/tmp/a" becomes "Z:\tmp\a".
  if (!windows_ || !path.starts_with("/")) return path;
  std::string text = "Z:" + path;
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

std::string ProgramTarget::FromProgram(const std::string& path) const {
  if (!windows_ || !(path.starts_with("Z:\\") || path.starts_with("z:\\"))) return path;
  // Only the drive letter and colon are dropped, so the backslash after them becomes the leading
  // slash: "Z:\tmp\a" gives "/tmp/a".
  std::string text = path.substr(2);
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  return text;
}

bool ProgramTarget::WineDidNotStart(const ChildResult& result) const {
  return windows_ && result.exited &&
         testing::IsWineStartFailure(result.status, result.out, result.err);
}

ChildResult ProgramTarget::Run(const std::vector<std::string>& command, Tally& tally,
                               std::chrono::milliseconds limit) const {
  ChildResult result = RunChildProcess(command, limit);
  if (WineDidNotStart(result)) {
    tally.Count("wine", "did not start the program, run again: " +
                            result.err.substr(0, result.err.find('\n')));
    // The second result is returned without another check, so a caller can still receive a run
    // that wine did not start.
    result = RunChildProcess(command, limit);
  }
  return result;
}

std::string ProgramTarget::Relative(const std::string& relative) const {
  std::string text = relative;
  if (windows_) {
    for (char& c : text) {
      if (c == '/') c = '\\';
    }
  }
  return text;
}

Arguments ProgramTarget::ForProgram(const Arguments& args) const {
  Arguments converted;
  for (const std::string& arg : args) converted.push_back(ToProgram(arg));
  return converted;
}

void ProgramTarget::AdaptDataPath(testing::Installation& install) const {
  if (!windows_) return;
  install.SetConfigField("DataPath", ToProgram(install.DataDir()));
  install.SaveConfig();
}

std::vector<std::string> ProgramTarget::Command(const std::string& program,
                                                const Arguments& args) const {
  std::vector<std::string> command;
  if (windows_) command.push_back(wrapper_);
  command.push_back(Path(program));
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

std::string ProgramTarget::Path(const std::string& program) const {
  return directory_ + "/" + program + (windows_ ? ".exe" : "");
}

bool IsWineAside(const std::string& relative, const std::string& target) {
  // For files directly in ROOT both parents are empty, so "rf12.tmp" matches the target
  // "velkor.dat" but not "data/servers.dat".
  const std::filesystem::path path(relative);
  const std::string name = path.filename().string();
  return path.parent_path() == std::filesystem::path(target).parent_path() &&
         name.starts_with("rf") && name.ends_with(".tmp");
}

}  // namespace corvane::campaigns
