#pragma once

#include "platform/arguments.h"
#include "platform/output.h"

namespace corvane {

// Handlers of set-config, set-server, disable-servers and ban-event; each checks its own argument
// list.
void RunNativeEdit(const Arguments& args, Output& out);

}  // namespace corvane
