#pragma once

#include <string>
#include <vector>

#include "platform/disk.h"
#include "platform/output.h"
#include "write/restore_plan.h"

namespace corvane {

// What changed in the configuration, and when
// ===========================================
//
// Every commit leaves a backup set that holds its target's bytes as they
// were just before it, dated by the copy's modification time. The verified
// sets of one target, oldest first, and the target as it is now are that
// target's snapshots; the history is the change between each two
// consecutive ones. Because the BBS and other programs write these files
// too, a step is the difference between two snapshots, not proof of what
// one commit did.
//
//  - A set is read only after it verified as `restore` would verify it (the
//    inventory's verdict, then restore's judge (set_judge.h) once more as it
//    is read: ReadVerifiedSet), and its size must fit the record
//    layout of the target in the installation's records.112. A set that is
//    not verified, an incomplete set (never read at all) and a snapshot that
//    does not fit are gaps: named with the reason, skipped, and the next
//    step runs from the last snapshot before them.
//  - Targets outside the catalog, users.dat and callers.dat are never
//    opened: the inventory's verification refuses them first.
//  - Nothing is locked, created or changed.
//
// The lines (history_lines.h) name snapshots as history_names.h says.

// corvane-backups ROOT log [FILE.dat ...]: the steps and gaps of every
// target named (catalog names, without regard to ASCII case; a name outside
// the catalog or of personal data is refused with the catalog's message), by
// default of every target that has sets, in the catalog's order.
void PrintLog(Output& out, const std::string& root, const std::vector<std::string>& files,
              platform::Disk& disk, const RecordSizeLookup& record_size_of);

// corvane-backups ROOT diff FROM TO: the change from one snapshot of a
// target to another (SET arguments of history_names.h). Refused when either
// names no readable snapshot, or when they are of different targets. The
// output is held until the change is complete, so a refusal prints nothing.
void PrintDiff(Output& out, const std::string& root, const std::string& from, const std::string& to,
               platform::Disk& disk, const RecordSizeLookup& record_size_of);

}  // namespace corvane
