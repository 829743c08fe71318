#include "support/command_line.h"

namespace corvane::testing {

namespace {

std::string QuoteArgument(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled and the quote escaped; before
    // anything else they stand for themselves.
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, '\\');
  quoted.push_back('"');
  return quoted;
}

}  // namespace

std::string WindowsCommandLine(const std::string& exe, const Arguments& args) {
  std::string line = QuoteArgument(exe);
  for (const std::string& arg : args) line += " " + QuoteArgument(arg);
  return line;
}

}  // namespace corvane::testing
