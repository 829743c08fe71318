#pragma once

#include "platform/arguments.h"
#include "platform/output.h"

namespace corvane {

// Handlers of set and restore; each checks its own argument list.
void RunSetRestore(const Arguments& args, Output& out);

}  // namespace corvane
