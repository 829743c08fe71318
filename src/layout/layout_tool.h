#pragma once

#include "platform/arguments.h"
#include "platform/output.h"

namespace corvane {

// corvane-layout FILE [TYPE ...]: the layouts of a records file as the
// schema command prints them, for the types named (every declared type when
// none is). Returns the exit status: 0, or 2 after printing
// "corvane-layout: MESSAGE" on `err`.
int RunLayoutTool(const Arguments& args, Output& out, Output& err);

}  // namespace corvane
