/*
 * Rewrites a path by comparing its start with two fixed prefixes.
 */
#include "install/root_text.h"

#include <string_view>

namespace corvane {

std::string StripLongPathPrefix(const std::string& final_path) {
  constexpr std::string_view kUncPrefix = "\\\\?\\UNC\\";
  constexpr std::string_view kLongPrefix = "\\\\?\\";
  const std::string_view text = final_path;
  // The UNC prefix begins with the long one, so it is tested first; otherwise \\?\UNC\srv\data
  // would become UNC\srv\data.
  if (text.substr(0, kUncPrefix.size()) == kUncPrefix) {
    return "\\\\" + std::string(text.substr(kUncPrefix.size()));
  }
  if (text.substr(0, kLongPrefix.size()) == kLongPrefix) {
    return std::string(text.substr(kLongPrefix.size()));
  }
  return final_path;
}

}  // namespace corvane
