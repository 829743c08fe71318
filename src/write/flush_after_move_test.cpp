// A flush of a directory that fails right after the move that put the new
// file in place, through the POSIX disk's system calls on a simulated file
// system: the file has moved and cannot be moved back unseen, so the refusal
// must say that it moved (and where the old bytes are kept), and the files
// must be exactly what the refusal says. A transaction puts the file back.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>

#include "hash/sha256.h"
#include "platform/path_text.h"
#include "platform/tool_error.h"
#include "support/simulated_fs.h"
#include "write/commit.h"
#include "write/file_transaction.h"
#include "write/target_rules.h"

namespace corvane {
namespace {

using testing::SimulatedFs;
using Files = std::map<std::string, Bytes>;

const std::string kRoot = "/sim/bbs";
const Bytes kOldConfig(64, 'c');
const Bytes kNewConfig(64, 'C');
const Bytes kOldServers(48, 's');
const Bytes kNewServers(48, 'S');

enum class Commit {
  kConfig,     // CommitDat of velkor.dat, in the root
  kServers,    // CommitDat of data/servers.dat, below the root
  kPlacement,  // CommitAbsentDat of data/servers.dat, absent before
  kBoth,       // CommitFiles of velkor.dat, then data/servers.dat
};

struct FlushFault {
  const char* name;
  Commit commit;
  const char* moved;        // the file whose move is followed by the failing flush
  int flush;                // the failing one of the flushes after that move, from 1
  const char* message;      // the refusal, without the backup copy's path
  const char* after_copy;   // nullptr: no copy named; else the text after its path
  Files kept;               // the target files afterwards
  std::size_t backup_sets;  // each of copy, ".sha256" and ".target"
};

void PrintTo(const FlushFault& fault, std::ostream* os) { *os << fault.name; }

class FlushAfterMoveTest : public ::testing::TestWithParam<FlushFault> {
 protected:
  void SetUp() override {
    simulated_ = testing::MakeSimulatedFs();
    if (!simulated_) {
      GTEST_SKIP() << "the Windows disk calls Win32 directly; the simulation runs under the "
                      "POSIX disk's table of system calls";
    }
    simulated_->AddFile(kRoot + "/velkor.dat", kOldConfig);
    simulated_->AddDirectory(kRoot + "/data");
    if (GetParam().commit != Commit::kPlacement) {
      simulated_->AddFile(kRoot + "/data/servers.dat", kOldServers);
    }
  }

  CommitEnvironment Environment() {
    auto same = [](const std::string& path) { return path; };
    auto guids = [this]() -> std::optional<platform::Guid> {
      platform::Guid guid;
      guid.data1 = static_cast<std::uint32_t>(++guids_);
      return guid;
    };
    return CommitEnvironment{&simulated_->Disk(), same, same, [](const std::string&) {}, guids};
  }

  // Runs the commit of the case; its refusal, or "" when it went through.
  std::string RunCommit() {
    const std::string config = kRoot + "/velkor.dat";
    const std::string servers = kRoot + "/data/servers.dat";
    try {
      std::string backup_path;
      switch (GetParam().commit) {
        case Commit::kConfig:
          CommitDat(backup_path, kRoot, config, kOldConfig, kNewConfig, 0, Environment());
          break;
        case Commit::kServers:
          CommitDat(backup_path, kRoot, servers, kOldServers, kNewServers, 0, Environment());
          break;
        case Commit::kPlacement:
          CommitAbsentDat(kRoot, servers, kNewServers, 0, Environment());
          break;
        case Commit::kBoth:
          CommitFiles(kRoot,
                      {{config, kOldConfig, kNewConfig, 0}, {servers, kOldServers, kNewServers, 0}},
                      Environment());
          break;
      }
    } catch (const ToolError& error) {
      return error.what();
    }
    return "";
  }

  // The point of the failing flush: the case's commit is run once on a copy
  // of the same start without a fault, and its points are counted.
  int PointOfTheFlush() {
    std::unique_ptr<SimulatedFs> start = std::move(simulated_);
    SetUp();
    simulated_->FailPointAt(std::numeric_limits<int>::max());
    EXPECT_EQ(RunCommit(), "");
    const std::vector<std::string> points = simulated_->Points();
    simulated_ = std::move(start);
    guids_ = 0;
    const std::string move = std::string(" ") + kRoot + "/" + GetParam().moved;
    int flushes = 0;
    bool moved = false;
    for (std::size_t i = 0; i < points.size(); ++i) {
      moved = moved || (points[i].starts_with("rename ") && points[i].ends_with(move));
      if (moved && points[i].starts_with("fsync ") && ++flushes == GetParam().flush) {
        return static_cast<int>(i) + 1;
      }
    }
    ADD_FAILURE() << "no such flush after the move of " << GetParam().moved;
    return 0;
  }

