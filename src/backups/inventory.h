#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/disk.h"
#include "write/restore_plan.h"
#include "write/transaction_record.h"

namespace corvane {

// The backup sets of an installation
// ==================================
//
// Every commit leaves a backup set in R"backups" (the copy and its ".sha256"
// and ".target" sidecars) and, while it runs, a temporary file R".corvane-"
// ID ".new" (names in write/backup_set_names.h). TakeInventory lists them
// without changing anything, and judges each set as `restore` judges it
// (SetJudge, set_judge.h):
//
//  - a set is a copy with its digest sidecar, and its target sidecar when it
//    has one (without one restore puts the copy back into velkor.dat). It is
//    verified when `restore` would accept it now, otherwise it carries the
//    message `restore` would give. A verified set is current when its target
//    holds the copy's bytes now;
//  - a target that does not exist while it has verified sets is absent, and
//    the newest of them is the one to put back (restore places it);
//  - the files of a copy's name that form no set are incomplete: a copy or a
//    digest sidecar alone, a target sidecar without them, and a set whose
//    sidecars a commit left unwritten (SidecarsCutShort in
//    write/restore_plan.h; restore refuses every one of them; a commit killed
//    while writing its set, or a removal interrupted);
//  - temporary files in the root are listed as stale.
//
// Only the exact names a commit writes count: a copy's stem must be that of
// a catalogued DAT file a commit may write (not users or callers, not one of
// another name, not an empty one). Files of other names are never read. A
// link (Windows: a reparse point) is never followed: a set with one fails
// verification, and nothing of it is read; a backups directory that is one
// is refused ("Backup directory must not be a reparse point.", as the commit
// refuses it).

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
  std::string path;             // the copy's full path, as `restore` takes it
  std::string target_text;      // the ".target" sidecar's text as restore reads it
                                // ("velkor.dat" for a set without one)
  std::int64_t created_ns = 0;  // the copy's modification time
  std::uint64_t bytes = 0;      // the copy's size
  bool verified = false;
  std::string problem;               // why not, when not verified
  bool current = false;              // verified, and the target holds the copy's bytes
  bool target_absent = false;        // verified, and nothing exists at the target
  std::string target;                // verified sets: the full path restore would write
  std::string digest;                // verified sets: the copy's SHA-256
  std::vector<InventoryFile> files;  // digest sidecar, target sidecar (if any), copy
};

// A target that does not exist while it has verified sets.
struct AbsentTarget {
  std::string relative;  // the target's path below the root
  std::string restore;   // the copy's full path of its newest verified set
};

struct Inventory {
  std::vector<BackupSetEntry> sets;       // newest first
  std::vector<AbsentTarget> absent;       // in the order of their newest sets
  std::vector<InventoryFile> incomplete;  // by name, a set's digest sidecar first
  std::vector<InventoryFile> stale;       // by name
  // The record of an open corvane-state transaction
  // (write/transaction_record.h), while there is one.
  std::optional<OpenTransaction> open_transaction;
};

// The inventory of the installation at the resolved `root`.
Inventory TakeInventory(const std::string& root, platform::Disk& disk,
                        const RecordSizeLookup& record_size_of);

}  // namespace corvane
