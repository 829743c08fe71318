#pragma once

#include <string_view>

namespace corvane {

// Whether the data-directory text of the configuration record is absolute:
// on Windows it has a drive part (a colon as its second character) or is a
// UNC name (two delimiters first); on POSIX it begins with a slash.
bool IsAbsoluteDatDirectory(std::string_view text);

}  // namespace corvane
