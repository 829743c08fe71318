#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/arguments.h"
#include "platform/output.h"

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

// Where a child's standard output or error goes.
enum class ChildOutput {
  kCaptured,    // a file, read back into `out` or `err`
  kFull,        // /dev/full, which refuses every write as a full disk (under
                // wine the same device through the Z: drive)
  kClosedPipe,  // a pipe whose reading end is closed before the child starts
  kClosed,      // no stream at all: the descriptor closed, or no handle
};

// Runs a program built beside the test binary ("corvane", a helper) as a
// child process, its standard output and error as `out` and `err` say (what
// is not captured stays empty in the result).
CommandResult RunChild(const std::string& program, const Arguments& args,
                       ChildOutput out = ChildOutput::kCaptured,
                       ChildOutput err = ChildOutput::kCaptured);

// The path of a program built beside the test binary, with ".exe" on Windows.
std::string BuiltProgramPath(const std::string& program);

// The error line a failing command prints: "corvane: " + message + CR LF.
std::string ErrorLine(const std::string& message);

// Lines joined with CR LF after each.
std::string Lines(std::initializer_list<std::string> lines);
std::string Lines(const std::vector<std::string>& lines);

}  // namespace corvane::testing
