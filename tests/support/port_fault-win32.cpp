#include "support/port_fault.h"

namespace corvane::testing {

// The Windows port calls the Win32 functions directly.
std::unique_ptr<PortFault> FailPortCall(PortCall, const std::string&, int) { return nullptr; }

}  // namespace corvane::testing
