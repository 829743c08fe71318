#include "support/background_program.h"

#include "support/command.h"

namespace corvane::testing {

BackgroundProgram::BackgroundProgram(const std::string& program, const Arguments& args)
    : child_(ChildCommand(program, args), {.input_pipe = true, .out = ChildOutput::kPipe}) {}

BackgroundProgram::~BackgroundProgram() { Stop(); }

std::string BackgroundProgram::ReadLine() {
  std::string line = child_.ReadLine();
  // The helpers' lines are never empty: an empty first one is the end of
  // the output of a program that ended before it said anything.
  if (line.empty() && !read_a_line_) {
    Stop();
    if (child_.RestartedAfterWineStartFailure()) line = child_.ReadLine();
  }
  read_a_line_ = read_a_line_ || !line.empty();
  return line;
}

int BackgroundProgram::Stop() {
  child_.CloseInput();
  return child_.Finish().status;
}

}  // namespace corvane::testing
