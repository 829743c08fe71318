/*
 * Splits a path into file name and directory at the last character that the platform's
 * IsPathDelimiter accepts.
 */
#include "platform/path_text.h"

namespace corvane::platform {

namespace {

std::size_t LastDelimiter(std::string_view path) {
  // i stays one past the character looked at, so the unsigned counter ends at 0 without wrapping.
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsPathDelimiter(path[i - 1])) return i - 1;
  }
  return std::string_view::npos;
}

}  // namespace

std::string FileNameOf(std::string_view path) {
  const std::size_t at = LastDelimiter(path);
  return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

std::string DirectoryOf(std::string_view path) {
  const std::size_t at = LastDelimiter(path);
  if (at == std::string_view::npos) return std::string();
  std::string_view directory = path.substr(0, at);
  // In "C:\x" the delimiter is at 2; the cut leaves "C:", so one more character is taken: "C:\".
  if (directory.empty() || directory.back() == ':') directory = path.substr(0, at + 1);
  return std::string(directory);
}

}  // namespace corvane::platform
