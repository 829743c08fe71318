#pragma once

#include <string>

namespace corvane::platform {

// The platform's path delimiter: a backslash on Windows (which also accepts
// a slash), a slash on POSIX (where a backslash is an ordinary character).
bool IsPathDelimiter(char c);

// DIRECTORY + delimiter + NAME; the delimiter is left out when DIRECTORY
// already ends with one.
std::string JoinPath(const std::string& directory, const std::string& name);

// True when a regular file (not a directory) exists at the path.
bool IsExistingFile(const std::string& path);

}  // namespace corvane::platform
