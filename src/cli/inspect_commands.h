#pragma once

#include "platform/arguments.h"
#include "platform/output.h"

namespace corvane {

// Handlers of the inspection commands; each checks its own argument list.
void RunInspect(const Arguments& args, Output& out);
void RunGet(const Arguments& args, Output& out);
void RunProfile(const Arguments& args, Output& out);
void RunCheckOffline(const Arguments& args, Output& out);

}  // namespace corvane
