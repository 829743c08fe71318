// The bad-input sweep: damaged forms of every file the program reads
// (velkor.dat, records.112, velkor.exe, the DAT files, request files,
// backup sets: truncated, grown past each limit, random, bit-flipped,
// rearranged, missing) go through every command that reads them. Every run
// must end by itself with status 0 and nothing on standard error, or with
// status 2 and exactly one "corvane: " line; a run that applies nothing must
// leave the whole installation tree as it was, and an applied run must leave
// exactly its replaced file and its complete backup set. The companion
// programs go through the same files under their own rules
// (sweep_companion_check.h).
//
//   corvane-sweep-campaign [--every N] [--jobs N] [--seed N] [--timeout SECONDS]
//                          [--programs DIRECTORY] [--wine WRAPPER]
//
// With --wine the Windows programs in DIRECTORY run through WRAPPER
// (scripts/wine-run); --every N then keeps every N-th damaged form only.

#include <atomic>
#include <iostream>
#include <thread>

#include "campaign_options.h"
#include "child_process.h"
#include "support/command.h"
#include "sweep_companion_check.h"
#include "sweep_subjects.h"

using namespace corvane::campaigns;

namespace {

struct SweepTask {
  const Subject* subject;
  const Mutation* mutation;
};

struct SweepSettings {
  const ProgramTarget* target;
  const std::vector<CatalogFile>* catalog;
  std::chrono::seconds timeout;
};

// One damaged form through all the subject's commands, each on an
// installation that holds exactly that damage.
void RunTask(const SweepTask& task, const SweepSettings& settings, Tally& tally) {
  auto installation = std::make_unique<SweepInstallation>(*settings.target, *settings.catalog);
  installation->Apply(*task.mutation, task.subject->file);
  for (const SweepCommand& command : task.subject->commands) {
    Verdict verdict;
    const std::string label =
        task.subject->file + " " + task.mutation->label + ": " + command.Label();
    try {
      const TreeSnapshot before = SnapshotTree(installation->Root());
      const ChildResult result = settings.target->Run(
          settings.target->Command(command.program, command.ArgumentsFor(*installation)), tally,
          settings.timeout);
      const bool changed = CheckSweepRun(command, installation->Root(), before, result,
                                         *settings.target, verdict, tally);
      if (changed) {
        // The next command meets the damaged installation again, not this
        // command's result.
        installation = std::make_unique<SweepInstallation>(*settings.target, *settings.catalog);
        installation->Apply(*task.mutation, task.subject->file);
      }
    } catch (const std::exception& error) {
      verdict.Problem(std::string("the sweep could not run it: ") + error.what());
    }
    tally.Record(label, verdict);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string programs = corvane::testing::BuiltProgramPath("");
  const CampaignOptions options(
      argc, argv,
      {{"every", "1"},
       {"jobs", "6"},
       {"seed", "1"},
       {"timeout", "60"},
       {"programs", programs.substr(0, programs.size() - 1)},
       {"wine", ""}},
      "usage: corvane-sweep-campaign [--every N] [--jobs N] [--seed N] [--timeout SECONDS] "
      "[--programs DIRECTORY] [--wine WRAPPER]");
  const bool wine = !options.Text("wine").empty();
  Tally tally(wine ? "sweep (Windows build under wine)" : "sweep");
  const ProgramTarget target =
      wine ? ProgramTarget::Wine(options.Text("programs"), options.Text("wine"))
           : ProgramTarget::Native(options.Text("programs"));
  std::vector<CatalogFile> catalog;
  std::vector<Subject> subjects;
  try {
    catalog = ProbeCatalog(
        target, {"security.dat", "mbases.dat", "fbases.dat", "groups_g.dat", "groups_f.dat",
                 "protocol.dat", "echonode.dat", "echogroup.dat", "qwknet.dat", "history.dat"});
    const SweepInstallation baseline(target, catalog);
    subjects = SweepSubjects(baseline, catalog, static_cast<std::uint64_t>(options.Number("seed")));
  } catch (const std::exception& error) {
    tally.Say(std::string("cannot prepare the sweep: ") + error.what());
    return tally.Finish();
  }

  std::vector<SweepTask> tasks;
  const int every = std::max(1, options.Number("every"));
  int counter = 0;
  for (const Subject& subject : subjects) {
    for (const Mutation& mutation : subject.mutations) {
      if (counter++ % every == 0) tasks.push_back({&subject, &mutation});
    }
  }
  tally.Say(std::to_string(tasks.size()) + " damaged forms of " + std::to_string(subjects.size()) +
            " files");
  const SweepSettings settings{&target, &catalog, std::chrono::seconds(options.Number("timeout"))};
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < std::max(1, options.Number("jobs")); ++i) {
    workers.emplace_back([&] {
      for (std::size_t t = next++; t < tasks.size(); t = next++) RunTask(tasks[t], settings, tally);
    });
  }
  for (std::thread& worker : workers) worker.join();
  return tally.Finish();
}
