#pragma once

#include "platform/arguments.h"
#include "platform/output.h"
#include "write/report.h"

namespace corvane {

// Handlers of get-archive and set-archive; each checks its own argument list.
// A `preview` takes the place of the commit of set-archive (see
// write/report.h).
void RunGetArchive(const Arguments& args, Output& out);
void RunSetArchive(const Arguments& args, Output& out, WritePreview* preview = nullptr);

}  // namespace corvane
