#include <algorithm>
#include <filesystem>
#include <random>
#include <thread>

#include "output_lines.h"
#include "prune_root.h"
#include "write_outcome.h"

namespace corvane::campaigns {

namespace {

namespace fs = std::filesystem;

const char* const kLockRefusal = "Another writer holds the root lock or the lock is unavailable.";

std::vector<std::string> RemovedBy(const ChildResult& prune) {
  std::vector<std::string> removed;
  for (const std::string& line : SplitLines(prune.out)) {
    if (line.starts_with("Remove.")) removed.push_back(line.substr(line.find('=') + 1));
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

void Round(PruneRoot& root, int n, std::chrono::microseconds offset, bool prune_first,
           const std::string& label, Tally& tally) {
  Verdict verdict;
  const TreeSnapshot before = SnapshotTree(root.Root());
  ChildResult commit;
  std::string copy;
  ChildResult prune;
  {
    std::thread committer([&] {
      if (prune_first) std::this_thread::sleep_for(offset);
      copy = root.CommitOnce(n, commit);
    });
    if (!prune_first) std::this_thread::sleep_for(offset);
    prune = RunChildProcess(root.PruneCommand());
    committer.join();
  }
  const WriteOutcome outcome = ClassifyWriteRun(commit);
  verdict.Require(outcome.kind == WriteOutcome::kApplied ||
                      (outcome.kind == WriteOutcome::kRefused && outcome.message == kLockRefusal),
                  "the commit ended with " + DescribeEnd(commit) + ": " + commit.err);
  tally.Count("commit", outcome.kind == WriteOutcome::kApplied ? "applied" : "refused (lock)");
  tally.Count("prune", PruneOutcome(prune, verdict));

  const std::vector<std::string> removed = RemovedBy(prune);
  for (const std::string& difference : TreeDifferences(before, SnapshotTree(root.Root()))) {
    if (!difference.starts_with("removed ")) continue;
    const std::string path = difference.substr(8);
    verdict.Require(std::find(removed.begin(), removed.end(), path) != removed.end(),
                    "removed without being listed: " + path);
  }
  if (!copy.empty()) {
    const std::string name = fs::path(copy).filename().string();
    for (const std::string& path : {copy, copy + ".sha256", copy + ".target"}) {
      verdict.Require(fs::exists(path), "the set the commit wrote lost " + path);
    }
    for (const std::string& path : removed) {
      verdict.Require(path.find(name) == std::string::npos,
                      "the prune removed the commit's set: " + path);
    }
    verdict.Require(root.VerifiedSets(verdict).contains(name),
                    "the set the commit wrote does not verify: " + name);
  }
  tally.Record(label, verdict);
}

}  // namespace

void RunPruneRaceRounds(const std::string& corvane, int rounds, std::uint64_t seed, Tally& tally) {
  try {
    PruneRoot root(corvane, BackupsProgramBeside(corvane));
    std::mt19937_64 generator(seed + 15);
    std::uniform_int_distribution<long long> pick(0, 20000);
    for (int n = 1; n <= rounds; ++n) {
      const std::chrono::microseconds offset(n % 3 == 0 ? 0 : pick(generator));
      const bool prune_first = n % 2 == 0;
      Round(root, n, offset, prune_first,
            "prune / set SysopName, round " + std::to_string(n) + ", " +
                (prune_first ? "commit" : "prune") + " started after " +
                std::to_string(offset.count()) + " us",
            tally);
    }
  } catch (const std::exception& error) {
    Verdict verdict;
    verdict.Problem(std::string("the prune rounds could not go on: ") + error.what());
    tally.Record("prune / set SysopName", verdict);
  }
}

}  // namespace corvane::campaigns
