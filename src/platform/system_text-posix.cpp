/*
 * Copies the C library's message for an errno value into a string, since strerror may reuse its
 * buffer.
 */
#include <cstring>

#include "platform/system_text.h"

namespace corvane::platform {

std::string SystemErrorText(std::uint32_t code) { return std::strerror(static_cast<int>(code)); }

}  // namespace corvane::platform
