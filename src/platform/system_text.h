#pragma once

#include <cstdint>
#include <string>

namespace corvane::platform {

// The operating system's own text for an error code (strerror on POSIX,
// FormatMessage on Windows), without a trailing line end.
std::string SystemErrorText(std::uint32_t code);

}  // namespace corvane::platform
