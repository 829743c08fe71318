#pragma once

#include "platform/arguments.h"
#include "platform/output.h"

namespace corvane {

// The whole program behind main: runs one command and returns the exit
// status, 0 after success or usage, 2 after any failure, which it reports as
// the one line "corvane: " + message on `err`.
int RunProgram(const Arguments& args, Output& out, Output& err);

}  // namespace corvane
