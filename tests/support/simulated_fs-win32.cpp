#include "support/simulated_fs.h"

namespace corvane::testing {

// The Windows disk calls the Win32 functions directly; there is no table of
// system calls to put a simulation under.
std::unique_ptr<SimulatedFs> MakeSimulatedFs() { return nullptr; }

}  // namespace corvane::testing
