#pragma once

#include "platform/arguments.h"
#include "platform/output.h"

namespace corvane {

// Handlers of get-archive and set-archive; each checks its own argument list.
void RunArchiveCommand(const Arguments& args, Output& out);

}  // namespace corvane
