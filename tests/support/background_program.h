#pragma once

#include <memory>
#include <string>

#include "platform/arguments.h"

namespace corvane::testing {

// A program built beside the test binary (see BuiltProgramPath), started in
// the background with pipes on its standard input and output; its standard
// error goes nowhere. A helper that waits for the end of its input ends when
// Stop closes that pipe, so a test never has to kill it or wait for a time.
class BackgroundProgram {
 public:
  BackgroundProgram(const std::string& program, const Arguments& args);
  // Stops the program if the test has not.
  ~BackgroundProgram();
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  // The next line of its standard output without the line end; blocks until
  // the line is complete. Empty at the end of its output.
  std::string ReadLine();

  // Closes its standard input and waits for it to exit; returns its exit
  // status. Later calls return the same status.
  int Stop();

 private:
  struct Process;
  std::unique_ptr<Process> process_;
};

}  // namespace corvane::testing
