#pragma once

#include "platform/arguments.h"
#include "platform/output.h"

namespace corvane {

// Handlers of schema, list and set-record; each checks its own argument list.
void RunRecordCommand(const Arguments& args, Output& out);

}  // namespace corvane
