#pragma once

#include <string>

#include "platform/arguments.h"
#include "platform/output.h"

namespace corvane {

// Chooses and runs exactly one command; failures leave as ToolError.
void RunCommand(const Arguments& args, Output& out);

// The 22-line usage text.
void PrintUsage(Output& out);

}  // namespace corvane
