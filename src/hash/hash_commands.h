#pragma once

#include <string>

#include "platform/output.h"

namespace corvane {

// Checks the empty, "abc" and million-a vectors and prints the verdict line.
void RunSelfTest(Output& out);

// --hash FILE: one line holding only the file's digest text.
void RunHashCommand(const std::string& path, Output& out);

}  // namespace corvane
