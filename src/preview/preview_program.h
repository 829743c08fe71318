#pragma once

// src/preview is the room of corvane-preview: main.cpp, this program, and
// the preview (change_preview.h) that takes the place of a write command's
// commit and prints the change the write would make. It may use corvane's
// dispatch (src/cli), the change engine and the subsystems below them.

#include "platform/arguments.h"
#include "platform/output.h"

namespace corvane {

// corvane-preview COMMAND ROOT ARGS...: runs the write command COMMAND
// exactly as `corvane COMMAND ROOT ARGS...` plans it, with the same checks,
// lines and refusals, and then prints the field-level change the write would
// make (ChangePreview). It never commits: like a plan it writes and creates
// nothing, takes no lock and looks at no process.
//
// The command words and their arguments (words without regard to ASCII
// case); another word, another count, or a trailing --apply is refused with
// the command's usage line:
//
//   set ROOT FIELD VALUE                   "Use set ROOT FIELD VALUE."
//   restore ROOT BACKUP                    "Use restore ROOT BACKUP."
//   set-config ROOT REQUEST                "Use set-config ROOT REQUEST."
//   set-server ROOT PROTOCOL REQUEST       "Use set-server ROOT PROTOCOL REQUEST."
//   disable-servers ROOT                   "Use disable-servers ROOT."
//   ban-event ROOT REQUEST                 "Use ban-event ROOT REQUEST."
//   set-archive ROOT EXT OSTYPE REQUEST    "Use set-archive ROOT EXT OSTYPE REQUEST."
//   set-record ROOT FILE REQUEST           "Use set-record ROOT FILE REQUEST."
//   anything else                          "Use corvane-preview WRITE-COMMAND ROOT ...; see
//   --help."
//
// The output is written once the whole change is known, so a refusal prints
// nothing on standard output, also one that only the change meets (a value
// that `list` cannot format, such as a string length above its capacity).
//
// No arguments, or --help, -h, /h (any case) or /? first, print the usage
// text. Returns the exit status: 0, or 2 after printing
// "corvane-preview: MESSAGE" on `err`.
int RunPreviewProgram(const Arguments& args, Output& out, Output& err);

// The usage text of corvane-preview.
void PrintPreviewUsage(Output& out);

}  // namespace corvane
