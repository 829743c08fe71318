#pragma once

#include "platform/arguments.h"
#include "platform/output.h"
#include "write/report.h"
#include "write/restore_plan.h"

namespace corvane {

// Handlers of set and restore; each checks its own argument list. A
// `preview` takes the place of the commit (see report.h).
void RunSet(const Arguments& args, Output& out, WritePreview* preview = nullptr);

// `record_size_of` answers the record size of a catalogued DAT file other
// than the four fixed ones, which `restore` needs when a backup's target
// sidecar names such a file. The layout engine provides it (RecordSizeOf),
// which this subsystem cannot call directly since the engine builds on it.
void RunRestore(const Arguments& args, Output& out, const RecordSizeLookup& record_size_of,
                WritePreview* preview = nullptr);

}  // namespace corvane
