#include "install/root.h"

#include "install/root_text.h"
#include "platform/directories.h"
#include "platform/path_text.h"
#include "platform/printable_path.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

constexpr const char* kCannotOpen = "Cannot resolve the existing directory.";

// A drive root keeps its delimiter: without it "C:" would name the current
// directory of drive C, and "/" would become the empty text.
std::string RemoveTrailingDelimiter(std::string path) {
  if (!path.empty() && platform::IsPathDelimiter(path.back()) && !platform::IsDriveRoot(path)) {
    path.pop_back();
  }
  return path;
}

}  // namespace

std::string ExpandPath(const std::string& path) {
  // An empty text names no directory; it must not become the current one.
  if (path.empty()) throw ToolError(kCannotOpen);
  platform::RequirePrintablePath(path);
  std::optional<std::string> expanded = platform::ExpandFullPath(path);
  if (!expanded || expanded->empty()) throw ToolError(kCannotOpen);
  return *expanded;
}

std::string ResolveRoot(const std::string& directory) {
  const std::string expanded = RemoveTrailingDelimiter(ExpandPath(directory));
  const platform::FinalPath final_path = platform::FinalPathName(expanded);
  switch (final_path.status) {
    case platform::FinalPathStatus::kCannotOpen:
      throw ToolError(kCannotOpen);
    case platform::FinalPathStatus::kNoFinalPath:
      throw ToolError("Cannot resolve the physical directory.");
    case platform::FinalPathStatus::kResolved:
      break;
  }
  const std::string resolved = RemoveTrailingDelimiter(StripLongPathPrefix(final_path.text));
  // A link may lead to a name that the argument did not hold.
  platform::RequirePrintablePath(resolved);
  if (!platform::IsExistingDirectory(resolved)) throw ToolError("Root directory does not exist.");
  return resolved;
}

}  // namespace corvane
