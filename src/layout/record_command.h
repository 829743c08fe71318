#pragma once

#include "platform/arguments.h"
#include "platform/output.h"
#include "write/report.h"

namespace corvane {

// Handlers of schema, list and set-record; each checks its own argument list.
// A `preview` takes the place of the commit of set-record (see write/report.h).
void RunSchema(const Arguments& args, Output& out);
void RunList(const Arguments& args, Output& out);
void RunSetRecord(const Arguments& args, Output& out, WritePreview* preview = nullptr);

}  // namespace corvane
