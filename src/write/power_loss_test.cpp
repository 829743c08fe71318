// Power loss in the middle of a commit, through the POSIX disk's system calls.
//
// Each trial runs one commit on a simulated file system that keeps unflushed
// contents and names pending, lets the power go right before one of the
// commit's points (every write, flush, creation, rename ... of it) or right
// after the commit has returned, keeps all, none or part of what was pending,
// and boots again into what the disk holds. It then checks what an operator
// relies on after a crash:
//
//  - the target holds all of the old bytes or all of the new ones, and the
//    new ones for certain once the commit has returned;
//  - the new bytes are never on the disk without the complete backup set of
//    the old ones, and no temporary file outlives a commit that has ended,
//    whether it applied or was refused after writing its temporary file;
//  - every complete backup set (copy, ".sha256" and ".target", both sidecars
//    whole) verifies: the digest is that of the copy, the copy holds the
//    bytes its commit inspected, the target sidecar names the target;
//  - a later commit works (a stale lock file or a stale temporary never
//    blocks);
//  - the real `restore` command, run on these files, brings back the bytes of
//    every complete set, and never puts other bytes in place from a set the
//    crash left incomplete.

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <set>

#include "hash/sha256.h"
#include "install/root.h"
#include "platform/path_text.h"
#include "platform/tool_error.h"
#include "support/command.h"
#include "support/installation.h"
#include "support/simulated_fs.h"
#include "write/commit.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::DataAtLoss;
using testing::NamesAtLoss;
using testing::PowerLoss;
using testing::SimulatedFs;

// Where the simulated installation lives.
const std::string kRoot = "/sim/bbs";

using Files = std::map<std::string, Bytes>;

std::vector<PowerLoss> EveryLoss() {
  std::vector<PowerLoss> losses;
  for (DataAtLoss data : {DataAtLoss::kKept, DataAtLoss::kDropped, DataAtLoss::kHalfKept}) {
    for (NamesAtLoss names : {NamesAtLoss::kKept, NamesAtLoss::kDropped, NamesAtLoss::kFirstHalf,
                              NamesAtLoss::kEveryOther}) {
      losses.push_back({data, names});
    }
  }
  return losses;
}

std::string Describe(PowerLoss loss) {
  const char* data[] = {"data kept", "data dropped", "data half kept"};
  const char* names[] = {"names kept", "names dropped", "first half of the names kept",
                         "every other name kept"};
  return std::string(data[static_cast<int>(loss.data)]) + ", " +
         names[static_cast<int>(loss.names)];
}

bool EndsWithLineEnd(const Bytes& bytes) {
  return bytes.size() >= 2 && bytes[bytes.size() - 2] == '\r' && bytes.back() == '\n';
}

bool IsTemporaryName(const std::string& relative) {
  return relative.starts_with(".corvane-") && relative.ends_with(".new");
}

// The copies below "backups/" by file name.
std::vector<std::string> BackupCopies(const Files& files) {
  std::vector<std::string> copies;
  for (const auto& [relative, bytes] : files) {
    if (relative.starts_with("backups/") && relative.ends_with(".dat")) {
      copies.push_back(relative.substr(std::string("backups/").size()));
    }
  }
  return copies;
}

const Bytes* FileAt(const Files& files, const std::string& relative) {
  auto found = files.find(relative);
  return found == files.end() ? nullptr : &found->second;
}

// Both sidecars are there and whole: the crash did not cut the set short.
bool IsCompleteSet(const Files& files, const std::string& copy) {
  const Bytes* digest = FileAt(files, "backups/" + copy + ".sha256");
  const Bytes* target = FileAt(files, "backups/" + copy + ".target");
  return digest && target && EndsWithLineEnd(*digest) && EndsWithLineEnd(*target);
}

Files ReadTree(const std::string& root) {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      files[entry.path().string()] = testing::ReadFileBytesForTest(entry.path().string());
    }
  }
  return files;
}

struct Scenario {
  const char* name;
  const char* target;   // relative to the root
  int earlier_commits;  // that end normally before the one that loses power
  // The commit that loses power is refused by its second look for running
  // programs, with its backup set and its temporary file written: what the
  // power can meet then is the refusal's clean-up.
  bool refused = false;
};

void PrintTo(const Scenario& scenario, std::ostream* os) { *os << scenario.name; }

