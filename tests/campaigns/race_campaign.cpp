// The race campaign: two real `corvane ... --apply` processes change the
// same installation at once, round after round. Every round must end with
// no lost update: each applied change has its complete backup set, holding
// exactly the bytes its command inspected; when both applied, the second
// one's backup is the first one's result and the file holds both changes.
// Refusals with the writer-lock or the changed-after-inspection message are
// sound outcomes and are counted.
//
//   corvane-race-campaign [--rounds N] [--seed N] [--programs DIRECTORY]
//                         [--wine WRAPPER] [--posix-programs DIRECTORY] [--strace PATH]
//
// With --wine the Windows corvane.exe in DIRECTORY runs through WRAPPER
// (scripts/wine-run). With --posix-programs as well, two more pairs race a
// POSIX writer (the corvane in that directory) against a Windows one on the
// same files, and the prune rounds run twice more, a POSIX prune against
// Windows commits and a Windows prune against POSIX commits. Both builds take
// the one writer lock (the Windows build's range lock reaches the host as a
// record lock), so the mixed pairs are held to exactly the rules of the
// others.
//
// A quarter of the rounds start both at once, a quarter start the second
// after a random delay, and in the rest strace holds one writer back before
// it asks for the lock (when strace can run here), so that its inspection
// and its commit lie far apart.
//
// Besides the pairs: the prune rounds (prune_race.cpp), two corvane-state
// applies at once (state_race.cpp), and the writes raced against a
// transaction left open by a killed apply (open_transaction_race.cpp; with
// --posix-programs also POSIX writes against a Windows one's transaction).

#include <random>
#include <thread>

#include "campaign_options.h"
#include "child_process.h"
#include "prune_root.h"
#include "race_root.h"
#include "state_trials.h"
#include "support/command.h"

using namespace corvane::campaigns;

