#pragma once

// restore ROOT BACKUP [--apply], with the record size lookup a test may
// replace.

#include "platform/arguments.h"
#include "platform/output.h"
#include "write/report.h"
#include "write/restore_plan.h"

namespace corvane {

// `record_size_of` answers the record size of a catalogued DAT file other
// than the four fixed ones, which restore needs when a backup's target
// sidecar names such a file; the command's row passes the layout engine's
// RecordSizeOf.
void RunRestoreWith(const Arguments& args, Output& out, const RecordSizeLookup& record_size_of,
                    WritePreview* preview = nullptr);

}  // namespace corvane
