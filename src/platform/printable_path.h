#pragma once

#include <string>

namespace corvane::platform {

// Refuses a path that holds a control character (codes 0 to 31 and 127),
// as given or in the platform's full-path expansion of it (the current
// directory of a relative path), with "Path must not contain control
// characters.". The programs print paths inside Key=value lines and error
// lines; a line break in a directory name would end such a line and forge
// the next one. POSIX names may hold such characters, Windows names cannot.
// Root resolution and the opening of every named input file check here,
// before anything is read.
void RequirePrintablePath(const std::string& path);

}  // namespace corvane::platform