// What the trials of one scenario found, and how much they looked at.
struct Tally {
  int trials = 0;
  int restores = 0;
  std::vector<std::string> findings;
};

class PowerLossTest : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    if (!testing::MakeSimulatedFs()) {
      GTEST_SKIP() << "the Windows disk calls Win32 directly; the simulation runs under the "
                      "POSIX disk's table of system calls";
    }
  }

  std::string Target() const { return GetParam().target; }
  bool TargetIsConfig() const { return Target() == "velkor.dat"; }

  // The contents of the target at each generation: generation 0 is the
  // installation's own, each commit writes the next.
  Bytes Contents(int generation) {
    if (!TargetIsConfig()) return Bytes(768, static_cast<std::uint8_t>('0' + generation));
    template_.SetConfigField("BBSName", "Generation " + std::to_string(generation));
    return template_.Config();
  }

  CommitEnvironment EnvironmentOf(SimulatedFs& simulated, bool refused) {
    auto same = [](const std::string& path) { return path; };
    // The second look (right before the replacement) finds a program
    // started from the root meanwhile.
    auto looks = std::make_shared<int>(0);
    auto offline = [refused, looks](const std::string&) {
      if (refused && ++*looks == 2) {
        throw ToolError("An executable from this root is running; stop it before writing.");
      }
    };
    // Transaction ids that count the commits: equal outcomes of two trials
    // then hold equal names.
    auto guids = [this]() -> std::optional<platform::Guid> {
      platform::Guid guid;
      guid.data1 = static_cast<std::uint32_t>(++commits_);
      return guid;
    };
    return CommitEnvironment{&simulated.Disk(), same, same, offline, guids};
  }

  // Commits generation `generation` over the one before (refused as the
  // scenario says when `refused`); true when the commit returned. Notes the
  // bytes its backup copy must hold.
  bool CommitGeneration(SimulatedFs& simulated, int generation, bool refused = false) {
    std::string backup_path;
    last_copy_.clear();
    const Bytes inspected = Contents(generation - 1);
    bool returned = true;
    try {
      CommitDat(backup_path, kRoot, kRoot + "/" + Target(), inspected, Contents(generation), 0,
                EnvironmentOf(simulated, refused));
    } catch (const ToolError&) {
      returned = false;
    }
    if (!backup_path.empty()) {
      last_copy_ = platform::FileNameOf(backup_path);
      copies_[last_copy_] = inspected;
    }
    return returned;
  }

  // A fresh simulated installation with the earlier commits made.
  std::unique_ptr<SimulatedFs> Prepare() {
    commits_ = 0;
    copies_.clear();
    std::unique_ptr<SimulatedFs> simulated = testing::MakeSimulatedFs();
    simulated->AddFile(kRoot + "/velkor.dat", TargetIsConfig() ? Contents(0) : template_.Config());
    simulated->AddFile(kRoot + "/data/servers.dat",
                       TargetIsConfig() ? Bytes(768, 's') : Contents(0));
    for (int g = 1; g <= GetParam().earlier_commits; ++g) {
      if (!CommitGeneration(*simulated, g)) throw std::runtime_error("an earlier commit failed");
    }
    return simulated;
  }

  int CrashingGeneration() const { return GetParam().earlier_commits + 1; }
  bool Refused() const { return GetParam().refused; }

  // The points of the commit that is to lose power; 0 when, without a power
  // loss, it does not end as the scenario says.
  int PointsOfTheCommit() {
    std::unique_ptr<SimulatedFs> simulated = Prepare();
    simulated->LosePowerAt(std::numeric_limits<int>::max(), {});
    if (CommitGeneration(*simulated, CrashingGeneration(), Refused()) == Refused()) return 0;
    return static_cast<int>(simulated->Points().size());
  }

  // One trial: the power goes right before point `point` of the commit, or
  // after it has returned when `point` is 0.
  void RunTrial(int point, PowerLoss loss, Tally& tally) {
    ++tally.trials;
    std::unique_ptr<SimulatedFs> simulated = Prepare();
    const int generation = CrashingGeneration();
    std::string when = "after the commit returned";
    bool returned;
    if (point > 0) {
      simulated->LosePowerAt(point, loss);
      returned = CommitGeneration(*simulated, generation, Refused());
      if (simulated->PowerLost()) when = "before " + simulated->Points().back();
    } else {
      returned = CommitGeneration(*simulated, generation, Refused());
      simulated->LosePowerNow(loss);
      when = Refused() ? "after the commit was refused" : when;
    }
    simulated->Reboot();
    const std::string trial = "power lost " + when + " (" + Describe(loss) + "): ";
    auto report = [&](const std::string& what) { tally.findings.push_back(trial + what); };
    if (point == 0 && returned == Refused()) {
      report(Refused() ? "the commit applied, yet it should have been refused"
                       : "the commit failed without a power loss");
    }

    const Files files = simulated->FilesBelow(kRoot);
    CheckFiles(files, returned, point == 0, generation, report);
    CheckLaterCommit(*simulated, files, generation, report);
    if (restored_.insert(files).second) CheckRestores(files, tally, report);
  }

  // `ended`: the commit had returned or had been refused when the power went.
  template <typename Report>
  void CheckFiles(const Files& files, bool returned, bool ended, int generation, Report report) {
    const Bytes old_bytes = Contents(generation - 1);
    const Bytes new_bytes = Contents(generation);
    const Bytes* target = FileAt(files, Target());
    if (!target) {
      report("the target is gone");
    } else if (*target != old_bytes && *target != new_bytes) {
      report("the target holds neither the old nor the new bytes");
    } else if (returned && *target != new_bytes) {
      report("the commit returned, yet the target holds the old bytes");
    } else if (Refused() && *target != old_bytes) {
      report("the commit was refused, yet the target holds the new bytes");
    }
    if (target && *target == new_bytes && !IsCompleteSet(files, last_copy_)) {
      report("the new bytes are on the disk without the complete backup set " + last_copy_);
    }
    for (const auto& [relative, bytes] : files) {
      if (ended && IsTemporaryName(relative)) {
        report("the temporary file " + relative + " outlived a commit that had ended");
      }
    }
    for (const std::string& copy : BackupCopies(files)) {
      if (!IsCompleteSet(files, copy)) continue;
      const Bytes& bytes = files.at("backups/" + copy);
      if (*FileAt(files, "backups/" + copy + ".sha256") !=
          BytesOf(Sha256Hex(bytes) + "  " + copy + "\r\n")) {
        report("the digest sidecar of " + copy + " does not verify its copy");
      }
      if (*FileAt(files, "backups/" + copy + ".target") != BytesOf(Target() + "\r\n")) {
        report("the target sidecar of " + copy + " does not name the target");
      }
      auto inspected = copies_.find(copy);
      if (inspected == copies_.end() || inspected->second != bytes) {
        report("the copy " + copy + " does not hold the bytes its commit inspected");
      }
    }
  }

  // After the crash the next commit must go through as on any other day.
  template <typename Report>
  void CheckLaterCommit(SimulatedFs& simulated, const Files& files, int generation, Report report) {
    const Bytes* target = FileAt(files, Target());
    if (!target) return;
    const Bytes later = Contents(generation + 1);
    std::string backup_path;
    try {
      CommitDat(backup_path, kRoot, kRoot + "/" + Target(), *target, later, 0,
                EnvironmentOf(simulated, false));
    } catch (const ToolError& e) {
      report(std::string("a later commit failed: ") + e.what());
      return;
    }
    const Files after = simulated.FilesBelow(kRoot);
    if (*FileAt(after, Target()) != later ||
        !IsCompleteSet(after, platform::FileNameOf(backup_path))) {
      report("a later commit left the wrong files");
    }
  }

  // The real restore command on these files, in a real installation, for
  // every backup copy among them.
  template <typename Report>
  void CheckRestores(const Files& files, Tally& tally, Report report) {
    for (const std::string& copy : BackupCopies(files)) {
      ++tally.restores;
      testing::Installation install;
      for (const auto& [relative, bytes] : files) install.WriteFile(relative, bytes);
      const std::string root = ResolveRoot(install.Root());
      const Files before = ReadTree(root);
      const testing::CommandResult result = testing::RunInProcess(
          {"restore", root, platform::JoinPath(platform::JoinPath(root, "backups"), copy),
           "--apply"});
      const Bytes& bytes = files.at("backups/" + copy);
      const bool restored = result.status == 0 && install.ReadFile(Target()) == bytes;
      if (IsCompleteSet(files, copy)) {
        if (!restored) report("restore of the complete set " + copy + " failed: " + result.err);
      } else if (!restored && (result.status != 2 || ReadTree(root) != before)) {
        report("restore of the incomplete set " + copy + " was neither refused nor right");
      }
    }
  }

  testing::Installation template_;
  int commits_ = 0;
  std::map<std::string, Bytes> copies_;  // copy name -> the bytes its commit inspected
  std::string last_copy_;                // of the latest commit, when it got as far as naming one
  std::set<Files> restored_;             // outcomes whose restores have run
};

