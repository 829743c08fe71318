#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "backups/inventory.h"
#include "platform/disk.h"
#include "platform/output.h"

namespace corvane {

// Pruning the backup sets of a root by a keep policy
// ===================================================
//
// KEEP (1 or more) is how many earlier states of each target stay: the
// verified sets of a target are walked newest first (by the copy's
// modification time) and each one is
//
//  - removed when a newer set kept of the same target holds the same bytes
//    (the same digest): that set keeps them;
//  - kept, but not counted, when it holds the target's current bytes (a
//    commit that wrote its set and then did not replace the target, or a
//    state written back since): it is no earlier state, yet while it is
//    current it is the only copy of the file beside the file itself;
//  - kept and counted while fewer than KEEP are counted (a set exactly as
//    new as the last one counted is counted too: nothing tells which is
//    newer);
//  - removed otherwise.
//
// So the newest KEEP distinct states that differ from the current file stay,
// and at most one set per target that equals it. A set of an open
// corvane-state transaction (one its record's Backup.N lines name, or one
// named by its id: IsTransactionBackup, write/transaction_record.h) is kept
// whatever KEEP says, and not counted, also when the record is cut short,
// and its files are never removed as incomplete either: recover may need
// them. Besides, a prune removes
// the files of incomplete sets and stale temporary files, which only a
// commit that no longer runs can have left (the removal holds the writer
// lock), and nothing else: only files of the exact names a commit writes
// (inventory.h). A set that fails verification is never removed, only
// listed by the inventory: the operator should look at it.
//
// The sequence
// ------------
//
//  Plan (no --apply): the inventory, the removal list; nothing is locked or
//  changed.
//   Action=Plan, Remove.N=<path below ROOT> per file, RemoveBytes=<sum>
//   or Action=Unchanged when there is nothing to remove; then, while a
//   transaction is open, Warning=<the refusal the apply would meet>.
//
//  Apply:
//   1. The writer lock, as the commit takes it (TakeWriterLock): while a
//      commit runs, the prune fails with the commit's lock message and
//      removes nothing; while a transaction is open, with
//      kOpenTransactionRefusal (write/writer_lock.h).
//   2. The inventory and the removal list, taken again under the lock.
//   3. The files are removed in the order of the list: each set digest
//      sidecar first, then its target sidecar, then the copy, so a set
//      interrupted half way is incomplete, which restore refuses and the
//      next prune removes. A file that has become a link is refused before
//      it is removed, never followed.
//   4. The directories that lost entries are flushed (POSIX: fsync), also
//      when a removal failed: what went before it stays gone.
//   5. Action=Applied, Remove.N=<path below ROOT> per file, RemovedBytes=<sum>,
//      or Action=Unchanged; printed only after every step succeeded.
//
// A failing step raises ToolError naming the file ("Cannot remove \"PATH\".",
// "Cannot remove \"PATH\": it is a reparse point.", "Cannot flush the
// directory \"PATH\"."); what was removed before it is printed nowhere, and
// the next inventory shows the rest. The lock is released on every path out.

// The files a prune with `keep` removes, in the order of removal. Refuses a
// file of the list that is a link.
std::vector<InventoryFile> PruneList(const Inventory& inventory, std::size_t keep);

// The plan or, with `apply`, the prune itself, as above.
void RunPrune(const std::string& root, std::size_t keep, bool apply, Output& out,
              platform::Disk& disk, const RecordSizeLookup& record_size_of);

}  // namespace corvane
