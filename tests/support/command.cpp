#include "support/command.h"

#include "cli/program.h"

namespace corvane::testing {

CommandResult RunInProcess(const Arguments& args) {
  StringOutput out;
  StringOutput err;
  CommandResult result;
  result.status = RunProgram(args, out, err);
  result.out = out.Text();
  result.err = err.Text();
  return result;
}

std::string ErrorLine(const std::string& message) { return "corvane: " + message + "\r\n"; }

std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace corvane::testing
