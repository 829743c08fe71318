#pragma once

#include "platform/tool_error.h"

namespace corvane {

// Raised by a command whose handler this build does not have yet.
[[noreturn]] inline void FailUnavailable() {
  throw ToolError("This command is not available in this build.");
}

}  // namespace corvane
