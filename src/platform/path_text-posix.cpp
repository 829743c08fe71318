/*
 * Holds the POSIX rules for path text, with the slash as the one delimiter, and looks up existence
 * through the port's table.
 */
#include <sys/stat.h>

#include "platform/path_text.h"
#include "platform/posix_calls.h"

namespace corvane::platform {

bool IsPathDelimiter(char c) { return c == '/'; }

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (!directory.empty() && IsPathDelimiter(directory.back())) return directory + name;
  return directory + "/" + name;
}

bool IsAbsoluteDirectoryText(std::string_view text) { return !text.empty() && text[0] == '/'; }

bool IsExistingFile(const std::string& path) {
  struct stat st;
  // Stat follows symbolic links, so a dangling link counts as absent.
  return PortPosixCalls().Stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace corvane::platform
