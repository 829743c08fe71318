/*
 * Answers by Windows rules the path questions that differ between systems; only IsExistingFile
 * asks the file system.
 */
#include <windows.h>

#include "platform/path_text.h"

namespace corvane::platform {

bool IsPathDelimiter(char c) { return c == '\\' || c == '/'; }

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (!directory.empty() && IsPathDelimiter(directory.back())) return directory + name;
  return directory + "\\" + name;
}

bool IsAbsoluteDirectoryText(std::string_view text) {
  // The size check comes first because both alternatives read text[1]; "C:data" passes on its
  // colon alone, with no delimiter after it.
  return text.size() >= 2 &&
         (text[1] == ':' || (IsPathDelimiter(text[0]) && IsPathDelimiter(text[1])));
}

bool IsExistingFile(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace corvane::platform
