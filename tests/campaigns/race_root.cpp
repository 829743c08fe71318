#include "race_root.h"

#include <filesystem>
#include <memory>
#include <set>
#include <thread>

#include "backup_sets.h"
#include "child_process.h"
#include "expected_edits.h"
#include "hash/sha256.h"
#include "tree_snapshot.h"
#include "write_outcome.h"

namespace corvane::campaigns {

namespace fs = std::filesystem;

namespace {

const char* const kChangedRefusal = "DAT changed after inspection; write refused.";

// What one of the two did, as the round's checks need it.
struct Racer {
  const EditCase* edit = nullptr;
  const ProgramTarget* target = nullptr;
  WriteOutcome outcome;
  Bytes started;  // the target's bytes when the round began
  std::optional<Bytes> backup_copy;
  bool Applied() const { return outcome.kind == WriteOutcome::kApplied; }
};

std::string OutcomeName(const WriteOutcome& outcome) {
  switch (outcome.kind) {
    case WriteOutcome::kApplied:
      return "applied";
    case WriteOutcome::kUnchanged:
      return "unchanged";
    case WriteOutcome::kRefused:
      return outcome.message == kLockRefusal      ? "refused (lock)"
             : outcome.message == kChangedRefusal ? "refused (changed after inspection)"
                                                  : "refused (" + outcome.message + ")";
    case WriteOutcome::kNotStarted:
      return "not started by wine";
    case WriteOutcome::kBroken:
      break;
  }
  return "broken";
}

// A POSIX and a Windows writer share the writer lock as two writers of one
// build do, so every pair is held to the same rule.
void CheckRacer(const Racer& racer, Verdict& verdict) {
  const std::string& name = racer.edit->name;
  switch (racer.outcome.kind) {
    case WriteOutcome::kBroken:
      verdict.Problem(name + ": " + racer.outcome.problem);
      break;
    case WriteOutcome::kRefused:
      verdict.Require(
          racer.outcome.message == kLockRefusal || racer.outcome.message == kChangedRefusal,
          name + " was refused with \"" + racer.outcome.message + "\"");
      break;
    case WriteOutcome::kApplied: {
      const BackupSet set = ReadBackupSet(racer.outcome.backup);
      for (const std::string& problem : CheckBackupSet(
               set, StemOf(racer.edit->target), racer.target->Relative(racer.edit->target))) {
        verdict.Problem(name + ": " + problem);
      }
      break;
    }
    case WriteOutcome::kUnchanged:
    case WriteOutcome::kNotStarted:
      break;
  }
}

// One writer alone, or the one of two on different files: it applied its
// change to the bytes the round began with, or left them.
void CheckAlone(const Racer& racer, const Bytes& final_bytes, int n, Verdict& verdict) {
  const std::string& name = racer.edit->name;
  if (!racer.Applied()) {
    verdict.Require(final_bytes == racer.started,
                    name + " was not applied, yet its target changed");
    return;
  }
  const Bytes expected = racer.edit->expected(racer.started, n);
  verdict.Require(racer.backup_copy == racer.started,
                  name + ": its backup is not the state it replaced");
  verdict.Require(final_bytes == expected,
                  name + ": the target holds another state than its change");
  verdict.Require(racer.outcome.digest == Sha256Hex(expected),
                  name + ": it reported another digest than that of its change");
}

// Both applied to the same file: the one whose backup holds the starting
// bytes went first, the other must have inspected the first one's result.
void CheckChain(const Racer& a, const Racer& b, const Bytes& final_bytes, int n, Verdict& verdict) {
  const Racer& first = a.backup_copy == a.started ? a : b;
  const Racer& second = &first == &a ? b : a;
  const Bytes middle = first.edit->expected(first.started, n);
  const Bytes last = second.edit->expected(middle, n);
  verdict.Require(first.backup_copy == first.started,
                  "both applied, but neither backup holds the bytes both started from");
  verdict.Require(second.backup_copy == middle,
                  second.edit->name + " applied over bytes it did not inspect: its backup is not " +
                      first.edit->name + "'s result");
  verdict.Require(final_bytes == last, "both applied, but the target holds another state");
  verdict.Require(
      first.outcome.digest == Sha256Hex(middle) && second.outcome.digest == Sha256Hex(last),
      "both applied, but a reported digest is not that of its new bytes");
}

}  // namespace

RaceRoot::RaceRoot(const RacePair& pair, const ProgramTarget& first, const ProgramTarget& second)
    : pair_(pair), targets_{first, second} {
  // A POSIX and a Windows writer share only velkor.dat, whose own writes
  // need no data directory.
  first.AdaptDataPath(install_);
  WriteCampaignDats(install_, true);
  root_ = fs::canonical(install_.Root()).string();
  if (pair_.restore_second) pair_.second = RestoreCase(WriteStartingBackup());
}

// A backup set of velkor.dat as it is now, written as a commit writes one.
std::string RaceRoot::WriteStartingBackup() const {
  const std::string name = "corvane-velkor-00000000-0000-4000-8000-0000000000AA.dat";
  const Bytes copy = Read("velkor.dat");
  install_.WriteFile("backups/" + name, copy);
  install_.WriteFile("backups/" + name + ".sha256",
                     BytesOf(Sha256Hex(copy) + "  " + name + "\r\n"));
  install_.WriteFile("backups/" + name + ".target", BytesOf("velkor.dat\r\n"));
  return (fs::path(root_) / "backups" / name).string();
}

Bytes RaceRoot::Read(const std::string& relative) const {
  return testing::ReadFileBytesForTest((fs::path(root_) / relative).string());
}

std::vector<std::string> RaceRoot::Command(int racer, const Arguments& args,
                                           const RaceStart& start) const {
  const ProgramTarget& target = targets_[racer];
  std::vector<std::string> command;
  if (start.slowed == racer + 1 && !start.strace.empty()) {
    // A seccomp filter stops the program at that call only, so the rest of
    // the run keeps its usual pace.
    // The POSIX writer is held at its lock request, the record lock on the
    // lock file (-P picks it out of the program's other fcntl calls).
    const std::string call = target.Windows() ? "fsync" : "fcntl";
    command = {start.strace, "-q", "-f", "--seccomp-bpf", "-o", "/dev/null"};
    if (!target.Windows()) command.insert(command.end(), {"-P", root_ + "/.corvane.lock"});
    command.insert(command.end(), {"-e", "trace=" + call, "-e",
                                   "inject=" + call + ":delay_enter=" +
                                       std::to_string(start.lock_delay.count()) + "us:when=1"});
  }
  const std::vector<std::string> program = target.Command("corvane", target.ForProgram(args));
  command.insert(command.end(), program.begin(), program.end());
  return command;
}

std::chrono::microseconds RaceRoot::Round(const RaceStart& start, const std::string& label,
                                          Tally& tally) {
  Verdict verdict;
  const TreeSnapshot before = SnapshotTree(root_);
  const int n = next_value_++;
  Racer racers[2];
  racers[0].edit = &pair_.first;
  racers[1].edit = &pair_.second;
  racers[0].target = &targets_[0];
  racers[1].target = &targets_[1];
  for (Racer& racer : racers) racer.started = Read(racer.edit->target);
  const bool one_build = targets_[0].Windows() == targets_[1].Windows();

  std::unique_ptr<ChildProcess> children[2];
  const auto began = std::chrono::steady_clock::now();
  for (int i = 0; i < 2; ++i) {
    if (i == 1) std::this_thread::sleep_for(start.offset);
    const Arguments args = racers[i].edit->arguments(root_, scratch_.Path().string(), n);
    children[i] = std::make_unique<ChildProcess>(Command(i, args, start));
  }
  for (int i = 0; i < 2; ++i) {
    const ChildResult result = children[i]->Finish(std::chrono::seconds(60));
    racers[i].outcome = ClassifyWriteRun(result);
    if (targets_[i].WineDidNotStart(result)) racers[i].outcome.kind = WriteOutcome::kNotStarted;
    racers[i].outcome.backup = targets_[i].FromProgram(racers[i].outcome.backup);
    CheckRacer(racers[i], verdict);
    if (racers[i].Applied()) racers[i].backup_copy = ReadBackupSet(racers[i].outcome.backup).copy;
  }
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - began);