// The trials are only as good as the simulation's idea of durability: a
// protected new file (create, fchmod, write, fsync of the file, fsync of its
// directory) that loses power before one of its points keeps what a disk
// would.
struct DurabilityCase {
  int point;  // 0: the power goes after the call has returned
  PowerLoss loss;
  std::optional<Bytes> kept;  // the file after the reboot, nullopt when absent
};

TEST(SimulatedFs, KeepsFileContentsOnlyOnceFlushedAndNamesOnlyOnceTheirDirectoryIs) {
  if (!testing::MakeSimulatedFs()) GTEST_SKIP() << "no table of system calls on Windows";
  const Bytes data = BytesOf("0123456789");
  const std::vector<DurabilityCase> cases = {
      {4, {DataAtLoss::kDropped, NamesAtLoss::kKept}, Bytes{}},
      {4, {DataAtLoss::kHalfKept, NamesAtLoss::kKept}, BytesOf("01234")},
      {4, {DataAtLoss::kKept, NamesAtLoss::kKept}, data},
      {4, {DataAtLoss::kKept, NamesAtLoss::kDropped}, std::nullopt},
      {5, {DataAtLoss::kDropped, NamesAtLoss::kDropped}, std::nullopt},
      {5, {DataAtLoss::kDropped, NamesAtLoss::kKept}, data},
      {0, {DataAtLoss::kDropped, NamesAtLoss::kDropped}, data},
  };
  for (const DurabilityCase& c : cases) {
    std::unique_ptr<SimulatedFs> simulated = testing::MakeSimulatedFs();
    simulated->AddDirectory("/d");
    if (c.point > 0) simulated->LosePowerAt(c.point, c.loss);
    try {
      simulated->Disk().WriteProtectedNewFile("/d/f", data);
    } catch (const ToolError&) {
    }
    simulated->LosePowerNow(c.loss);
    simulated->Reboot();
    const Files files = simulated->FilesBelow("/d");
    const Bytes* kept = FileAt(files, "f");
    SCOPED_TRACE("power lost at point " + std::to_string(c.point) + ", " + Describe(c.loss));
    ASSERT_EQ(kept != nullptr, c.kept.has_value());
    if (kept) {
      EXPECT_EQ(*kept, *c.kept);
    }
  }
}

