#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/output.h"

namespace corvane::platform {

// Every program's main is these four steps and nothing else, so that each
// program reports lost output the same way (see guarded_run.h):
//
//   int main(int argc, char** argv) {
//     corvane::platform::PrepareStandardStreams();
//     auto out = corvane::platform::OpenStandardOutput();
//     auto err = corvane::platform::OpenStandardError();
//     return corvane::RunTheProgram(corvane::platform::ArgumentList(argc, argv), *out, *err);
//   }
//
// where RunTheProgram returns RunGuarded("PROGRAM", body, out, err).

// Puts standard output and error into binary mode where the platform has a
// text mode, so that the CR LF the program writes reaches the stream as is.
// On POSIX it also ignores SIGPIPE: a reader that has gone makes the write
// fail with EPIPE, which is reported like any other lost output.
void PrepareStandardStreams();

// The command line after the program name, as 8-bit text.
std::vector<std::string> ArgumentList(int argc, char** argv);

// Buffered writers of the standard streams; Flush hands the bytes to the
// system. A write or flush of standard output that the system does not take
// raises the ToolError of LostOutputMessage (buffered_output.h); standard
// error drops what it cannot deliver and never raises, so that it cannot
// change the exit status. Destruction delivers what is left without raising.
std::unique_ptr<Output> OpenStandardOutput();
std::unique_ptr<Output> OpenStandardError();

// Everything on standard input, read to its end, as bytes (no text-mode
// translation on either platform). A read the system refuses raises
// ToolError "Cannot read standard input."
std::string ReadStandardInput();

}  // namespace corvane::platform
