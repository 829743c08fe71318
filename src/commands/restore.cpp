/*
 * Turns a backup into a write plan and hands it to the config report. A plan and an applied run
 * take the same path up to that report, so they meet the same checks in the same order.
 */
#include "commands/restore.h"

#include "commands/config_write_report.h"
#include "install/installation.h"
#include "layout/record_size.h"

namespace corvane {

void RunRestoreWith(const Arguments& args, Output& out, const RecordSizeLookup& record_size_of,
                    WritePreview* preview) {
  // The 3 counts the command word, ROOT and BACKUP; this goes first because args[1] and args[2]
  // are used below.
  const bool apply = AcceptApplyArguments(args, 3, "Use restore ROOT BACKUP [--apply].");
  // The executable is qualified before any plan; velkor.dat may be absent
  // here, which LoadRestoreConfig alone accepts.
  const OpenedInstallation installation =
      OpenInstallation(args[1], InstallAccess::kQualifiedBinary);
  const DatWrite write = PlanRestore(installation.root, *installation.profile,
                                     LoadRestoreConfig(installation.root, installation.index),
                                     args[2], record_size_of);
  ReportConfigWrite(out, "restore", *installation.profile, write, apply, preview);
}

void RunRestore(const Arguments& args, Output& out, WritePreview* preview) {
  RunRestoreWith(args, out, RecordSizeOf, preview);
}

}  // namespace corvane
