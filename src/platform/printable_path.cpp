/*
 * Refuses paths with control characters by testing both the text as given and its full expansion.
 */
#include "platform/printable_path.h"

#include <algorithm>
#include <optional>

#include "platform/directories.h"
#include "platform/tool_error.h"

namespace corvane::platform {

namespace {

bool HoldsControlCharacter(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, a byte such as 0xE4 would be negative and pass for a code below 32.
    const auto code = static_cast<unsigned char>(c);
    return code < 32 || code == 127;
  });
}

}  // namespace

void RequirePrintablePath(const std::string& path) {
  std::optional<std::string> expanded;
  // An empty path is not expanded and is accepted.
  if (!path.empty()) expanded = ExpandFullPath(path);
  if (HoldsControlCharacter(path) || (expanded && HoldsControlCharacter(*expanded))) {
    throw ToolError("Path must not contain control characters.");
  }
}

}  // namespace corvane::platform
