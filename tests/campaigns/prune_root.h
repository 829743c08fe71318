#pragma once

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "child_process.h"
#include "program_target.h"
#include "strace_points.h"
#include "support/installation.h"
#include "support/temp_dir.h"
#include "tally.h"
#include "tree_snapshot.h"

namespace corvane::campaigns {

// corvane-backups in the campaigns: an installation whose backup sets the
// real `corvane` wrote (three of velkor.dat, two of servers.dat, dated a
// minute apart in the past), plus an incomplete set and a stale temporary
// file of a killed commit, for `corvane-backups ROOT prune 1 --apply` to be
// killed in or raced against.
class PruneRoot {
 public:
  PruneRoot(const std::string& corvane, const std::string& backups);

  const std::string& Root() const { return root_; }

  // The prune with KEEP 1 and --apply as a command line.
  std::vector<std::string> PruneCommand() const;

  // The files the plan lists for removal (paths below ROOT).
  std::set<std::string> PlannedRemovals(Verdict& verdict) const;

  // After a prune ended in any way: every change to the tree since `before`
  // is the removal of a planned file; the inventory shows only verified
  // sets and incomplete ones; the newest set of each target is there;
  // restore accepts every verified set. Returns the verified copies' names.
  std::vector<std::string> CheckAfterPrune(const TreeSnapshot& before,
                                           const std::set<std::string>& planned,
                                           Verdict& verdict) const;

  // A second prune runs to its end and leaves exactly the newest set of
  // each target, nothing incomplete and nothing stale.
  void CheckFinishingPrune(Verdict& verdict) const;

  // The arguments of the race's commit, `set ROOT SysopName ... --apply`
  // with the value of round `n`, and of its prune, `ROOT prune 1 --apply`.
  Arguments CommitArguments(int n) const;
  Arguments PruneArguments() const;

  // The copy names of the sets the inventory shows verified now.
  std::set<std::string> VerifiedSets(Verdict& verdict) const;

  // The copy names of the newest set of each target when the root was made.
  const std::set<std::string>& Newest() const { return newest_; }

 private:
  std::string corvane_;
  std::string backups_;
  testing::Installation install_;
  std::string root_;
  testing::TempDir scratch_;
  std::set<std::string> newest_;
};

// The path of corvane-backups built beside `corvane`.
std::string BackupsProgramBeside(const std::string& corvane);

// The inventory lines of a run of corvane-backups ROOT, checked for their
// form: status 0, CR LF lines, nothing on standard error.
std::vector<std::string> InventoryLines(const std::string& backups, const std::string& root,
                                        Verdict& verdict);

// The crash trials of the prune: killed on entry to each system call of its
// removals (strace injection, when `strace` is usable) and after random
// delays; each trial on a fresh PruneRoot, checked as CheckAfterPrune and
// CheckFinishingPrune say.
void RunPruneCrashTrials(const std::string& corvane, const std::string& strace, int exhaustive,
                         int spread, int random, std::uint64_t seed, Tally& tally);

// The race rounds: a prune and a commit at once on one installation, each
// run by its own build (`commit` and `prune`: the native one, or one of them
// the Windows build under wine). Each must end applied or refused with the
// writer-lock message; no DAT file goes missing; the set an applied commit
// reported is never removed and verifies; the prune removes only what it
// lists.
// Half the rounds hold the commit inside its lock through `strace` (when not
// empty), so that the prune meets a commit at work.
void RunPruneRaceRounds(const ProgramTarget& commit, const ProgramTarget& prune,
                        const std::string& strace, int rounds, std::uint64_t seed, Tally& tally);

}  // namespace corvane::campaigns
