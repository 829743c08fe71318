// corvane-state in the race campaign: two applies of documents that change
// the same three files to different values, started together or the second
// a little later, on a fresh installation each round.

#include <random>
#include <thread>

#include "state_root.h"
#include "state_trials.h"
#include "write_outcome.h"

namespace corvane::campaigns {

void RunStateRaceRounds(const ProgramTarget& target, int rounds, std::uint64_t seed, Tally& tally) {
  try {
    StateCampaignRoot root(target);
    const std::string alpha = root.Write("alpha.state", StateDocument("Alpha", 111, 11));
    const std::string beta = root.Write("beta.state", StateDocument("Beta", 222, 22));
    // The three outcomes that do not interleave, and how long one apply takes.
    std::vector<StateFiles> allowed;
    std::chrono::microseconds typical{0};
    for (const std::string* document : {static_cast<const std::string*>(nullptr), &alpha, &beta}) {
      root.MakeFresh();
      if (document != nullptr) {
        const auto start = std::chrono::steady_clock::now();
        const ChildResult applied = root.Run(root.Apply(*document), tally);
        typical = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
        if (!applied.exited || applied.status != 0) {
          throw std::runtime_error("a clean apply failed: " + applied.err);
        }
      }
      allowed.push_back(root.Files());
    }
    // The second starts within the first one's run: a third of the rounds
    // at once, the others up to one typical run later.
    std::mt19937_64 generator(seed + 35);
    std::uniform_int_distribution<long long> pick(0, typical.count());
    for (int n = 1; n <= rounds; ++n) {
      root.MakeFresh();
      Verdict verdict;
      const std::chrono::microseconds offset(n % 3 == 0 ? 0 : pick(generator));
      ChildResult first;
      ChildResult second;
      {
        std::thread other([&] { first = root.Run(root.Apply(alpha), tally); });
        std::this_thread::sleep_for(offset);
        second = root.Run(root.Apply(beta), tally);
        other.join();
      }
      for (const ChildResult* result : {&first, &second}) {
        const bool applied = result->exited && result->status == 0;
        const bool refused =
            result->exited && result->status == 2 && result->out.empty() &&
            (result->err == "corvane-state: " + std::string(kLockRefusal) + "\r\n" ||
             result->err == "corvane-state: DAT changed after inspection; write refused.\r\n");
        verdict.Require(applied || refused,
                        "an apply ended with " + DescribeEnd(*result) + ": " + result->err);
        tally.Count("state race apply" + target.Label(),
                    applied                                         ? "applied"
                    : result->err.find("lock") != std::string::npos ? "refused (lock)"
                                                                    : "refused (changed)");
      }
      const StateFiles files = root.Files();
      verdict.Require(files == allowed[1] || files == allowed[2] || files == allowed[0],
                      "the files are a mix of the two documents");
      verdict.Require(!root.RecordExists(), "a transaction record outlived both applies");
      tally.Record("state race" + target.Label() + ", round " + std::to_string(n) +
                       ", second started after " + std::to_string(offset.count()) + " us",
                   verdict);
    }
  } catch (const std::exception& error) {
    Verdict verdict;
    verdict.Problem(std::string("the state race could not go on: ") + error.what());
    tally.Record("state race", verdict);
  }
}

}  // namespace corvane::campaigns
