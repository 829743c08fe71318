#pragma once

#include <string>

namespace corvane::testing {

// The system's text for opening a file that does not exist, as the platform
// layer reports it.
std::string MissingFileText();

// The system's texts for a write to a full disk, to a pipe whose reader has
// gone, and to a standard stream the program was started without.
std::string DiskFullText();
std::string ClosedPipeText();
std::string ClosedStreamText();

}  // namespace corvane::testing
