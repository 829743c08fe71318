/*
 * Recognises a failed wine start from exit status, output and wine's lines, and repeats such a run
 * once. The second result is returned whatever it is.
 */
#include "support/wine_start.h"

#include <cstdio>
#include <sstream>

namespace corvane::testing {

bool IsWineStartReport(const std::string& lines) {
  if (lines.empty()) return false;
  std::istringstream stream(lines);
  std::string line;
  while (std::getline(stream, line)) {
    // Wine may put an id first: "0024:err:virtual:..." passes by the second test, which needs the
    // colon before "err".
    if (!line.starts_with("err:virtual:") && line.find(":err:virtual:") == std::string::npos) {
      return false;
    }
  }
  return true;
}

bool IsWineStartFailure(int status, const std::string& out, const std::string& wine_lines) {
  return status == 1 && out.empty() && IsWineStartReport(wine_lines);
}

CommandResult RetryWineStartFailure(
    const std::function<CommandResult(std::string& wine_lines)>& run) {
  std::string wine_lines;
  CommandResult result = run(wine_lines);
  if (!IsWineStartFailure(result.status, result.out, wine_lines)) return result;
  const std::string first = wine_lines.substr(0, wine_lines.find('\n'));
  std::fprintf(stderr, "wine did not start the child (%s); starting it again\n", first.c_str());
  std::fflush(stderr);
  // The second run must not inherit the first one's lines if it appends.
  wine_lines.clear();
  return run(wine_lines);
}

}  // namespace corvane::testing
