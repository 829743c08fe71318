#pragma once

#include "platform/arguments.h"
#include "platform/disk.h"
#include "platform/output.h"
#include "write/restore_plan.h"

namespace corvane {

// What corvane-backups needs from the world: the disk its removals and its
// lock go through, and the record-size lookup of the restore check.
struct BackupsEnvironment {
  platform::Disk* disk;
  RecordSizeLookup record_size_of;
};

BackupsEnvironment SystemBackupsEnvironment();

// corvane-backups ROOT                       the inventory (inventory_lines.h)
// corvane-backups ROOT prune KEEP [--apply]  the prune (prune.h)
//
// No arguments (usage, status 0), the help words, --version and an unknown
// option are the shared front end's (frontend/front_end.h). Returns the exit
// status: 0, or 2 after printing "corvane-backups: MESSAGE" on `err`.
int RunBackupsTool(const Arguments& args, Output& out, Output& err,
                   const BackupsEnvironment& environment = SystemBackupsEnvironment());

}  // namespace corvane
