#pragma once

#include "platform/arguments.h"
#include "platform/output.h"
#include "write/restore_plan.h"

namespace corvane {

// Handlers of set and restore; each checks its own argument list.
//
// `record_size_of` answers the record size of a catalogued DAT file other
// than the four fixed ones, which `restore` needs when a backup's target
// sidecar names such a file. The layout engine provides it (RecordSizeOf);
// without it such a restore fails as not available in this build.
void RunSetRestore(const Arguments& args, Output& out,
                   const RecordSizeLookup& record_size_of = nullptr);

}  // namespace corvane
