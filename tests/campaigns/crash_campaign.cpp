// The crash campaign: a real `corvane ... --apply` is killed with SIGKILL at
// many points of its commit, on entry to a chosen system call (strace fault
// injection) or after a random delay. After every kill the target must hold
// all of its old or all of its new bytes, every complete backup set must
// verify, the next command must apply (a lock file left behind never
// blocks), and a restore of a backup set must bring its bytes back.
//
//   corvane-crash-campaign [--random N] [--spread N] [--exhaustive N]
//                          [--seed N] [--programs DIRECTORY] [--wine WRAPPER]
//                          [--strace PATH]
//
// With --wine the Windows corvane.exe in DIRECTORY runs through WRAPPER
// (scripts/wine-run): the kills reach the wine process that runs it, and
// the injected kills its own system calls (the file system changes that
// wine's server makes for it are reached through the program's requests).
// The corvane-state trials (state_trials.h) run against the same build.

#include <iostream>
#include <random>
#include <thread>

#include "campaign_options.h"
#include "child_process.h"
#include "crash_root.h"
#include "edit_cases.h"
#include "prune_root.h"
#include "state_trials.h"
#include "support/command.h"

using namespace corvane::campaigns;

namespace {

struct CrashSettings {
  ProgramTarget target;
  std::string strace;  // empty when system-call injection is unavailable
  int random = 0;
  int spread = 0;
  int exhaustive = 0;
  std::uint64_t seed = 0;
};

// Whether strace runs and may trace here: it is missing on some machines,
// and ptrace is refused in some containers.
std::string UsableStrace(const std::string& strace, Tally& tally) {
  try {
    const ChildResult result = RunChildProcess({strace, "-q", "-o", "/dev/null", "/bin/true"});
    if (result.exited && result.status == 0) return strace;
    tally.Say("strace cannot trace here (" + DescribeEnd(result) + ": " + result.err +
              "); system-call injection trials skipped, random-delay kills only");
  } catch (const std::exception& error) {
    tally.Say(std::string("strace is missing (") + error.what() +
              "); system-call injection trials skipped, random-delay kills only");
  }
  return "";
}

std::string PointLabel(const EditCase& edit, const std::string& phase,
                       const InjectionPoint& point) {
  return edit.name + ", " + phase + ", kill on entry to " + point.name + " #" +
         std::to_string(point.ordinal) + " (" + point.intended + " in the counting run)";
}

void RunInjectionTrials(const EditCase& edit, const CrashSettings& settings, bool first_commit,
                        CrashRoot& root, Tally& tally) {
  const std::vector<InjectionPoint> points =
      PlanInjectionPoints(root.CountingRun(settings.strace, tally), root.Root(), edit.target,
                          settings.exhaustive, settings.spread);
  const std::string phase = first_commit ? "first commit" : "later commit";
  for (const InjectionPoint& point : points) {
    const KillPlan plan{settings.strace, point};
    if (first_commit) {
      // Every trial of this phase meets an installation that no commit has
      // touched: no lock file, no backups directory, no managed event.
      CrashRoot fresh(edit, settings.target, false);
      fresh.Trial(plan, PointLabel(edit, phase, point), tally);
    } else {
      root.Trial(plan, PointLabel(edit, phase, point), tally);
    }
  }
}

void RunEditCampaign(const EditCase& edit, const CrashSettings& settings, Tally& tally) {
  tally.Count(kAbsentTargetTrials, edit.name, 0);
  try {
    if (!settings.strace.empty()) {
      CrashRoot probe(edit, settings.target, false);
      RunInjectionTrials(edit, settings, true, probe, tally);
    }
    CrashRoot root(edit, settings.target, true);
    if (!settings.strace.empty()) RunInjectionTrials(edit, settings, false, root, tally);
    std::mt19937_64 random(settings.seed + std::hash<std::string>{}(edit.name));
    for (int i = 0; i < settings.random; ++i) {
      const auto longest = root.TypicalRun() * 6 / 5;
      std::uniform_int_distribution<long long> pick(0, longest.count());
      const std::chrono::microseconds delay(pick(random));
      root.Trial(KillPlan{"", {}, delay},
                 edit.name + ", kill after " + std::to_string(delay.count()) + " us", tally);
    }
  } catch (const std::exception& error) {
    corvane::campaigns::Verdict verdict;
    verdict.Problem(std::string("the campaign could not go on: ") + error.what());
    tally.Record(edit.name, verdict);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string programs = corvane::testing::BuiltProgramPath("");
  const CampaignOptions options(
      argc, argv,
      {{"random", "60"},
       {"spread", "12"},
       {"exhaustive", "40"},
       {"seed", "1"},
       {"programs", programs.substr(0, programs.size() - 1)},
       {"wine", ""},
       {"strace", "strace"}},
      "usage: corvane-crash-campaign [--random N] [--spread N] [--exhaustive N] [--seed N] "
      "[--programs DIRECTORY] [--wine WRAPPER] [--strace PATH]");
  const bool wine = !options.Text("wine").empty();
  Tally tally(wine ? "crash (Windows build under wine)" : "crash");
  CrashSettings settings{wine ? ProgramTarget::Wine(options.Text("programs"), options.Text("wine"))
                              : ProgramTarget::Native(options.Text("programs"))};
  settings.strace = UsableStrace(options.Text("strace"), tally);
  settings.random = options.Number("random");
  settings.spread = options.Number("spread");
  settings.exhaustive = options.Number("exhaustive");
  settings.seed = static_cast<std::uint64_t>(options.Number("seed"));

  std::vector<EditCase> edits{SetBbsNameCase(), BanEventCase(), SetServerPortCase("TELNET")};
  if (HasCommand(settings.target, "set-record")) {
    edits.push_back(SetRecordShellCase());
  } else {
    tally.Say("set-record is not in this build; its trials are skipped");
  }
  std::vector<std::thread> workers;
  for (const EditCase& edit : edits) {
    workers.emplace_back([&tally, &settings, edit] { RunEditCampaign(edit, settings, tally); });
  }
  workers.emplace_back([&tally, &settings] {
    RunStateCrashTrials(settings.target, settings.strace, settings.exhaustive, settings.spread,
                        settings.random, settings.seed, tally);
  });
  // The prune trials run the native programs only: they read the backup
  // directory with this machine's paths.
  if (wine) {
    tally.Say("prune trials run against the native build only; skipped here");
  } else {
    const std::string corvane = options.Text("programs") + "/corvane";
    workers.emplace_back([&tally, &settings, corvane] {
      RunPruneCrashTrials(corvane, settings.strace, settings.exhaustive, settings.spread,
                          settings.random, settings.seed, tally);
    });
  }
  for (std::thread& worker : workers) worker.join();
  return tally.Finish();
}
