#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/arguments.h"
#include "platform/output.h"
#include "support/child_process.h"

namespace corvane::testing {

// What one run of the program produced, in-process or as a child process.
struct CommandResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a program's in-process entry with two collecting sinks.
CommandResult RunEntry(const std::function<int(Output& out, Output& err)>& entry);

// Runs the whole program in this process through its in-process entry.
CommandResult RunInProcess(const Arguments& args);

// Runs a program built beside the test binary ("corvane", a helper), or a
// path such as WineRunner(), as a child process to its end, its standard
// output and error as `out` and `err` say (what is not captured stays empty
// in the result); one that wine did not start is started once more.
CommandResult RunChild(const std::string& program, const Arguments& args,
                       ChildOutput out = ChildOutput::kCaptured,
                       ChildOutput err = ChildOutput::kCaptured);

// The path of a program built beside the test binary, with ".exe" on Windows.
std::string BuiltProgramPath(const std::string& program);

// The command that starts `program` with `args`: BuiltProgramPath of a bare
// name, a path (such as WineRunner()) as it is.
std::vector<std::string> ChildCommand(const std::string& program, const Arguments& args);

// The error line a failing command prints: "corvane: " + message + CR LF.
std::string ErrorLine(const std::string& message);

// Lines joined with CR LF after each.
std::string Lines(std::initializer_list<std::string> lines);
std::string Lines(const std::vector<std::string>& lines);

// The lines of a program's output, each without its CR LF. Text after the
// last CR LF becomes a last line of its own marked " (no CR LF)", so that a
// comparison of whole lines fails on it and says why.
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace corvane::testing
