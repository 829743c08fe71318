/*
 * Tells wine's failed starts from a program's own failures by status and text.
 */
#include "support/wine_start.h"

#include <sstream>

namespace corvane::testing {

bool IsWineStartReport(const std::string& lines) {
  if (lines.empty()) return false;
  std::istringstream stream(lines);
  std::string line;
  while (std::getline(stream, line)) {
    // The channel may follow a prefix, as in "0024:err:virtual:"; a single other line, even a
    // blank one, rejects the text.
    if (!line.starts_with("err:virtual:") && line.find(":err:virtual:") == std::string::npos) {
      return false;
    }
  }
  return true;
}

bool IsWineStartFailure(int status, const std::string& out, const std::string& wine_lines) {
  return status == 1 && out.empty() && IsWineStartReport(wine_lines);
}

}  // namespace corvane::testing