TEST_P(PowerLossTest, EveryOutcomeKeepsTheTargetWholeAndTheBackupsRestorable) {
  const int points = PointsOfTheCommit();
  ASSERT_GT(points, 0) << "the commit does not go through without a power loss";

  Tally tally;
  for (const PowerLoss& loss : EveryLoss()) {
    for (int point = 0; point <= points; ++point) RunTrial(point, loss, tally);
  }

  RecordProperty("points", points);
  RecordProperty("trials", tally.trials);
  RecordProperty("outcomes", static_cast<int>(restored_.size()));
  RecordProperty("restores", tally.restores);
  std::string listed;
  for (std::size_t i = 0; i < tally.findings.size() && i < 12; ++i) {
    listed += "\n  " + tally.findings[i];
  }
  EXPECT_TRUE(tally.findings.empty())
      << tally.findings.size() << " findings in " << tally.trials << " trials:" << listed;
}

INSTANTIATE_TEST_SUITE_P(
    Commits, PowerLossTest,
    ::testing::Values(Scenario{"FirstCommitOnVelkorDat", "velkor.dat", 0},
                      Scenario{"ThirdCommitOnVelkorDat", "velkor.dat", 2},
                      Scenario{"FirstCommitInTheDataDirectory", "data/servers.dat", 0},
                      Scenario{"RefusedAfterItsTemporaryFile", "velkor.dat", 1, true},
                      Scenario{"RefusedInTheDataDirectory", "data/servers.dat", 0, true}),
    [](const ::testing::TestParamInfo<Scenario>& param_info) {
      return std::string(param_info.param.name);
    });

}  // namespace
}  // namespace corvane
