/*
 * Kills a prune at many moments and checks each time that only planned files are gone and that a
 * following prune finishes the work. One group of trials uses strace to kill on entry to a chosen
 * system call, the other kills after a random delay. Each trial builds a fresh PruneRoot, because
 * a prune uses up the tree it works on, and both groups pass through the same checks into one
 * Tally.
 */
#include <functional>
#include <random>
#include <thread>

#include "output_lines.h"
#include "prune_root.h"
#include "support/temp_dir.h"

namespace corvane::campaigns {

namespace {

// The prune killed as `run` kills it, then the checks of a killed prune.
void PruneTrial(PruneRoot& root, const std::function<ChildResult(std::string&)>& run,
                const std::string& label, Tally& tally) {
  Verdict verdict;
  const TreeSnapshot before = SnapshotTree(root.Root());
  // The snapshot and the plan both have to be taken before the kill, as the checks compare the
  // remaining tree with them.
  const std::set<std::string> planned = root.PlannedRemovals(verdict);
  std::string site;
  const ChildResult result = run(site);
  // The prune can reach its end before the kill; it then has to have succeeded and applied its
  // removals.
  if (result.exited) {
    verdict.Require(
        result.status == 0 && result.out.starts_with("Action=Applied\r\n"),
        "a prune that was not killed failed: " + DescribeEnd(result) + " " + result.err);
  }
  tally.Count("prune killed at", site);
  // The finishing prune comes second because it deletes what the killed one left, which would hide
  // that state from this check.
  root.CheckAfterPrune(before, planned, verdict);
  root.CheckFinishingPrune(verdict);
  tally.Record(label, verdict);
}

void RunInjectedTrials(const std::string& corvane, const std::string& backups,
                       const std::string& strace, int exhaustive, int spread, Tally& tally) {
  testing::TempDir scratch;
  const std::string trace = scratch.File("trace.txt");
  std::vector<InjectionPoint> points;
  {
    PruneRoot probe(corvane, backups);
    // This run has no injection and must end normally, so its trace covers a complete prune from
    // which the kill points are chosen.
    const ChildResult counting =
        RunChildProcess(TracedCommand(strace, trace, kTracedSystemCalls, "", probe.PruneCommand()));
    if (!counting.exited || counting.status != 0) {
      throw std::runtime_error("the counting run of the prune failed: " + counting.err);
    }
    points = PlanInjectionPoints(ParseTrace(testing::ReadFileTextForTest(trace)), probe.Root(),
                                 "velkor.dat", exhaustive, spread);
  }
  for (const InjectionPoint& point : points) {
    PruneRoot root(corvane, backups);
    const std::string label = "prune, kill on entry to " + point.name + " #" +
                              std::to_string(point.ordinal) + " (" + point.intended + ")";
    PruneTrial(
        root,
        [&](std::string& site) {
          const ChildResult result = RunChildProcess(TracedCommand(
              strace, trace, point.name,
              "inject=" + point.name + ":signal=KILL:when=" + std::to_string(point.ordinal),
              root.PruneCommand()));
          // The last traced call is taken as the place of the kill, so the tally shows where the
          // prune stopped and not only where it was meant to.
          const std::vector<TracedCall> calls = ParseTrace(testing::ReadFileTextForTest(trace));
          site = result.exited || calls.empty()
                     ? "none: ran to its end"
                     : calls.back().name + " " +
                           ClassifyPath(calls.back().path, root.Root(), "velkor.dat");
          return result;
        },
        label, tally);
  }
}

void RunDelayedTrials(const std::string& corvane, const std::string& backups, int random,
                      std::uint64_t seed, Tally& tally) {
  std::mt19937_64 generator(seed);
  std::chrono::microseconds typical{5000};
  {
    PruneRoot probe(corvane, backups);
    const auto start = std::chrono::steady_clock::now();
    RunChildProcess(probe.PruneCommand());
    typical = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
  }
  for (int i = 0; i < random; ++i) {
    // The range reaches a fifth past the measured run, so that late moments are covered too: a run
    // of 5000 us gives delays from 0 to 6000 us.
    std::uniform_int_distribution<long long> pick(0, typical.count() * 6 / 5);
    const std::chrono::microseconds delay(pick(generator));
    PruneRoot root(corvane, backups);
    PruneTrial(
        root,
        [&](std::string& site) {
          ChildProcess child(root.PruneCommand());
          std::this_thread::sleep_for(delay);
          child.Kill();
          ChildResult result = child.Finish(std::chrono::seconds(60));
          site = result.exited ? "none: ran to its end before the kill" : "a random moment";
          return result;
        },
        "prune, kill after " + std::to_string(delay.count()) + " us", tally);
  }
}

}  // namespace

void RunPruneCrashTrials(const std::string& corvane, const std::string& strace, int exhaustive,
                         int spread, int random, std::uint64_t seed, Tally& tally) {
  // An exception skips the trials still to come, the delayed ones included, but is recorded as a
  // problem, and results already in the tally stay.
  try {
    const std::string backups = BackupsProgramBeside(corvane);
    if (!strace.empty()) RunInjectedTrials(corvane, backups, strace, exhaustive, spread, tally);
    RunDelayedTrials(corvane, backups, random, seed, tally);
  } catch (const std::exception& error) {
    Verdict verdict;
    verdict.Problem(std::string("the prune trials could not go on: ") + error.what());
    tally.Record("prune", verdict);
  }
}

}  // namespace corvane::campaigns
