/*
 * Stateless helpers that reduce program output to what can be compared between runs.
 */
#include "output_lines.h"

#include <regex>

namespace corvane::campaigns {

bool HasOnlyCrLfLines(const std::string& text) {
  if (!text.empty() && !text.ends_with("\r\n")) return false;
  for (const std::string& line : SplitLines(text)) {
    // The ending check alone would pass "a\nb\r\n"; the stray LF inside the line shows up only
    // here.
    if (line.find_first_of("\r\n") != std::string::npos) return false;
  }
  return true;
}

std::string WithoutRunNames(const std::string& text) {
  static const std::regex temporary("corvane-test-[0-9]+-[0-9]+");
  // Upper-case hex only: an id in lower case stays in the text.
  static const std::regex id("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
  return std::regex_replace(std::regex_replace(text, temporary, "TMP"), id, "ID");
}

std::string ValueOf(const std::vector<std::string>& lines, const std::string& key) {
  for (const std::string& line : lines) {
    // Matching the "=" too keeps key "Remove.1" from taking "Remove.10=x".
    if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
  }
  // A line "KEY=" gives the same result, so callers cannot tell an empty value from a missing key.
  return "";
}

}  // namespace corvane::campaigns
