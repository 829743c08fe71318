/*
 * Runs a program for a test, in this process or as a child, and returns both kinds of run as the
 * same status, output and error text. The text helpers build and take apart CR LF lines, so that
 * expected and actual output can be compared line by line.
 */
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

CommandResult RunChild(const std::string& program, const Arguments& args, ChildOutput out,
                       ChildOutput err) {
  ChildProcess child(ChildCommand(program, args), {.out = out, .err = err});
  ChildResult result = child.Finish();
  // The second result replaces the first and is returned whatever it holds, so there is at most
  // one restart.
  if (child.RestartedAfterWineStartFailure()) result = child.Finish();
  return {result.status, result.out, result.err};
}

std::vector<std::string> ChildCommand(const std::string& program, const Arguments& args) {
  std::vector<std::string> argv{
      program.find_first_of("/\\") == std::string::npos ? BuiltProgramPath(program) : program};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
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

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    // "a\r\nb" gives "a" and "b (no CR LF)", while "a\r\n" gives just "a" because start then
    // equals the text size. Empty text gives no lines.
    if (end == std::string::npos) {
      lines.push_back(text.substr(start) + " (no CR LF)");
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace corvane::testing
