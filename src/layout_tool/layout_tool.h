#pragma once

// src/layout_tool is the room of corvane-layout, the maintainer's tool over
// the layout engine: main.cpp, the layouts of a records file (this header),
// the comparison of two (layout_diff.h) and the evidence for admitting a
// release (qualify_installation.h, qualify_checks.h). It may use the front
// end, the layout engine and the subsystems below it, and edits only for the
// layouts built into the commands, which main.cpp hands in; no other program
// uses it.

#include <span>

#include "layout/command_layout.h"
#include "platform/arguments.h"
#include "platform/output.h"

namespace corvane {

// corvane-layout FILE [TYPE ...]: the layouts of a records file as the
// schema command prints them, for the types named (every declared type when
// none is). corvane-layout --diff OLD NEW [TYPE ...]: how the types of two
// records files differ (layout_diff.h). corvane-layout --qualify ROOT: the
// evidence for admitting an installation's release, checked against the
// profile table and `command_layouts`, the layouts built into the commands
// (qualify_installation.h). No arguments (usage, status 2), the help words,
// --version and an unknown option are the shared front end's
// (frontend/front_end.h). Returns the exit status: 0; 1 when a diff finds
// a difference or an installation fits no one profile; 2 after printing
// "corvane-layout: MESSAGE" on `err`.
int RunLayoutTool(const Arguments& args, std::span<const CommandLayout> command_layouts,
                  Output& out, Output& err);

}  // namespace corvane
