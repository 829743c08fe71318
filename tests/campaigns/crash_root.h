#pragma once

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "child_process.h"
#include "edit_cases.h"
#include "program_target.h"
#include "strace_points.h"
#include "support/installation.h"
#include "support/temp_dir.h"
#include "tally.h"
#include "tree_snapshot.h"

namespace corvane::campaigns {

// The heading under which the crash trials count, per command, the kills
// that left a target absent (wine's ReplaceFileW cut short), each put back
// by the program itself.
inline constexpr const char* kAbsentTargetTrials =
    "trials with a target absent after the kill, put back by the program";

// How a crash trial ends its command.
struct KillPlan {
  // Killed by strace on entry to a chosen system call, or, when `point` is
  // empty, by the campaign after `delay`.
  std::string strace;  // the strace program, for an injected kill
  InjectionPoint point;
  std::chrono::microseconds delay{0};
};

// Starts `command`, kills its process group after `delay` with SIGKILL and
// requires every process of the group to be gone by itself right after (a
// survivor is a problem in `verdict`). `killed` receives the command names
// of the group's processes alive just before the kill, " + "-joined.
ChildResult KillAfterDelay(const std::vector<std::string>& command, std::chrono::microseconds delay,
                           Verdict& verdict, std::string& killed);

// One installation that crash trials run against, again and again, with the
// history of every state its target has held.
class CrashRoot {
 public:
  CrashRoot(const EditCase& edit, const ProgramTarget& target, bool managed_event);

  const std::string& Root() const { return root_; }

  // Runs the command to its end under strace, tracing kTracedSystemCalls,
  // checks it like any applied change, and returns its calls: what the
  // injection points are chosen from.
  std::vector<TracedCall> CountingRun(const std::string& strace, Tally& tally);

  // One trial: the command is killed as planned; then the target must hold
  // the old or the new bytes, every backup set must verify, the next command
  // must apply, and a restore of a backup set must bring its bytes back; a
  // restore of an incomplete set the kill left must be refused (with the
  // line its form owes, where it owes one), or be the sound restore of a
  // velkor.dat copy whose target sidecar was not written. A target the kill
  // left absent goes back by restore of its newest set.
  void Trial(const KillPlan& plan, const std::string& label, Tally& tally);

  // How long an undisturbed run took lately, for choosing kill delays.
  std::chrono::microseconds TypicalRun() const { return typical_run_; }

 private:
  Bytes Target() const;
  // The directory that holds ROOT, without ROOT: a path put together
  // without its delimiter lands there.
  TreeSnapshot BesideRoot() const;
  std::vector<std::string> Command(const Arguments& args) const;
  ChildResult RunKilled(const KillPlan& plan, const Arguments& args, std::string& site,
                        Verdict& verdict, Tally& tally);
  // Under wine the server finishes requests of a killed program (a rename
  // it had asked for) and closes its handles after its death: returns the
  // state once it has, and notes whether anything changed meanwhile.
  TreeSnapshot Settled(const TreeSnapshot& at_death, Tally& tally);
  // A kill inside wine's ReplaceFileW can leave the target absent (its old
  // bytes perhaps set aside as well): `restore` of the newest set, which
  // the killed commit wrote to its end, must put them back.
  void PutBackAbsentTarget(const TreeSnapshot& before, const Bytes& old_bytes, Verdict& verdict,
                           Tally& tally);
  // Runs `args` to its end and checks an applied change from `before` to
  // `after`; returns the path of the backup copy it made.
  std::string RunApplied(const Arguments& args, const Bytes& before, const Bytes& after,
                         const std::vector<std::string>& prefix, const std::string& what,
                         Verdict& verdict, Tally& tally);
  void CheckChanges(const TreeSnapshot& before, const Bytes& old_bytes, const Bytes& new_bytes,
                    bool killed, Verdict& verdict, std::vector<std::string>& new_sets);
  void Restore(const std::string& copy_path, Verdict& verdict, Tally& tally);
  // The target now holds `bytes`: one more state of its history.
  void Became(const Bytes& bytes);
  // corvane-backups ROOT prune 1 --apply at the end of a trial: it succeeds,
  // leaves nothing incomplete or stale, and keeps a verified set of the
  // newest earlier state that differs from the target's current bytes.
  void CheckPrune(Verdict& verdict, Tally& tally);
  void RestoreIncomplete(const std::string& copy_path, Verdict& verdict, Tally& tally);

  EditCase edit_;
  ProgramTarget target_;
  testing::Installation install_;
  std::string root_;
  testing::TempDir scratch_;  // request files and traces, outside ROOT
  int next_value_ = 1;
  std::set<std::string> history_;    // digests of every state of the target
  std::vector<std::string> states_;  // the same, in the order the target held them
  std::chrono::microseconds typical_run_{20000};
};

}  // namespace corvane::campaigns
