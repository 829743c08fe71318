#include "support/command.h"
#include "support/running_program.h"

namespace corvane::testing {

// This build starts Windows programs itself; under wine, their Windows image
// paths are what its process snapshot shows, as the other tests see.
std::string LaunchUnavailable(Launch launch) {
  if (launch == Launch::kDirect) return "";
  return "the Windows build runs its programs without a loader of its own";
}

std::string LoaderOf(Launch /*launch*/) { return ""; }

std::string IdleProgramSource(Launch /*launch*/) { return BuiltProgramPath("corvane_test_idle"); }

}  // namespace corvane::testing
