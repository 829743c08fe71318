#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/disk.h"
#include "write/restore_plan.h"

namespace corvane {

// The backup sets of an installation
// ==================================
//
// Every commit leaves a backup set in R"backups" (the copy and its ".sha256"
// and ".target" sidecars) and, while it runs, a temporary file R".corvane-"
// ID ".new" (names in backup_names.h). TakeInventory lists them without
// changing anything:
//
//  - a complete set (all three files) is verified by the restore check
//    itself (the installation's profile, qualification and configuration
//    image, then ProveBackup and PlanProvenRestore): verified when `restore`
//    would accept it now, otherwise the message `restore` would give. The target of a
//    file other than the four fixed DAT files is first looked up in the
//    record catalog, so that a file outside it, or one of personal data, is
//    never opened. A verified set is current when its target holds the
//    copy's bytes now;
//  - files of a set that is not complete (a commit killed while writing it,
//    or a removal interrupted) are listed as incomplete;
//  - temporary files in the root are listed as stale.
//
// Files of other names are never read. A link (Windows: a reparse point) is
// never followed: a complete set with one fails verification, and nothing of
// it is read; a backups directory that is one is refused ("Backup directory
// must not be a reparse point.", as the commit refuses it).

// One file of the commit's naming patterns.
struct InventoryFile {
  std::string relative;  // path below the root: "backups" delimiter NAME, or NAME
  std::string path;      // full path
  std::uint64_t bytes = 0;
  std::int64_t modified_ns = 0;  // last modification
  bool link = false;
};

struct BackupSetEntry {
  std::string copy_name;        // the backup copy's file name
  std::string target_text;      // the ".target" sidecar's text as restore reads it
  std::int64_t created_ns = 0;  // the copy's modification time
  std::uint64_t bytes = 0;      // the copy's size
  bool verified = false;
  std::string problem;               // why not, when not verified
  bool current = false;              // verified, and the target holds the copy's bytes
  std::string target;                // verified sets: the full path restore would write
  std::vector<InventoryFile> files;  // digest sidecar, target sidecar, copy
};

struct Inventory {
  std::vector<BackupSetEntry> sets;       // newest first
  std::vector<InventoryFile> incomplete;  // by name, a set's digest sidecar first
  std::vector<InventoryFile> stale;       // by name
};

// The inventory of the installation at the resolved `root`.
Inventory TakeInventory(const std::string& root, platform::Disk& disk,
                        const RecordSizeLookup& record_size_of);

}  // namespace corvane
