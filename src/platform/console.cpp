#include "platform/console.h"

namespace corvane::platform {

// Both C runtimes hand the command line over as 8-bit text (the ANSI code
// page on Windows), which is the form the program uses throughout.
std::vector<std::string> ArgumentList(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

}  // namespace corvane::platform
