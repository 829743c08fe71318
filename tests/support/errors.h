#pragma once

#include <functional>
#include <string>

#include "platform/tool_error.h"

namespace corvane::testing {

// The message of the ToolError that `action` raises, or "" when it raises
// none. Any other exception is left to fail the test.
inline std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ToolError& error) {
    return error.what();
  }
  return "";
}

}  // namespace corvane::testing
