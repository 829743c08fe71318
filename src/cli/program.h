#pragma once

// src/cli is the room of corvane itself: its entry (main.cpp) and this
// whole program behind main, which runs the commands' dispatch
// (commands/run_command.h) under the guard that turns a failure into its one
// error line. The table, the dispatch and the commands themselves are the
// commands library's; corvane-preview and corvane-state run the same
// dispatch from there. It may use the commands, the front end and the
// platform seam.

#include "platform/arguments.h"
#include "platform/output.h"

namespace corvane {

// The whole program behind main: runs one command and returns the exit
// status, 0 after success or usage, 2 after any failure, which it reports as
// the one line "corvane: " + message on `err`.
int RunProgram(const Arguments& args, Output& out, Output& err);

}  // namespace corvane