  const bool shared = pair_.first.target == pair_.second.target;
  if (shared) {
    const Bytes final_bytes = Read(pair_.first.target);
    if (racers[0].Applied() && racers[1].Applied()) {
      CheckChain(racers[0], racers[1], final_bytes, n, verdict);
    } else {
      const Racer& applied = racers[1].Applied() ? racers[1] : racers[0];
      CheckAlone(applied, final_bytes, n, verdict);
    }
  } else {
    for (const Racer& racer : racers) CheckAlone(racer, Read(racer.edit->target), n, verdict);
  }
  for (const Racer& racer : racers) {
    if (racer.outcome.kind == WriteOutcome::kUnchanged) {
      verdict.Require(racer.edit->expected(racer.started, n) == racer.started,
                      racer.edit->name + " reported no change for a real change");
    }
  }

  // Nothing else changes: the targets, the applied backup sets and the lock
  // file.
  std::set<std::string> applied_sets;
  for (const Racer& racer : racers) {
    if (racer.Applied()) applied_sets.insert(fs::path(racer.outcome.backup).filename().string());
  }
  const TreeSnapshot after = SnapshotTree(root_);
  for (const std::string& difference : TreeDifferences(before, after)) {
    const std::string path = difference.substr(difference.find(' ') + 1);
    const bool added = difference.starts_with("added ");
    if (difference == "changed " + pair_.first.target ||
        difference == "changed " + pair_.second.target) {
      continue;
    }
    if (added && (path == "backups" || (path == ".corvane.lock" && after.at(path).size == 0))) {
      continue;
    }
    std::string set = path.starts_with("backups/") ? path.substr(8) : "";
    for (const std::string sidecar : {".sha256", ".target"}) {
      if (set.ends_with(sidecar)) set.resize(set.size() - sidecar.size());
    }
    if (!added || !applied_sets.contains(set)) verdict.Problem("unexpected change: " + difference);
  }

  // A pair of one POSIX and one Windows writer says which is which.
  const auto build = [&](int i) {
    return one_build ? "" : targets_[i].Windows() ? " (Windows)" : " (POSIX)";
  };
  tally.Count(pair_.first.name + build(0) + " / " + pair_.second.name + build(1),
              OutcomeName(racers[0].outcome) + ", " + OutcomeName(racers[1].outcome));
  tally.Record(label, verdict);
  return took;
}

}  // namespace corvane::campaigns
