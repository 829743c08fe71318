#pragma once

#include <string>

#include "platform/arguments.h"
#include "support/child_process.h"

namespace corvane::testing {

// A program built beside the test binary (see BuiltProgramPath), or a path
// such as WineRunner(), started in the background with pipes on its standard
// input and output; its standard error is kept aside. A helper that waits for
// the end of its input ends when Stop closes that pipe, so a test never has
// to kill it or wait for a time. A program that wine did not start (see
// wine_start.h) is started once more when its first line is read.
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
  ChildProcess child_;
  bool read_a_line_ = false;
};

}  // namespace corvane::testing
