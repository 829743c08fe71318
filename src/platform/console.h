#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/output.h"

namespace corvane::platform {

// Puts standard output and error into binary mode where the platform has a
// text mode, so that the CR LF the program writes reaches the stream as is.
void PrepareStandardStreams();

// The command line after the program name, as 8-bit text.
std::vector<std::string> ArgumentList(int argc, char** argv);

// Buffered writers of the standard streams; Flush (or destruction) hands the
// bytes to the system.
std::unique_ptr<Output> OpenStandardOutput();
std::unique_ptr<Output> OpenStandardError();

}  // namespace corvane::platform
