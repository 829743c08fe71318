// corvane-state in the crash campaign: a three-file apply killed on entry to
// the system calls of its counting run and after random delays, on a fresh
// installation each time, then recovered and applied again.

#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include "backup_sets.h"
#include "crash_root.h"
#include "output_lines.h"
#include "state_root.h"
#include "state_trials.h"
#include "strace_points.h"
#include "tree_snapshot.h"
#include "write/transaction_record.h"
#include "write_outcome.h"

namespace corvane::campaigns {

namespace {

namespace fs = std::filesystem;

bool IsPrefixOf(const Bytes& part, const Bytes& whole) {
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// The files as a clean apply finds and leaves them.
struct StateSides {
  StateFiles old_files;
  StateFiles new_files;
};

void RequireOldOrNew(const StateFiles& files, const StateSides& sides, const std::string& when,
                     Verdict& verdict) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    verdict.Require(!files[i] || files[i] == sides.old_files[i] || files[i] == sides.new_files[i],
                    when + kStateFiles[i] + " holds neither its old nor its new bytes");
  }
}

// Under wine the server carries out a killed program's last requests and
// closes its handles after its death; once another wine program has run to
// its end, it has. Counts what it changed meanwhile.
void Settle(const StateCampaignRoot& root, Tally& tally) {
  const TreeSnapshot at_death = SnapshotTree(root.Root());
  root.Run(root.Help(), tally);
  const std::vector<std::string> changes = TreeDifferences(at_death, SnapshotTree(root.Root()));
  tally.Count("state apply: wine server after the kill",
              changes.empty() ? "changed nothing" : "changed " + WithoutRunNames(changes.front()));
}

// Every set the apply wrote to its end names its file and holds that file's
// old bytes; one cut while it was written holds a prefix of them.
void CheckBackupSets(const StateCampaignRoot& root, const StateSides& sides, Verdict& verdict) {
  for (const BackupSet& set : ListBackupSets(root.Root())) {
    for (std::size_t i = 0; i < kStateFiles.size(); ++i) {
      const std::string stem = fs::path(kStateFiles[i]).stem().string();
      if (!set.name.starts_with("corvane-" + stem + "-")) continue;
      if (!set.Complete()) {
        verdict.Require(!set.copy || IsPrefixOf(*set.copy, *sides.old_files[i]),
                        set.name + ": the partial copy is not a prefix of the old bytes");
        continue;
      }
      for (const std::string& problem :
           CheckBackupSet(set, stem, root.Target().Relative(kStateFiles[i]))) {
        verdict.Problem(set.name + ": " + problem);
      }
      verdict.Require(set.copy == sides.old_files[i], set.name + " holds other than the old bytes");
    }
  }
}

bool HasCompleteSetOf(const StateCampaignRoot& root, const Bytes& bytes) {
  for (const BackupSet& set : ListBackupSets(root.Root())) {
    if (set.Complete() && *set.copy == bytes) return true;
  }
  return false;
}

// A temporary file the kill left holds a prefix of a file's new bytes.
void CheckTemporaryFiles(const StateCampaignRoot& root, const StateSides& sides, bool killed,
                         Verdict& verdict, Tally& tally) {
  for (const auto& entry : fs::directory_iterator(root.Root())) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(".corvane-") || !name.ends_with(".new")) continue;
    verdict.Require(killed, "a temporary file stayed after a run that was not killed: " + name);
    const Bytes left = testing::ReadFileBytesForTest(entry.path().string());
    bool prefix = false;
    for (const std::optional<Bytes>& bytes : sides.new_files) prefix |= IsPrefixOf(left, *bytes);
    verdict.Require(prefix, "the temporary file " + name + " holds other bytes than new ones");
    tally.Count("state apply: debris", "temporary file");
  }
}

