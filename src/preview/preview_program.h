#pragma once

// src/preview is the room of corvane-preview: main.cpp, this program, and
// the preview (change_preview.h) that takes the place of a write command's
// commit and prints the change the write would make. It may use the commands
// (src/commands), the front end, the change engine and the subsystems below
// them.

#include "frontend/front_end.h"
#include "platform/arguments.h"
#include "platform/output.h"

namespace corvane {

// corvane-preview COMMAND ROOT ARGS...: runs the write command COMMAND
// exactly as `corvane COMMAND ROOT ARGS...` plans it, with the same checks,
// lines and refusals, and then prints what the apply would meet (Target=,
// Refusal=, Warning=) and the field-level change the write would make
// (ChangePreview). It never commits: like a plan it writes and creates
// nothing, takes no lock and looks at no process.
//
// The write commands are the rows of corvane's command table that write
// (commands/command_table.h), in any ASCII case, each with the argument list
// of its plan (PlanForm). Another word, another count, or a trailing --apply is
// refused with a usage line made from the row's, such as "Use set ROOT
// FIELD VALUE." or "Use set-config ROOT REQUEST."; another word of the
// table, --hash included, with "Use corvane-preview WRITE-COMMAND ROOT ...;
// see --help.".
//
// The output is written once the whole change is known, so a refusal prints
// nothing on standard output, also one that only the change meets (a value
// that `list` cannot format, such as a string length above its capacity).
//
// No arguments, the help words, --version and an unknown option are the
// shared front end's (frontend/front_end.h); no arguments print the usage
// with status 0. Returns the exit status: 0, or 2 after printing
// "corvane-preview: MESSAGE" on `err`.
int RunPreviewProgram(const Arguments& args, Output& out, Output& err);

// What the shared front end knows of corvane-preview: its forms are the
// plans of the write rows of corvane's command table.
ProgramFrontEnd PreviewFrontEnd();

// The usage text of corvane-preview.
void PrintPreviewUsage(Output& out);

}  // namespace corvane
