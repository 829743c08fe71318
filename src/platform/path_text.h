#pragma once

#include <string>
#include <string_view>

namespace corvane::platform {

// The platform's path delimiter: a backslash on Windows (which also accepts
// a slash), a slash on POSIX (where a backslash is an ordinary character).
bool IsPathDelimiter(char c);

// The text after the last path delimiter (the whole text when there is none).
std::string FileNameOf(std::string_view path);

// The text before the last path delimiter, empty when there is none. A
// directory that would be empty or a bare drive ("C:") keeps its delimiter,
// so that it never turns into the current directory.
std::string DirectoryOf(std::string_view path);

// DIRECTORY + delimiter + NAME; the delimiter is left out when DIRECTORY
// already ends with one.
std::string JoinPath(const std::string& directory, const std::string& name);

// Whether a directory text from a configuration record is absolute: on
// Windows it has a drive part (a colon as its second character) or is a UNC
// name (two delimiters first); on POSIX it begins with a slash.
bool IsAbsoluteDirectoryText(std::string_view text);

// True when a regular file (not a directory) exists at the path.
bool IsExistingFile(const std::string& path);

}  // namespace corvane::platform
