// The race campaign: two real `corvane ... --apply` processes change the
// same installation at once, round after round. Every round must end with
// no lost update: each applied change has its complete backup set, holding
// exactly the bytes its command inspected; when both applied, the second
// one's backup is the first one's result and the file holds both changes.
// Refusals with the writer-lock or the changed-after-inspection message are
// sound outcomes and are counted.
//
//   corvane-race-campaign [--rounds N] [--seed N] [--program PATH] [--strace PATH]
//
// A quarter of the rounds start both at once, a quarter start the second
// after a random delay, and in the rest strace holds one writer back before
// it asks for the lock (when strace can run here), so that its inspection
// and its commit lie far apart.

#include <random>
#include <thread>

#include "campaign_options.h"
#include "child_process.h"
#include "prune_root.h"
#include "race_root.h"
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

void RunPair(const RacePair& pair, const std::string& program, const std::string& strace,
             int rounds, std::uint64_t seed, Tally& tally) {
  try {
    RaceRoot root(pair, program);
    const std::string name =
        pair.first.name + " / " + (pair.restore_second ? "restore" : pair.second.name);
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
  const CampaignOptions options(
      argc, argv,
      {{"rounds", "60"},
       {"seed", "1"},
       {"program", corvane::testing::BuiltProgramPath("corvane")},
       {"strace", "strace"}},
      "usage: corvane-race-campaign [--rounds N] [--seed N] [--program PATH] [--strace PATH]");
  Tally tally("race");
  const std::string program = options.Text("program");
  const std::string strace = UsableStrace(options.Text("strace"), tally);
  std::vector<RacePair> pairs{
      {SetBbsNameCase(), SetSysopNameCase()},
      {SetBbsNameCase(), SetConfigLocationCase()},
      {SetServerPortCase("TELNET"), SetServerPortCase("SSH")},
      {SetBbsNameCase(), BanEventCase()},
      {SetSysopNameCase(), {}, true},
  };
  if (HasCommand(program, "set-record")) {
    pairs.push_back({BanEventCase(), SetRecordShellCase()});
  } else {
    tally.Say("set-record is not in this build; ban-event races set-archive instead");
    pairs.push_back({BanEventCase(), SetArchiveDescriptionCase()});
  }
  std::vector<std::thread> workers;
  for (const RacePair& pair : pairs) {
    workers.emplace_back([&, pair] {
      RunPair(pair, program, strace, options.Number("rounds"),
              static_cast<std::uint64_t>(options.Number("seed")), tally);
    });
  }
  workers.emplace_back([&] {
    RunPruneRaceRounds(program, options.Number("rounds"),
                       static_cast<std::uint64_t>(options.Number("seed")), tally);
  });
  for (std::thread& worker : workers) worker.join();
  return tally.Finish();
}
