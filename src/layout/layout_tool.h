#pragma once

#include "platform/arguments.h"
#include "platform/output.h"

namespace corvane {

// corvane-layout FILE [TYPE ...]: the layouts of a records file as the
// schema command prints them, for the types named (every declared type when
// none is). corvane-layout --diff OLD NEW [TYPE ...]: how the types of two
// records files differ (layout_diff.h). Returns the exit status: 0; 1 when
// a diff finds a difference; 2 after printing "corvane-layout: MESSAGE" on
// `err`.
int RunLayoutTool(const Arguments& args, Output& out, Output& err);

}  // namespace corvane
