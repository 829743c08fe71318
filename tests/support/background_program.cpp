#include "support/background_program.h"

#include <cstdio>

#include "support/command.h"

namespace corvane::testing {

BackgroundProgram::BackgroundProgram(const std::string& program, const Arguments& args)
    : exe_(program.find_first_of("/\\") == std::string::npos ? BuiltProgramPath(program) : program),
      args_(args) {
  Start();
}

BackgroundProgram::~BackgroundProgram() { Stop(); }

std::string BackgroundProgram::ReadLine() {
  std::string line = ReadOneLine();
  // The helpers' lines are never empty: an empty first one is the end of
  // the output of a program that ended before it said anything.
  if (line.empty() && !read_a_line_ && EndedAtWineStart()) {
    std::fprintf(stderr, "wine did not start %s; starting it again\n", exe_.c_str());
    std::fflush(stderr);
    Start();
    line = ReadOneLine();
  }
  read_a_line_ = read_a_line_ || !line.empty();
  return line;
}

}  // namespace corvane::testing