namespace {

std::string UsableStrace(const std::string& strace, Tally& tally) {
  try {
    const ChildResult result =
        RunChildProcess({strace, "-q", "-f", "--seccomp-bpf", "-o", "/dev/null", "/bin/true"});
    if (result.exited && result.status == 0) return strace;
    tally.Say("strace cannot trace here (" + DescribeEnd(result) +
              "); rounds with a delayed lock request start both writers at once instead");
  } catch (const std::exception& error) {
    tally.Say(std::string("strace is missing (") + error.what() +
              "); rounds with a delayed lock request start both writers at once instead");
  }
  return "";
}

struct Writers {
  ProgramTarget first;
  ProgramTarget second;
  std::string label;  // "" for one build, " (POSIX / Windows)" for a mixed pair
};

void RunPair(const RacePair& pair, const Writers& writers, const std::string& strace, int rounds,
             std::uint64_t seed, Tally& tally) {
  try {
    RaceRoot root(pair, writers.first, writers.second);
    const std::string name = pair.first.name + " / " +
                             (pair.restore_second ? "restore" : pair.second.name) + writers.label;
    std::mt19937_64 random(seed + std::hash<std::string>{}(name));
    std::chrono::microseconds typical{30000};
    for (int round = 0; round < rounds; ++round) {
      RaceStart start;
      std::uniform_int_distribution<long long> up_to_typical(0, typical.count());
      std::uniform_int_distribution<long long> up_to_twice(0, 2 * typical.count());
      std::string how = "started together";
      if (round % 4 == 1) {
        start.offset = std::chrono::microseconds(up_to_twice(random));
        how = "second started after " + std::to_string(start.offset.count()) + " us";
      } else if (round % 4 >= 2 && !strace.empty()) {
        start.strace = strace;
        start.slowed = round % 4 == 2 ? 1 : 2;
        start.lock_delay = typical / 2 + std::chrono::microseconds(up_to_typical(random)) * 2;
        how = (start.slowed == 1 ? "first" : "second") + std::string(" held back ") +
              std::to_string(start.lock_delay.count()) + " us before its lock";
      }
      const auto took =
          root.Round(start, name + ", round " + std::to_string(round + 1) + ", " + how, tally);
      if (start.strace.empty()) typical = (typical * 3 + took) / 4;
    }
  } catch (const std::exception& error) {
    Verdict verdict;
    verdict.Problem(std::string("the campaign could not go on: ") + error.what());
    tally.Record(pair.first.name, verdict);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string programs = corvane::testing::BuiltProgramPath("");
  const CampaignOptions options(
      argc, argv,
      {{"rounds", "60"},
       {"seed", "1"},
       {"programs", programs.substr(0, programs.size() - 1)},
       {"wine", ""},
       {"posix-programs", ""},
       {"strace", "strace"}},
      "usage: corvane-race-campaign [--rounds N] [--seed N] [--programs DIRECTORY] "
      "[--wine WRAPPER] [--posix-programs DIRECTORY] [--strace PATH]");
  const bool wine = !options.Text("wine").empty();
  Tally tally(wine ? "race (Windows build under wine)" : "race");
  const ProgramTarget target =
      wine ? ProgramTarget::Wine(options.Text("programs"), options.Text("wine"))
           : ProgramTarget::Native(options.Text("programs"));
  const std::string strace = UsableStrace(options.Text("strace"), tally);
  std::vector<RacePair> pairs{
      {SetBbsNameCase(), SetSysopNameCase()},
      {SetBbsNameCase(), SetConfigLocationCase()},
      {SetServerPortCase("TELNET"), SetServerPortCase("SSH")},
      {SetBbsNameCase(), BanEventCase()},
      {SetSysopNameCase(), {}, true},
  };
  if (HasCommand(target, "set-record")) {
    pairs.push_back({BanEventCase(), SetRecordShellCase()});
  } else {
    tally.Say("set-record is not in this build; ban-event races set-archive instead");
    pairs.push_back({BanEventCase(), SetArchiveDescriptionCase()});
  }
  std::vector<std::pair<RacePair, Writers>> runs;
  for (const RacePair& pair : pairs) runs.push_back({pair, {target, target, ""}});
  if (wine && !options.Text("posix-programs").empty()) {
    const ProgramTarget posix = ProgramTarget::Native(options.Text("posix-programs"));
    runs.push_back({{SetBbsNameCase(), SetSysopNameCase()}, {posix, target, " (POSIX / Windows)"}});
    runs.push_back(
        {{SetConfigLocationCase(), SetBbsNameCase()}, {target, posix, " (Windows / POSIX)"}});
  }
  std::vector<std::thread> workers;
  for (const auto& [pair, writers] : runs) {
    workers.emplace_back([&, pair, writers] {
      RunPair(pair, writers, strace, options.Number("rounds"),
              static_cast<std::uint64_t>(options.Number("seed")), tally);
    });
  }
  // The prune rounds: the native build alone, or with wine one POSIX and one
  // Windows program in either order (a Windows pair adds nothing the native
  // one and the share modes do not show).
  std::vector<std::pair<ProgramTarget, ProgramTarget>> prune_pairs;  // commit, prune
  if (!wine) {
    prune_pairs.push_back({target, target});
  } else if (!options.Text("posix-programs").empty()) {
    const ProgramTarget posix = ProgramTarget::Native(options.Text("posix-programs"));
    prune_pairs.push_back({target, posix});
    prune_pairs.push_back({posix, target});
  } else {
    tally.Say("prune rounds need --posix-programs with --wine; skipped here");
  }
  for (const auto& [commit, prune] : prune_pairs) {
    workers.emplace_back([&, commit, prune] {
      RunPruneRaceRounds(commit, prune, strace, options.Number("rounds"),
                         static_cast<std::uint64_t>(options.Number("seed")), tally);
    });
  }
  // The corvane-state rounds, against the same build. (Not a POSIX against
  // a Windows one: velkor.dat's DataPath is written for one build.)
  workers.emplace_back([&] {
    RunStateRaceRounds(target, options.Number("rounds"),
                       static_cast<std::uint64_t>(options.Number("seed")), tally);
  });
  // The writes against an open transaction: of the same build, and with
  // wine POSIX writes against a transaction the Windows build left open
  // (velkor.dat's, whose writes need no data directory of the POSIX form).
  std::vector<ProgramTarget> open_racers{target};
  if (wine && !options.Text("posix-programs").empty()) {
    open_racers.push_back(ProgramTarget::Native(options.Text("posix-programs")));
  }
  for (const ProgramTarget& racer : open_racers) {
    workers.emplace_back([&, racer] {
      RunOpenTransactionRounds(target, racer, strace, options.Number("rounds"),
                               static_cast<std::uint64_t>(options.Number("seed")), tally);
    });
  }
  for (std::thread& worker : workers) worker.join();
  return tally.Finish();
}