// The files wine's ReplaceFileW set aside and left: each is empty (only its
// name was reserved) or holds the old or the new bytes of a file of its
// directory, never anything else. Returned, to be removed once recover has
// put the files back, as an operator removes them.
std::vector<fs::path> WineAsideFiles(const StateCampaignRoot& root, const StateSides& sides,
                                     Verdict& verdict, Tally& tally) {
  std::vector<fs::path> aside;
  for (const auto& entry : fs::recursive_directory_iterator(root.Root())) {
    const std::string relative = fs::relative(entry.path(), root.Root()).string();
    bool whole = false;
    bool matched = false;
    for (std::size_t i = 0; i < kStateFiles.size(); ++i) {
      if (!IsWineAside(relative, kStateFiles[i])) continue;
      matched = true;
      const Bytes bytes = testing::ReadFileBytesForTest(entry.path().string());
      whole |= bytes.empty() || bytes == *sides.old_files[i] || bytes == *sides.new_files[i];
    }
    if (!matched) continue;
    verdict.Require(root.Target().Windows(), "a file named as wine sets one aside: " + relative);
    verdict.Require(whole, "wine's set-aside file " + relative + " holds neither side's bytes");
    tally.Count("state apply: wine's ReplaceFileW", "killed inside it: rfNNNN.tmp left");
    aside.push_back(entry.path());
  }
  return aside;
}

// The lines recover names the files with, KEY.N=PATH, in order.
std::vector<std::string> RecoveredFileLines(const std::string& out) {
  std::vector<std::string> named;
  for (const std::string& line : SplitLines(out)) {
    const std::string key = line.substr(0, line.find('.'));
    if (line.find('=') > key.size() &&
        (key == "Restored" || key == "Placed" || key == "Old" || key == "New")) {
      named.push_back(line);
    }
  }
  return named;
}

// recover ROOT --apply: every file back to its old bytes, each reported by
// what it held (a record cut short names a prefix of the three, or none,
// and they are old); or, when every file already holds its new bytes, the
// transaction completed: each is reported New and stays so, and only the
// record is removed.
void Recover(const StateCampaignRoot& root, const StateFiles& files, const StateSides& sides,
             Verdict& verdict, Tally& tally) {
  const ChildResult recovered = root.Run(root.Recover(), tally);
  verdict.Require(recovered.exited && recovered.status == 0 && recovered.err.empty() &&
                      recovered.out.starts_with("Action=Applied\r\n"),
                  "recover failed: " + DescribeEnd(recovered) + " " + recovered.err);
  const bool kept = files == sides.new_files;
  const std::vector<std::string> named = RecoveredFileLines(recovered.out);
  verdict.Require(named.size() <= files.size(), "recover named more files than the record");
  std::string keys;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string key = kept                             ? "New"
                            : !files[i]                      ? "Placed"
                            : files[i] == sides.new_files[i] ? "Restored"
                                                             : "Old";
    if (i >= named.size()) {
      verdict.Require(key == "Old", "recover did not name " + kStateFiles[i]);
      continue;
    }
    const std::string line =
        key + "." + std::to_string(i + 1) + "=" + root.Target().Relative(kStateFiles[i]);
    verdict.Require(named[i] == line, "recover printed " + named[i] + " for " + line);
    keys += (keys.empty() ? "" : " ") + key;
  }
  if (kept) {
    verdict.Require(
        recovered.out.ends_with(std::string("\r\nRemoved=") + kTransactionRecordName + "\r\n"),
        "recover of a completed transaction did not say it removed the record");
  }
  tally.Count("state recover", keys.empty() ? "a record cut short, no file named" : keys);
  verdict.Require(!root.RecordExists(), "recover left the record");
  verdict.Require(root.Files() == (kept ? sides.new_files : sides.old_files),
                  kept ? "recover did not keep every file new" : "after recover a file is not old");
}

// While the record exists, prune 1 --apply is refused before it removes
// anything: the record's sets are the transaction's way back.
void CheckPruneRefused(const StateCampaignRoot& root, Verdict& verdict, Tally& tally) {
  const TreeSnapshot before = SnapshotTree(root.Root());
  const ChildResult prune = root.Run(root.Prune(), tally);
  const bool refused =
      prune.exited && prune.status == 2 && prune.out.empty() &&
      prune.err == "corvane-backups: " + std::string(kOpenTransactionRefusal) + "\r\n";
  verdict.Require(refused, "prune 1 --apply while the transaction is open: " + DescribeEnd(prune) +
                               " " + prune.out + prune.err);
  for (const std::string& difference : TreeDifferences(before, SnapshotTree(root.Root()))) {
    verdict.Problem("prune 1 --apply while the transaction is open: " + difference);
  }
  tally.Count("state apply: prune 1 --apply while the record exists",
              refused ? "refused (open transaction)" : "not refused");
}

