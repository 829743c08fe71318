#pragma once

#include <functional>
#include <string_view>

#include "platform/output.h"

namespace corvane {

// Runs `body` as a whole program run: 0 when it returns and everything it
// printed was delivered, 2 when anything escapes it, reported as the one line
// PROGRAM + ": " + message on `err`. Lines printed before a failure stay
// printed, ahead of the error line.
//
// The final flush of `out` is part of the run: standard output that the
// system does not take (a full disk, a reader that has gone) raises its
// ToolError in the middle of the body or in that flush, and ends the run with
// status 2 and the line "PROGRAM: Standard output could not be written: " +
// the system's text ("The change was applied, but its report could not be
// written to standard output: " + text after an applied change). When a
// refusal is followed by output that cannot be delivered, the refusal is the
// line printed. `err` must not raise (the standard error writer does not).
//
// A program entry builds its writers with platform::OpenStandardOutput and
// OpenStandardError (console.h), returns RunGuarded's status from main, and
// prints nothing outside the body; then it needs no code of its own for lost
// output.
int RunGuarded(std::string_view program, const std::function<void()>& body, Output& out,
               Output& err);

}  // namespace corvane
