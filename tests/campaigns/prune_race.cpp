#include <algorithm>
#include <filesystem>
#include <random>
#include <thread>

#include "output_lines.h"
#include "program_target.h"
#include "prune_root.h"
#include "write_outcome.h"

namespace corvane::campaigns {

namespace {

namespace fs = std::filesystem;

// The Remove.N= paths, with "/" delimiters whichever build printed them.
std::vector<std::string> RemovedBy(const ChildResult& prune) {
  std::vector<std::string> removed;
  for (std::string line : SplitLines(prune.out)) {
    if (!line.starts_with("Remove.")) continue;
    std::replace(line.begin(), line.end(), '\\', '/');
    removed.push_back(line.substr(line.find('=') + 1));
  }
  return removed;
}

std::string PruneOutcome(const ChildResult& prune, Verdict& verdict) {
  if (prune.exited && prune.status == 0 && prune.err.empty()) {
    if (prune.out == "Action=Unchanged\r\n") return "unchanged";
    verdict.Require(prune.out.starts_with("Action=Applied\r\n") && HasOnlyCrLfLines(prune.out),
                    "the prune printed " + prune.out);
    return "applied";
  }
  verdict.Require(prune.exited && prune.status == 2 && prune.out.empty() &&
                      prune.err == "corvane-backups: " + std::string(kLockRefusal) + "\r\n",
                  "the prune ended with " + DescribeEnd(prune) + ": " + prune.err);
  return "refused (lock)";
}

// Which build commits and which prunes.
struct PrunePair {
  const ProgramTarget& commit;
  const ProgramTarget& prune;
};

// How one round starts its two programs.
struct PruneStart {
  std::chrono::microseconds offset{0};  // the later one starts this long after the other
  bool prune_first = false;
  // When not empty, the commit runs under this strace command, which holds
  // it at its first flush (the backup copy, inside its commit, with the
  // lock held).
  std::vector<std::string> hold;
};

// One round; returns how long its programs took, from the first start.
std::chrono::microseconds Round(PruneRoot& root, const PrunePair& pair, int n,
                                const PruneStart& start, const std::string& label, Tally& tally) {
  Verdict verdict;
  const TreeSnapshot before = SnapshotTree(root.Root());
  ChildResult commit;
  ChildResult prune;
  const auto began = std::chrono::steady_clock::now();
  {
    std::thread committer([&] {
      if (start.prune_first) std::this_thread::sleep_for(start.offset);
      std::vector<std::string> command = start.hold;
      const std::vector<std::string> program =
          pair.commit.Command("corvane", pair.commit.ForProgram(root.CommitArguments(n)));
      command.insert(command.end(), program.begin(), program.end());
      commit = pair.commit.Run(command, tally);
    });
    if (!start.prune_first) std::this_thread::sleep_for(start.offset);
    prune = pair.prune.Run(
        pair.prune.Command("corvane-backups", pair.prune.ForProgram(root.PruneArguments())), tally);
    committer.join();
  }
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - began);
  const WriteOutcome outcome = ClassifyWriteRun(commit);
  const std::string copy =
      outcome.kind == WriteOutcome::kApplied ? pair.commit.FromProgram(outcome.backup) : "";
  verdict.Require(outcome.kind == WriteOutcome::kApplied ||
                      (outcome.kind == WriteOutcome::kRefused && outcome.message == kLockRefusal),
                  "the commit ended with " + DescribeEnd(commit) + ": " + commit.err);
  tally.Count("commit" + pair.commit.Label(),
              outcome.kind == WriteOutcome::kApplied ? "applied" : "refused (lock)");
  tally.Count("prune" + pair.prune.Label(), PruneOutcome(prune, verdict));

  // No DAT file goes missing, whoever replaced it.
  for (const char* dat : {"velkor.dat", "data/servers.dat"}) {
    verdict.Require(fs::exists(fs::path(root.Root()) / dat), std::string(dat) + " is missing");
  }
  const std::vector<std::string> removed = RemovedBy(prune);
  for (const std::string& difference : TreeDifferences(before, SnapshotTree(root.Root()))) {
    if (!difference.starts_with("removed ")) continue;
    const std::string path = difference.substr(8);
    verdict.Require(std::find(removed.begin(), removed.end(), path) != removed.end(),
                    "removed without being listed: " + path);
  }
  // The set an applied commit reported is there, whole, and verifies.
  if (!copy.empty()) {
    const std::string name = fs::path(copy).filename().string();
    for (const std::string& path : {copy, copy + ".sha256", copy + ".target"}) {
      verdict.Require(fs::exists(path), "the set the commit reported lost " + path);
    }
    for (const std::string& path : removed) {
      verdict.Require(path.find(name) == std::string::npos,
                      "the prune removed the commit's set: " + path);
    }
    verdict.Require(root.VerifiedSets(verdict).contains(name),
                    "the set the commit reported does not verify: " + name);
  }
  tally.Record(label, verdict);
  return took;
}

}  // namespace

void RunPruneRaceRounds(const ProgramTarget& commit, const ProgramTarget& prune,
                        const std::string& strace, int rounds, std::uint64_t seed, Tally& tally) {
  const std::string name = "prune" + prune.Label() + " / set SysopName" + commit.Label();
  try {
    // The backup sets to prune are written by the native build.
    const ProgramTarget& native = commit.Windows() ? prune : commit;
    PruneRoot root(native.Path("corvane"), native.Path("corvane-backups"));
    std::mt19937_64 generator(seed + 15 + std::hash<std::string>{}(name));
    // A program under wine takes far longer to reach its lock than a native
    // one: with one of each, the Windows one starts first and the native one
    // at a random point of its run, whose length the rounds keep track of.
    const bool mixed = commit.Windows() != prune.Windows();
    std::chrono::microseconds typical{mixed ? 150000 : 20000};
    for (int n = 1; n <= rounds; ++n) {
      PruneStart start;
      std::uniform_int_distribution<long long> up_to_typical(0, typical.count());
      start.offset = std::chrono::microseconds(n % 3 == 0 ? 0 : up_to_typical(generator));
      start.prune_first = mixed ? prune.Windows() : n % 2 == 0;
      std::string how = (start.prune_first ? "commit" : "prune") + std::string(" started after ") +
                        std::to_string(start.offset.count()) + " us";
      if (n % 2 == 1 && !strace.empty()) {
        std::uniform_int_distribution<long long> hold_for(20000, 80000);
        const long long held = hold_for(generator);
        start.hold = {strace, "-q",
                      "-f",   "--seccomp-bpf",
                      "-o",   "/dev/null",
                      "-e",   "trace=fsync",
                      "-e",   "inject=fsync:delay_enter=" + std::to_string(held) + "us:when=1"};
        how += ", commit held " + std::to_string(held) + " us inside its lock";
      }
      const auto took = Round(root, {commit, prune}, n, start,
                              name + ", round " + std::to_string(n) + ", " + how, tally);
      if (start.hold.empty()) typical = (typical * 3 + took) / 4;
    }
  } catch (const std::exception& error) {
    Verdict verdict;
    verdict.Problem(std::string("the prune rounds could not go on: ") + error.what());
    tally.Record(name, verdict);
  }
}

}  // namespace corvane::campaigns
