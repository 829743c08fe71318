/*
 * Puts the profile, the digest of the configuration and the backup need into a write's plan lines.
 */
#include "commands/config_write_report.h"

#include "hash/sha256.h"

namespace corvane {

void ReportConfigWrite(Output& out, const char* operation, const DataProfile& profile,
                       const DatWrite& write, bool apply, WritePreview* preview) {
  WriteReport report;
  report.operation = operation;
  report.plan_lines = {{"Profile", profile.Name},
                       {"ConfigSHA256", Sha256Hex(write.current)},
                       {"BackupRequired", write.target_absent ? "false" : "true"}};
  ReportDatWrite(out, report, write, apply, preview);
}

}  // namespace corvane
