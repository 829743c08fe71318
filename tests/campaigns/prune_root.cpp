/*
 * Builds an installation with known backup sets and the leftovers of killed commits, then judges a
 * prune by what the programs themselves report about the tree. The constructor remembers the
 * newest set of each kind of edit, which a prune down to one set has to keep. A caller takes a
 * snapshot and the planned removals first, prunes, calls CheckAfterPrune and then
 * CheckFinishingPrune, which prunes again and so changes the tree. Failed expectations go into a
 * Verdict, and the checks carry on.
 */
#include "prune_root.h"

#include <algorithm>
#include <filesystem>

#include "edit_cases.h"
#include "expected_edits.h"
#include "output_lines.h"
#include "write_outcome.h"

namespace corvane::campaigns {

namespace fs = std::filesystem;

namespace {

// Fixed ids for the two leftovers that the constructor plants: a .dat in backups without its
// .sha256 and .target files, and a .new file in the root.
const char* const kIncompleteId = "0C0C0C0C-0000-4000-8000-00000000000C";
const char* const kStaleId = "0D0D0D0D-0000-4000-8000-00000000000D";

void SetModificationTime(const std::string& path, std::chrono::system_clock::time_point when) {
  // File times run on a clock of their own, whose epoch can differ from the system clock's, so the
  // time point is converted first.
  fs::last_write_time(path, std::chrono::file_clock::from_sys(when));
}

std::string ProgramBeside(const std::string& program, const std::string& name) {
  // A program named without a directory has an empty parent, and the result is then the bare name.
  return (fs::path(program).parent_path() / name).string();
}

// The values of the lines KEY.N=value (KEY "Remove") or N.KEY=value (KEY
// ".Backup"), in order.
std::vector<std::string> ValuesOf(const std::vector<std::string>& lines, const std::string& key) {
  std::vector<std::string> values;
  for (const std::string& line : lines) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = line.substr(0, equals);
    // The dot belongs to both tests: "Remove" takes "Remove.2=a" but not "Removed=a", and
    // ".Backup" takes "2.Backup=a".
    const bool matches = key.starts_with(".") ? name.ends_with(key) : name.starts_with(key + ".");
    if (matches) values.push_back(line.substr(equals + 1));
  }
  return values;
}

}  // namespace

std::vector<std::string> InventoryLines(const std::string& backups, const std::string& root,
                                        Verdict& verdict) {
  const ChildResult result = RunChildProcess({backups, root});
  verdict.Require(result.exited && result.status == 0 && result.err.empty(),
                  "the inventory failed: " + DescribeEnd(result) + " " + result.err);
  verdict.Require(HasOnlyCrLfLines(result.out), "the inventory has lines without CR LF");
  // The lines are returned even when a requirement above failed, so callers must cope with an
  // empty or partial inventory.
  return SplitLines(result.out);
}

PruneRoot::PruneRoot(const std::string& corvane, const std::string& backups)
    : corvane_(corvane), backups_(backups) {
  WriteCampaignDats(install_, false);
  root_ = fs::canonical(install_.Root()).string();
  // The sets get times one minute apart, so their order does not depend on how fast the commits
  // run. The five sets land on minutes 1 to 5 after this start, all still in the past.
  const auto start = std::chrono::system_clock::now() - std::chrono::hours(1);
  int made = 0;
  std::string newest;
  for (const auto& [edit, count] :
       {std::pair{SetSysopNameCase(), 3}, std::pair{SetServerPortCase("TELNET"), 2}}) {
    for (int n = 1; n <= count; ++n) {
      std::vector<std::string> command{corvane_};
      const Arguments args = edit.arguments(root_, scratch_.Path().string(), n);
      command.insert(command.end(), args.begin(), args.end());
      const WriteOutcome outcome = ClassifyWriteRun(RunChildProcess(command));
      if (outcome.kind != WriteOutcome::kApplied) {
        throw std::runtime_error("a commit for the prune campaign failed: " + outcome.message +
                                 outcome.problem);
      }
      SetModificationTime(outcome.backup, start + std::chrono::minutes(++made));
      newest = fs::path(outcome.backup).filename().string();
    }
    // Each pass of the inner loop overwrote the name, so this is the last set of the edit: the
    // third for the first edit, the second for the other.
    newest_.insert(newest);
  }
  // What a commit killed while writing its set, and one killed before its
  // replacement, leave.
  install_.WriteFile(std::string("backups/corvane-velkor-") + kIncompleteId + ".dat",
                     install_.ReadFile("velkor.dat"));
  install_.WriteFile(std::string(".corvane-") + kStaleId + ".new", install_.ReadFile("velkor.dat"));
}

