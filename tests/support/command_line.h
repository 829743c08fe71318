#pragma once

#include <string>

#include "platform/arguments.h"

namespace corvane::testing {

// The Windows command line that starts `exe` with `args`, each quoted so
// that the C runtime's parser gives it back unchanged.
std::string WindowsCommandLine(const std::string& exe, const Arguments& args);

}  // namespace corvane::testing
