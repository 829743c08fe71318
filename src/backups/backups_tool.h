#pragma once

// src/backups is the room of corvane-backups: main.cpp, this program,
// restore's verdict on each backup set (set_judge.h), the inventory
// (inventory.h, inventory_lines.h), the prune under the writer lock
// (prune.h) and the history of each target's snapshots, log and diff
// (history.h, history_lines.h, history_names.h). It may use the front end,
// the change engine (the lines of a step), the layout engine (the record
// size of a restore target, the record layout of a snapshot), the write path
// (the names of a backup set, the restore check and the writer lock), the
// installation, the native codecs, the request files, the hash library and
// the platform seam.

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

// corvane-backups ROOT                          the inventory (inventory_lines.h)
// corvane-backups ROOT prune KEEP [--apply]     the prune (prune.h)
// corvane-backups ROOT log [FILE.dat ...]       each target's steps (history.h)
// corvane-backups ROOT diff SET [SET | current] the change between two (history.h)
//
// No arguments (usage, status 0), the help words, --version and an unknown
// option are the shared front end's (frontend/front_end.h). Returns the exit
// status: 0, or 2 after printing "corvane-backups: MESSAGE" on `err`.
int RunBackupsTool(const Arguments& args, Output& out, Output& err,
                   const BackupsEnvironment& environment = SystemBackupsEnvironment());

}  // namespace corvane
