#pragma once

#include <chrono>
#include <string>

#include "edit_cases.h"
#include "program_target.h"
#include "support/installation.h"
#include "support/temp_dir.h"
#include "tally.h"

namespace corvane::campaigns {

// Two writes raced against each other on one installation.
struct RacePair {
  EditCase first;
  EditCase second;
  // The second is a restore of a backup set of velkor.dat as it was when
  // the installation was made; `second` is then only a placeholder.
  bool restore_second = false;
};

// How one round starts its two processes.
struct RaceStart {
  std::chrono::microseconds offset{0};  // the second starts this long after the first
  // When set, this strace delays one writer's lock request by `lock_delay`,
  // which widens the time between its inspection and its commit. A Windows
  // writer takes its lock through wine's server, where strace cannot pick
  // the request out: it is held at its first flush instead, inside its
  // commit, with the lock held.
  std::string strace;
  int slowed = 0;  // 1 or 2: which of the two is delayed
  std::chrono::microseconds lock_delay{0};
};

// One installation on which the two writes of a pair race, round after
// round, each round with new values; each write runs the program of its
// own target (the same build, or one POSIX and one Windows writer).
class RaceRoot {
 public:
  RaceRoot(const RacePair& pair, const ProgramTarget& first, const ProgramTarget& second);

  // One round: both commands run at once. Each must apply, or be refused
  // with the writer-lock or the changed-after-inspection message; the target
  // must end in exactly the state that the applied changes produce in the
  // order their backups show, each backup holding the bytes its command
  // inspected, and nothing else may change. Returns how long the round's
  // processes took.
  std::chrono::microseconds Round(const RaceStart& start, const std::string& label, Tally& tally);

 private:
  Bytes Read(const std::string& relative) const;
  std::string WriteStartingBackup() const;
  std::vector<std::string> Command(int racer, const Arguments& args, const RaceStart& start) const;

  RacePair pair_;
  ProgramTarget targets_[2];
  testing::Installation install_;
  std::string root_;
  testing::TempDir scratch_;
  int next_value_ = 1;
};

}  // namespace corvane::campaigns