  std::unique_ptr<SimulatedFs> simulated_;
  int guids_ = 0;
};

TEST_P(FlushAfterMoveTest, TheRefusalSaysWhatTheFilesHold) {
  const FlushFault& fault = GetParam();
  const int point = PointOfTheFlush();
  simulated_->FailPointAt(point);
  const std::string refusal = RunCommit();

  const Files files = simulated_->FilesBelow(kRoot);
  Files targets;
  std::size_t copies = 0;
  std::string copy;
  for (const auto& [relative, bytes] : files) {
    EXPECT_FALSE(relative.starts_with(".corvane-")) << relative;  // neither temporary nor record
    if (relative == "velkor.dat" || relative == "data/servers.dat") targets[relative] = bytes;
    if (relative.starts_with("backups/") && relative.ends_with(".dat")) {
      ++copies;
      const bool of_moved = relative.starts_with("backups/corvane-" +
                                                 StemOf(platform::FileNameOf(fault.moved)) + "-");
      if (of_moved) copy = kRoot + "/" + relative;
      EXPECT_EQ(files.at(relative + ".sha256"),
                BytesOf(Sha256Hex(bytes) + "  " + platform::FileNameOf(relative) + "\r\n"));
      EXPECT_TRUE(files.contains(relative + ".target")) << relative;
    }
  }
  EXPECT_EQ(refusal,
            std::string(fault.message) + (fault.after_copy ? copy + fault.after_copy : ""));
  EXPECT_EQ(targets, fault.kept);
  EXPECT_EQ(copies, fault.backup_sets);
  EXPECT_TRUE(files.contains(".corvane.lock"));
  EXPECT_EQ(files.size(), targets.size() + 3 * copies + 1);  // nothing else
}

const char* const kNotDurable =
    "DAT replaced, but the replacement could not be made durable. Backup retained: ";

INSTANTIATE_TEST_SUITE_P(
    EachMove, FlushAfterMoveTest,
    ::testing::Values(
        FlushFault{"ReplacementInTheRoot",
                   Commit::kConfig,
                   "velkor.dat",
                   1,
                   kNotDurable,
                   ".",
                   {{"velkor.dat", kNewConfig}, {"data/servers.dat", kOldServers}},
                   1},
        FlushFault{"ReplacementBelowTheRootItsDirectory",
                   Commit::kServers,
                   "data/servers.dat",
                   1,
                   kNotDurable,
                   ".",
                   {{"velkor.dat", kOldConfig}, {"data/servers.dat", kNewServers}},
                   1},
        FlushFault{"ReplacementBelowTheRootTheRootThatLostTheName",
                   Commit::kServers,
                   "data/servers.dat",
                   2,
                   kNotDurable,
                   ".",
                   {{"velkor.dat", kOldConfig}, {"data/servers.dat", kNewServers}},
                   1},
        FlushFault{"PlacementItsDirectory",
                   Commit::kPlacement,
                   "data/servers.dat",
                   1,
                   "DAT placed, but the placement could not be made durable.",
                   nullptr,
                   {{"velkor.dat", kOldConfig}, {"data/servers.dat", kNewServers}},
                   0},
        FlushFault{"PlacementTheRootThatLostTheName",
                   Commit::kPlacement,
                   "data/servers.dat",
                   2,
                   "DAT placed, but the placement could not be made durable.",
                   nullptr,
                   {{"velkor.dat", kOldConfig}, {"data/servers.dat", kNewServers}},
                   0},
        // The transaction's second replacement: both files are put back.
        FlushFault{"TransactionPutsBothBack",
                   Commit::kBoth,
                   "data/servers.dat",
                   1,
                   "servers.dat: DAT replaced, but the replacement could not be made durable. "
                   "Backup retained: ",
                   ". Every file of the transaction holds its old bytes.",
                   {{"velkor.dat", kOldConfig}, {"data/servers.dat", kOldServers}},
                   2}),
    [](const ::testing::TestParamInfo<FlushFault>& param_info) {
      return std::string(param_info.param.name);
    });

}  // namespace
}  // namespace corvane
