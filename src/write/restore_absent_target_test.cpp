// A proven backup set puts its target back when the target does not exist
// at all: the one case where restore used to leave the operator without a
// way back, after a replacement that failed and took the file with it.

#include <gtest/gtest.h>

#include <filesystem>

#include "backups/backups_tool.h"
#include "hash/sha256.h"
#include "install/root.h"
#include "platform/disk.h"
#include "platform/path_text.h"
#include "platform/tool_error.h"
#include "preview/preview_program.h"
#include "support/command.h"
#include "support/fault_disk.h"
#include "support/installation.h"
#include "support/installation_checks.h"
#include "support/temp_dir.h"
#include "write/commit.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Bytes in one record of servers.dat; two records make the 768 bytes of the backup copy.
constexpr std::size_t kServerRecord = 384;

// Each test starts from a complete backup set for data/servers.dat whose target is missing. The
// set is three files: the copy, its digest sidecar and its target sidecar.
class RestoreAbsentTargetTest : public ::testing::Test {
 protected:
  RestoreAbsentTargetTest() {
    // Written only to be removed below, which leaves the data directory in place without the file.
    // Its bytes differ from the copy's, so a restore cannot be mistaken for this file.
    install_.WriteFile("data/servers.dat", Bytes(2 * kServerRecord, 0x11));
    const std::string name = "corvane-servers-00000000-0000-4000-8000-0000000000CC.dat";
    copy_ = platform::JoinPath(platform::JoinPath(root_, "backups"), name);
    install_.WriteFile("backups/" + name, old_);
    // The sidecar line is the digest, two spaces, the copy's file name and CRLF. The digest is
    // taken from old_, so changing the copy alone would break the set.
    install_.WriteFile("backups/" + name + ".sha256",
                       BytesOf(Sha256Hex(old_) + "  " + name + "\r\n"));
    // The target is named relative to the root, with the platform's own separator.
    install_.WriteFile("backups/" + name + ".target",
                       BytesOf(platform::JoinPath("data", "servers.dat") + "\r\n"));
    fs::remove(install_.PathOf("data/servers.dat"));
  }

  testing::Installation install_;
  // Needs install_ to be constructed first, and the constructor body in turn builds copy_ from
  // root_, so the order of these members matters.
  std::string root_ = ResolveRoot(install_.Root());
  Bytes old_ = Bytes(2 * kServerRecord, 0);
  std::string copy_;
};

// Takes one set through the inventory, the plan, the preview, the apply and a second apply. The
// order counts: everything before the apply must leave the target missing.
TEST_F(RestoreAbsentTargetTest, AVerifiedSetIsPutBackWhereItsTargetIsGone) {
  const testing::CommandResult inventory = testing::RunEntry(
      [&](Output& out, Output& err) { return RunBackupsTool({install_.Root()}, out, err); });
  // The set verifies on its own files, while Current is false because no target exists to match
  // the copy.
  EXPECT_NE(inventory.out.find("\r\n1.Verified=true\r\n1.Current=false\r\n"), std::string::npos)
      << inventory.out;

  const testing::CommandResult plan = testing::RunInProcess({"restore", install_.Root(), copy_});
  EXPECT_EQ(plan.err, "");
  EXPECT_TRUE(plan.out.starts_with("Action=Plan\r\nOperation=restore\r\n")) << plan.out;
  const testing::CommandResult preview = testing::RunEntry([&](Output& out, Output& err) {
    return RunPreviewProgram({"restore", install_.Root(), copy_}, out, err);
  });
  EXPECT_EQ(preview.status, 0) << preview.err;
  // The apply would meet no refusal.
  EXPECT_NE(preview.out.find("\r\nTarget=" +
                             platform::JoinPath(platform::JoinPath(root_, "data"), "servers.dat") +
                             "\r\n"),
            std::string::npos)
      << preview.out;
  EXPECT_EQ(preview.out.find("\r\nRefusal="), std::string::npos) << preview.out;
  // Neither the plan nor the preview may have created the file.
  EXPECT_FALSE(fs::exists(install_.PathOf("data/servers.dat")));

  const testing::CommandResult apply =
      testing::RunInProcess({"restore", install_.Root(), copy_, "--apply"});
  EXPECT_EQ(apply.err, "");
  // Nothing was there to back up.
  EXPECT_EQ(apply.out, testing::Lines({"Action=Applied", "Operation=restore",
                                       "Backup=", "ConfigSHA256=" + Sha256Hex(old_)}));
  EXPECT_EQ(install_.ReadFile("data/servers.dat"), old_);
  // No file ending in .new may remain directly under the root; the iterator does not descend into
  // subdirectories.
  for (const auto& entry : fs::directory_iterator(root_)) {
    EXPECT_FALSE(entry.path().filename().string().ends_with(".new")) << entry.path();
  }
  // The target now exists with the copy's bytes, so the same command finds nothing to change.
  EXPECT_EQ(testing::RunInProcess({"restore", install_.Root(), copy_, "--apply"}).out,
            "Action=Unchanged\r\n");
}

// A file that appears at the target while the commit runs is never
// replaced: the commit refuses, and the file keeps its bytes.
TEST_F(RestoreAbsentTargetTest, AFileThatAppearsMeanwhileIsNeverReplaced) {
  const std::string target = install_.PathOf("data/servers.dat");
  const Bytes other(kServerRecord, 0x33);
  // The second look at a path is the writer lock's, for a transaction record.
  for (const auto& [occurrence, message] :
       {std::pair{3, "DAT changed after inspection; write refused."},
        std::pair{4, "DAT changed before commit; write refused."}}) {
    SCOPED_TRACE(message);
    fs::remove(target);
    testing::FaultDisk disk;
    disk.Before(testing::DiskCall::kPathExists, occurrence,
                [&] { testing::WriteFileBytes(target, other); });
    try {
      CommitAbsentDat(root_, target, old_, 0, testing::EnvironmentWith(disk));
      ADD_FAILURE() << "the commit replaced a file that appeared";
    } catch (const ToolError& e) {
      EXPECT_EQ(e.Message(), message);
    }
    EXPECT_EQ(testing::ReadFileBytesForTest(target), other);
  }
  // The move itself never replaces a file either.
  testing::TempDir scratch;
  testing::WriteFileText(scratch.File("from"), "new");
  testing::WriteFileText(scratch.File("to"), "there");
  platform::Disk& disk = platform::SystemDisk();
  EXPECT_EQ(disk.PlaceAbsentTarget(scratch.File("to"), scratch.File("from")),
            platform::MoveOutcome::kNothingMoved);
  EXPECT_EQ(testing::ReadFileTextForTest(scratch.File("to")), "there");
  EXPECT_TRUE(fs::exists(scratch.File("from")));
  EXPECT_EQ(disk.PlaceAbsentTarget(scratch.File("elsewhere"), scratch.File("from")),
            platform::MoveOutcome::kMovedDurable);
  EXPECT_EQ(testing::ReadFileTextForTest(scratch.File("elsewhere")), "new");
}

}  // namespace
}  // namespace corvane
