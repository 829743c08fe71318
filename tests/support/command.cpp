#include "support/command.h"

#include "cli/program.h"

namespace corvane::testing {

CommandResult RunEntry(const std::function<int(Output& out, Output& err)>& entry) {
  StringOutput out;
  StringOutput err;
  CommandResult result;
  result.status = entry(out, err);
  result.out = out.Text();
  result.err = err.Text();
  return result;
}

CommandResult RunInProcess(const Arguments& args) {
  return RunEntry([&](Output& out, Output& err) { return RunProgram(args, out, err); });
}

std::string ErrorLine(const std::string& message) { return "corvane: " + message + "\r\n"; }

std::string Lines(std::initializer_list<std::string> lines) {
  return Lines(std::vector<std::string>(lines));
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace corvane::testing
