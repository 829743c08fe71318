#pragma once

#include <string>

namespace corvane::testing {

// The system's text for opening a file that does not exist, as the platform
// layer reports it.
std::string MissingFileText();

}  // namespace corvane::testing
