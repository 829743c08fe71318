#pragma once

// The report that set and restore share.

#include "install/profiles.h"
#include "platform/output.h"
#include "write/report.h"

namespace corvane {

// The plan's Profile=, ConfigSHA256= and BackupRequired= lines, then the
// report of the write; a restore onto an absent target makes no backup set
// (CommitAbsentDat).
void ReportConfigWrite(Output& out, const char* operation, const DataProfile& profile,
                       const DatWrite& write, bool apply, WritePreview* preview);

}  // namespace corvane