// After the next apply the newest earlier state of every file is its old
// bytes: prune 1 --apply leaves a verified set of each, and nothing
// incomplete or stale.
void CheckPruneKeepsOld(const StateCampaignRoot& root, const StateSides& sides, Verdict& verdict,
                        Tally& tally) {
  const ChildResult prune = root.Run(root.Prune(), tally);
  verdict.Require(prune.exited && prune.status == 0 && prune.out.starts_with("Action="),
                  "prune 1 --apply failed: " + DescribeEnd(prune) + " " + prune.err);
  const ChildResult inventory = root.Run(root.Inventory(), tally);
  const std::vector<std::string> lines = SplitLines(inventory.out);
  std::set<std::string> kept;
  for (const std::string& line : lines) {
    verdict.Require(!line.starts_with("Incomplete.") && !line.starts_with("Stale."),
                    "prune 1 --apply left " + line);
    const std::size_t dot = line.find(".Path=");
    if (dot == std::string::npos) continue;
    const std::string n = line.substr(0, dot);
    if (ValueOf(lines, n + ".Verified") != "true") continue;
    const Bytes copy =
        testing::ReadFileBytesForTest(root.Target().FromProgram(line.substr(dot + 6)));
    for (std::size_t i = 0; i < kStateFiles.size(); ++i) {
      if (ValueOf(lines, n + ".Target") == root.Target().Relative(kStateFiles[i]) &&
          copy == *sides.old_files[i]) {
        kept.insert(kStateFiles[i]);
      }
    }
  }
  for (const std::string& file : kStateFiles) {
    verdict.Require(kept.contains(file), "prune 1 --apply removed the old bytes of " + file);
  }
  tally.Count("state apply: prune 1 --apply after the next apply",
              kept.size() == kStateFiles.size() ? "the old bytes of every file kept"
                                                : "an old state removed");
}

// The inventory once the files are settled: no open transaction, and every
// backup set written to its end verifies as restore would judge it. (A set
// cut before its target sidecar is listed as a velkor.dat set, which
// restore refuses: that is a set the commit never finished.)
void CheckInventory(const StateCampaignRoot& root, Verdict& verdict, Tally& tally) {
  const ChildResult inventory = root.Run(root.Inventory(), tally);
  verdict.Require(inventory.exited && inventory.status == 0 && inventory.err.empty() &&
                      HasOnlyCrLfLines(inventory.out),
                  "the inventory failed: " + DescribeEnd(inventory) + " " + inventory.err);
  const std::vector<std::string> lines = SplitLines(inventory.out);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t dot = lines[i].find(".Path=");
    if (dot == std::string::npos) continue;
    const std::string n = lines[i].substr(0, dot);
    const BackupSet set = ReadBackupSet(root.Target().FromProgram(lines[i].substr(dot + 6)));
    if (!set.Complete()) continue;
    const std::string verified = ValueOf(lines, n + ".Verified");
    verdict.Require(verified == "true",
                    set.name + " does not verify: " + ValueOf(lines, n + ".Problem"));
    tally.Count("state apply: complete sets in the inventory after recover", "verified");
  }
  verdict.Require(ValueOf(lines, "OpenTransaction").empty(),
                  "the inventory reports an open transaction after recover");
}

