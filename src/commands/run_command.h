#pragma once

#include "platform/arguments.h"
#include "platform/output.h"
#include "write/report.h"

namespace corvane {

// Chooses and runs exactly one command of the command table
// (command_table.h); failures leave as ToolError. A `preview` takes the
// place of the commit of a write command (see write/report.h).
void RunCommand(const Arguments& args, Output& out, WritePreview* preview = nullptr);

// The 22-line usage text.
void PrintUsage(Output& out);

}  // namespace corvane
