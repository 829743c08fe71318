#pragma once

#include <string>

#include "child_process.h"
#include "program_target.h"
#include "sweep_subjects.h"
#include "tally.h"
#include "tree_snapshot.h"

namespace corvane::campaigns {

// Holds one run of a sweep command to its program's rules, and returns
// whether the tree below `root` changed:
//
//  - the run contract of CheckRunContract; a command that allows status 1
//    (--diff and --qualify: a difference, an incompatible installation) may
//    end with it under the contract of a success, nothing on standard error;
//  - the companions' output forms: --diff ends with its Summary and prints
//    facts exactly with status 1; --qualify's Verdict names one profile
//    exactly with status 0; a preview ends with ChangedFields, a plan's
//    with Target= right after RequiresStopped=true; the inventory
//    with its totals; a prune with its action and byte count; a log with
//    whole steps and gaps only; a diff of snapshots with its header and
//    its change;
//  - the tree: for corvane as CheckTreeAfterRun has it; corvane-layout,
//    corvane-preview and the inventory, log, diff and prune plan change nothing at
//    all, whatever their status; corvane-backups prune --apply removes only
//    files of the commit's names below ROOT/backups (and stale temporary
//    files in ROOT), exactly those its Remove lines list when it applied and
//    none otherwise, and may leave the empty writer-lock file.
bool CheckSweepRun(const SweepCommand& command, const std::string& root, const TreeSnapshot& before,
                   const ChildResult& result, const ProgramTarget& target, Verdict& verdict,
                   Tally& tally);

}  // namespace corvane::campaigns
