#pragma once

// src/cli is the room of corvane itself: its entry (main.cpp), this whole
// program behind main, the table of its commands (command_table.h) that
// dispatch and the usage text walk (run_command.h), and the inspection
// commands. corvane-preview runs the same dispatch. It may use the front
// end, the domain edits, the layout engine, the write path, the
// installation, the native codecs, the request files, the hash library and
// the platform seam.

#include "platform/arguments.h"
#include "platform/output.h"

namespace corvane {

// The whole program behind main: runs one command and returns the exit
// status, 0 after success or usage, 2 after any failure, which it reports as
// the one line "corvane: " + message on `err`.
int RunProgram(const Arguments& args, Output& out, Output& err);

}  // namespace corvane
