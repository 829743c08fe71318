#include "program_target.h"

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
  return target;
}

std::string ProgramTarget::ToProgram(const std::string& path) const {
  if (!windows_ || !path.starts_with("/")) return path;
  std::string text = "Z:" + path;
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

std::string ProgramTarget::FromProgram(const std::string& path) const {
  if (!windows_ || !(path.starts_with("Z:\\") || path.starts_with("z:\\"))) return path;
  std::string text = path.substr(2);
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  return text;
}

std::vector<std::string> ProgramTarget::Command(const std::string& program,
                                                const Arguments& args) const {
  std::vector<std::string> command;
  if (windows_) command.push_back(wrapper_);
  command.push_back(directory_ + "/" + program + (windows_ ? ".exe" : ""));
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

}  // namespace corvane::campaigns
