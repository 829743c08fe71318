#pragma once

#include <functional>
#include <string_view>

#include "platform/output.h"

namespace corvane {

// Runs `body` as a whole program run: 0 when it returns, 2 when anything
// escapes it, reported as the one line PROGRAM + ": " + message on `err`.
// Lines printed before a failure stay printed, ahead of the error line.
int RunGuarded(std::string_view program, const std::function<void()>& body, Output& out,
               Output& err);

}  // namespace corvane
