#pragma once

#include <string>

#include "platform/arguments.h"

namespace corvane::testing {

// What one run of the program produced, in-process or as a child process.
struct CommandResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the whole program in this process through its in-process entry.
CommandResult RunInProcess(const Arguments& args);

// Runs a program built beside the test binary ("corvane", a helper) as a
// child process, its output captured through files.
CommandResult RunChild(const std::string& program, const Arguments& args);

// The path of a program built beside the test binary, with ".exe" on Windows.
std::string BuiltProgramPath(const std::string& program);

// The error line a failing command prints: "corvane: " + message + CR LF.
std::string ErrorLine(const std::string& message);

// Lines joined with CR LF after each.
std::string Lines(std::initializer_list<std::string> lines);

}  // namespace corvane::testing