// The checks after a killed apply (or one that ran to its end), then the
// next apply; returns how long that undisturbed apply took.
std::chrono::microseconds CheckAfterKill(const StateCampaignRoot& root, const std::string& document,
                                         const StateSides& sides, bool killed, Verdict& verdict,
                                         Tally& tally) {
  const bool windows = root.Target().Windows();
  RequireOldOrNew(root.Files(), sides, "right after the kill ", verdict);
  if (windows && killed) Settle(root, tally);
  const StateFiles files = root.Files();
  RequireOldOrNew(files, sides, "", verdict);
  const bool open = root.RecordExists();
  bool absent = false;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!files[i] && !absent) tally.Count(kAbsentTargetTrials, "corvane-state apply");
    if (files[i]) continue;
    absent = true;
    // Never a loss: an absent file is only ever one the open transaction
    // puts back from a complete set of its old bytes.
    verdict.Require(windows && killed, kStateFiles[i] + " is absent after the run");
    verdict.Require(open, kStateFiles[i] + " is absent and no transaction is open");
    verdict.Require(HasCompleteSetOf(root, *sides.old_files[i]),
                    kStateFiles[i] + " is absent without a complete backup set of its old bytes");
    tally.Count("state apply: wine's ReplaceFileW",
                "killed inside it: " + kStateFiles[i] + " absent, placed by recover");
  }
  const std::vector<fs::path> aside = WineAsideFiles(root, sides, verdict, tally);
  CheckTemporaryFiles(root, sides, killed, verdict, tally);
  CheckBackupSets(root, sides, verdict);
  if (open) {
    tally.Count("state apply left", absent ? "an open transaction, a file absent (recovered)"
                                           : "an open transaction (recovered)");
    CheckPruneRefused(root, verdict, tally);
    Recover(root, files, sides, verdict, tally);
  } else {
    const bool old = files == sides.old_files;
    tally.Count("state apply left", old ? "every file old" : "every file new");
    verdict.Require(old || files == sides.new_files, "without a record the files are a mix");
  }
  for (const fs::path& path : aside) fs::remove(path);
  CheckInventory(root, verdict, tally);
  const auto start = std::chrono::steady_clock::now();
  const ChildResult again = root.Run(root.Apply(document), tally);
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  verdict.Require(again.exited && again.status == 0 && again.err.empty(),
                  "the next apply failed: " + DescribeEnd(again) + " " + again.err);
  verdict.Require(root.Files() == sides.new_files, "the next apply did not give the new bytes");
  CheckPruneKeepsOld(root, sides, verdict, tally);
  return took;
}

// Whether a killed run ran at all, and, when it ended by itself, that it
// applied: a run that wine did not start changed nothing.
bool Killed(const StateCampaignRoot& root, const ChildResult& result, Verdict& verdict,
            Tally& tally) {
  if (root.Target().WineDidNotStart(result)) {
    tally.Count("wine", "did not start the program (a killed apply): " +
                            result.err.substr(0, result.err.find('\n')));
    return true;
  }
  if (result.exited) {
    verdict.Require(
        result.status == 0 && result.out.starts_with("Action=Applied\r\n"),
        "an apply that was not killed failed: " + DescribeEnd(result) + " " + result.err);
  }
  return !result.exited;
}

// One line of trials on an installation of its own: its document, its
// files before and after a clean apply (velkor.dat names the installation's
// directory), and how long an undisturbed apply takes lately.
struct StateWorker {
  explicit StateWorker(const ProgramTarget& target) : root(target) {}

  // Makes the installation and runs the clean apply.
  void Prepare(Tally& tally) {
    document = root.Write("three.state", StateDocument("Crash Node", 750, 120));
    trace = root.Write("trace.txt", "");
    root.MakeFresh();
    sides.old_files = root.Files();
    const auto start = std::chrono::steady_clock::now();
    const ChildResult clean = root.Run(root.Apply(document), tally);
    typical = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    if (!clean.exited || clean.status != 0) {
      throw std::runtime_error("the clean apply failed: " + clean.err);
    }
    sides.new_files = root.Files();
  }

