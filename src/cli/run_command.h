#pragma once

#include <string>

#include "platform/arguments.h"
#include "platform/output.h"
#include "write/report.h"

namespace corvane {

// Chooses and runs exactly one command; failures leave as ToolError. A
// `preview` takes the place of the commit of a write command (see
// write/report.h).
void RunCommand(const Arguments& args, Output& out, WritePreview* preview = nullptr);

// --help, -h or /h in any ASCII case, or exactly /?.
bool IsHelpWord(const std::string& word);

// The 22-line usage text.
void PrintUsage(Output& out);

}  // namespace corvane