std::vector<std::string> PruneRoot::PruneCommand() const {
  std::vector<std::string> command{backups_};
  const Arguments args = PruneArguments();
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

std::set<std::string> PruneRoot::PlannedRemovals(Verdict& verdict) const {
  // Without --apply the prune only lists its removals. The count of 1 has to match the one in
  // PruneArguments, or the plan would describe a different prune.
  const ChildResult result = RunChildProcess({backups_, root_, "prune", "1"});
  const std::vector<std::string> lines = SplitLines(result.out);
  verdict.Require(
      result.exited && result.status == 0 && !lines.empty() && lines[0] == "Action=Plan",
      "the prune plan failed: " + DescribeEnd(result) + " " + result.err);
  const std::vector<std::string> removals = ValuesOf(lines, "Remove");
  return std::set<std::string>(removals.begin(), removals.end());
}

std::vector<std::string> PruneRoot::CheckAfterPrune(const TreeSnapshot& before,
                                                    const std::set<std::string>& planned,
                                                    Verdict& verdict) const {
  for (const std::string& difference : TreeDifferences(before, SnapshotTree(root_))) {
    // A difference is a word, a space and a path. Added or changed files fail whatever their path,
    // while a planned removal that has not happened passes, since a killed prune may stop early.
    const std::string path = difference.substr(difference.find(' ') + 1);
    verdict.Require(difference.starts_with("removed ") && planned.contains(path),
                    "a change the plan did not list: " + difference);
  }
  const std::vector<std::string> lines = InventoryLines(backups_, root_, verdict);
  for (const std::string& value : ValuesOf(lines, ".Verified")) {
    verdict.Require(value == "true", "the inventory shows a set that fails verification");
  }
  const std::vector<std::string> names = ValuesOf(lines, ".Backup");
  for (const std::string& newest : newest_) {
    verdict.Require(std::find(names.begin(), names.end(), newest) != names.end(),
                    "the newest set " + newest + " is gone");
  }
  // Every set still listed is tried with restore, also without --apply, so one trial does not
  // alter the tree for the next.
  for (const std::string& name : names) {
    const ChildResult restore = RunChildProcess(
        {corvane_, "restore", root_, (fs::path(root_) / "backups" / name).string()});
    verdict.Require(
        restore.exited && restore.status == 0 &&
            (restore.out.starts_with("Action=Plan\r\n") || restore.out == "Action=Unchanged\r\n"),
        "restore of " + name + " failed: " + DescribeEnd(restore) + " " + restore.err);
  }
  return names;
}

void PruneRoot::CheckFinishingPrune(Verdict& verdict) const {
  const ChildResult prune = RunChildProcess(PruneCommand());
  // Any action is accepted here, because the killed prune may have left nothing to remove.
  verdict.Require(prune.exited && prune.status == 0 && prune.out.starts_with("Action="),
                  "the next prune failed: " + DescribeEnd(prune) + " " + prune.err);
  const std::vector<std::string> lines = InventoryLines(backups_, root_, verdict);
  const std::vector<std::string> names = ValuesOf(lines, ".Backup");
  // Comparing sets alone would let a name listed twice pass: a, a, b form the set {a, b}, but
  // their count of 3 gives them away.
  verdict.Require(std::set<std::string>(names.begin(), names.end()) == newest_ &&
                      names.size() == newest_.size(),
                  "after the next prune other sets than the newest are left");
  verdict.Require(ValuesOf(lines, "Incomplete").empty() && ValuesOf(lines, "Stale").empty(),
                  "after the next prune incomplete sets or temporary files are left");
}

Arguments PruneRoot::CommitArguments(int n) const {
  // The constructor used the numbers 1 to 3 for this edit; adding 100 keeps later commits apart
  // from them, so n = 1 gives 101.
  return SetSysopNameCase().arguments(root_, scratch_.Path().string(), 100 + n);
}

Arguments PruneRoot::PruneArguments() const { return {root_, "prune", "1", "--apply"}; }

std::set<std::string> PruneRoot::VerifiedSets(Verdict& verdict) const {
  const std::vector<std::string> lines = InventoryLines(backups_, root_, verdict);
  std::set<std::string> verified;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // N.Backup= opens a set; its N.Verified= line comes five lines later
    // (after N.Path=, N.Target=, N.Created=, N.Bytes=).
    const std::size_t dot = lines[i].find(".Backup=");
    // A set whose fifth following line would lie past the end is skipped: with 8 lines, index 2
    // can still be read and index 3 cannot.
    if (dot == std::string::npos || i + 5 >= lines.size()) continue;
    // The number before the dot has to recur, so "2.Backup=" is paired only with "2.Verified=true"
    // and not with the line of another set.
    if (lines[i + 5] == lines[i].substr(0, dot) + ".Verified=true") {
      verified.insert(lines[i].substr(dot + 8));
    }
  }
  return verified;
}

std::string BackupsProgramBeside(const std::string& corvane) {
  return ProgramBeside(corvane, "corvane-backups");
}

}  // namespace corvane::campaigns