  // The kill points, from a counting run: those of the campaign's plan,
  // and dense once the record is written and the second offline check has
  // run (the re-proofs, the three replacements, under wine each a sequence
  // of server requests, and the record's removal).
  std::vector<InjectionPoint> PlanPoints(const std::string& strace, int exhaustive, int spread,
                                         Tally& tally) {
    root.MakeFresh();
    const ChildResult counting =
        root.Run(TracedCommand(strace, trace, kTracedSystemCalls, "", root.Apply(document)), tally);
    if (!counting.exited || counting.status != 0 || root.Files() != sides.new_files) {
      throw std::runtime_error("the counting apply failed: " + counting.err);
    }
    const std::vector<TracedCall> calls = ParseTrace(testing::ReadFileTextForTest(trace));
    std::vector<InjectionPoint> points =
        PlanInjectionPoints(calls, root.Root(), "velkor.dat", exhaustive, spread);
    std::set<std::pair<std::string, int>> taken;
    for (const InjectionPoint& point : points) taken.insert({point.name, point.ordinal});
    for (const InjectionPoint& point : PlanPhasePoints(calls, root.Root(), "velkor.dat",
                                                       kTransactionRecordName, 8 * exhaustive)) {
      if (taken.insert({point.name, point.ordinal}).second) points.push_back(point);
    }
    return points;
  }

  void InjectedTrial(const std::string& strace, const InjectionPoint& point, Tally& tally) {
    root.MakeFresh();
    Verdict verdict;
    const ChildResult result = RunChildProcess(
        TracedCommand(strace, trace, point.name,
                      "inject=" + point.name + ":signal=KILL:when=" + std::to_string(point.ordinal),
                      root.Apply(document)),
        std::chrono::seconds(60));
    const bool killed = Killed(root, result, verdict, tally);
    typical = (typical * 3 + CheckAfterKill(root, document, sides, killed, verdict, tally)) / 4;
    tally.Record("state apply" + root.Target().Label() + ", kill on entry to " + point.name + " #" +
                     std::to_string(point.ordinal) + " (" + point.intended + ")",
                 verdict);
  }

  // Killed after a random delay of up to 1.2 times an undisturbed run.
  void DelayedTrial(std::mt19937_64& generator, Tally& tally) {
    std::uniform_int_distribution<long long> pick(0, typical.count() * 6 / 5);
    const std::chrono::microseconds delay(pick(generator));
    root.MakeFresh();
    Verdict verdict;
    std::string members;
    const ChildResult result = KillAfterDelay(root.Apply(document), delay, verdict, members);
    const bool killed = Killed(root, result, verdict, tally);
    if (!result.exited) tally.Count("state apply: processes killed", members);
    typical = (typical * 3 + CheckAfterKill(root, document, sides, killed, verdict, tally)) / 4;
    tally.Record("state apply" + root.Target().Label() + ", kill after " +
                     std::to_string(delay.count()) + " us",
                 verdict);
  }

  StateCampaignRoot root;
  std::string document;
  std::string trace;
  StateSides sides;
  std::chrono::microseconds typical{0};
};

void RecordStop(const std::exception& error, Tally& tally) {
  Verdict verdict;
  verdict.Problem(std::string("the state trials could not go on: ") + error.what());
  tally.Record("state apply", verdict);
}

}  // namespace

void RunStateCrashTrials(const ProgramTarget& target, const std::string& strace, int exhaustive,
                         int spread, int random, std::uint64_t seed, Tally& tally) {
  std::vector<InjectionPoint> points;
  try {
    StateWorker planner(target);
    planner.Prepare(tally);
    if (!strace.empty()) points = planner.PlanPoints(strace, exhaustive, spread, tally);
  } catch (const std::exception& error) {
    RecordStop(error, tally);
    return;
  }
  tally.Count(kAbsentTargetTrials, "corvane-state apply", 0);
  tally.Count("state apply: trials planned", std::to_string(points.size()) + " kill points + " +
                                                 std::to_string(random) + " random delays");
  // Several lines at once, each on its own installation: a trial under wine
  // runs five programs or more one after the other.
  const int lines = target.Windows() ? 4 : 2;
  std::vector<std::thread> threads;
  for (int line = 0; line < lines; ++line) {
    threads.emplace_back([&, line] {
      try {
        StateWorker worker(target);
        worker.Prepare(tally);
        for (std::size_t i = static_cast<std::size_t>(line); i < points.size(); i += lines) {
          worker.InjectedTrial(strace, points[i], tally);
        }
        std::mt19937_64 generator(seed + 25 + static_cast<std::uint64_t>(line));
        for (int i = line; i < random; i += lines) worker.DelayedTrial(generator, tally);
      } catch (const std::exception& error) {
        RecordStop(error, tally);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace corvane::campaigns
