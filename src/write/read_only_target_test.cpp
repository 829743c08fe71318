// A DAT file that the sysop marked read-only is never replaced. The Windows
// build meets the read-only attribute in its replacement; the POSIX port
// takes a file without a single write permission bit for the same mark and
// refuses at the same step, root included (rename alone would ignore the
// mode). Both builds run these tests; std::filesystem sets the read-only
// attribute on Windows when every write bit is taken away.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "hash/sha256.h"
#include "platform/path_text.h"
#include "support/command.h"
#include "support/installation.h"
#include "support/installation_checks.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::CommandResult;
using testing::Installation;
using testing::RunInProcess;
using testing::Tree;

constexpr const char* kReplacementFailed = "Atomic DAT replacement failed. Backup retained.";
constexpr fs::perms kWriteBits =
    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

class ReadOnlyTargetTest : public ::testing::Test {
 protected:
  std::string Target() const { return install_.PathOf("velkor.dat"); }
  fs::perms Mode() const { return fs::status(Target()).permissions(); }
  void TakeWriteBits() { fs::permissions(Target(), kWriteBits, fs::perm_options::remove); }
  void GiveWriteBitsBack(fs::perms mode) { fs::permissions(Target(), mode); }

  // Runs `args` against the read-only target: refused at the replacement
  // with its message, the target's bytes and mode as they were, no
  // temporary file, and exactly one new backup set, complete, of the bytes
  // the command inspected. Returns that set's copy path.
  std::string ExpectRefusedAtReplacement(const Arguments& args) {
    const Bytes bytes = install_.ReadFile("velkor.dat");
    const fs::perms mode = Mode();
    const Tree before = testing::SnapshotTree(install_.Root());
    const CommandResult result = RunInProcess(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, testing::ErrorLine(kReplacementFailed));
    EXPECT_EQ(install_.ReadFile("velkor.dat"), bytes);
    EXPECT_EQ(Mode(), mode);

    std::string copy;
    Tree expected = before;
    for (const auto& [path, file] : testing::SnapshotTree(install_.Root())) {
      if (before.contains(path)) continue;
      if (path.starts_with("backups/corvane-velkor-") && path.ends_with(".dat")) copy = path;
    }
    EXPECT_FALSE(copy.empty()) << "no backup set was kept";
    const std::string name = fs::path(copy).filename().string();
    expected[copy] = bytes;
    expected[copy + ".sha256"] = BytesOf(Sha256Hex(bytes) + "  " + name + "\r\n");
    expected[copy + ".target"] = BytesOf("velkor.dat\r\n");
    expected[".corvane.lock"] = Bytes{};
    testing::ExpectSameTree(expected, testing::SnapshotTree(install_.Root()));
    return install_.PathOf(copy);
  }

  // With the mode given back, the change goes through, and the set the
  // refused run kept puts its bytes back.
  void ExpectRestorableOnceWritable(const std::string& kept, const Bytes& kept_bytes,
                                    fs::perms mode, const Arguments& change) {
    GiveWriteBitsBack(mode);
    const CommandResult applied = RunInProcess(change);
    ASSERT_EQ(applied.status, 0) << applied.err;
    ASSERT_NE(install_.ReadFile("velkor.dat"), kept_bytes);
    const CommandResult restored = RunInProcess({"restore", install_.Root(), kept, "--apply"});
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_TRUE(restored.out.starts_with("Action=Applied\r\n")) << restored.out;
    EXPECT_EQ(install_.ReadFile("velkor.dat"), kept_bytes);
    EXPECT_EQ(Mode(), mode);
  }

  Installation install_;
};

TEST_F(ReadOnlyTargetTest, SetIsRefusedAtTheReplacementAndItsSetRestoresOnceWritable) {
  const Bytes original = install_.ReadFile("velkor.dat");
  const fs::perms mode = Mode();
  TakeWriteBits();
  const Arguments set = {"set", install_.Root(), "BBSName", "Read Only", "--apply"};
  const std::string kept = ExpectRefusedAtReplacement(set);
  EXPECT_EQ(testing::ReadFileBytesForTest(kept), original);
  ExpectRestorableOnceWritable(kept, original, mode, set);
}

TEST_F(ReadOnlyTargetTest, RestoreFollowsTheSameRule) {
  const Bytes original = install_.ReadFile("velkor.dat");
  const fs::perms mode = Mode();
  const std::string first =
      testing::ExpectApplied(install_, {"set", install_.Root(), "BBSName", "First", "--apply"},
                             {"set", "velkor.dat", original, install_.ConfigWithName("First"), {}});
  const Bytes changed = install_.ReadFile("velkor.dat");
  TakeWriteBits();
  const std::string kept =
      ExpectRefusedAtReplacement({"restore", install_.Root(), first, "--apply"});
  EXPECT_EQ(testing::ReadFileBytesForTest(kept), changed);
  ExpectRestorableOnceWritable(kept, changed, mode,
                               {"set", install_.Root(), "BBSName", "Second", "--apply"});
}

TEST_F(ReadOnlyTargetTest, AnyWriteBitLeftKeepsTheTargetWritable) {
  // Only a file without any write bit is read-only: one left for the group
  // (and the owner without one) is the owner's business, as before.
  if (platform::IsPathDelimiter('\\')) GTEST_SKIP() << "permission bits are the POSIX port's";
  fs::permissions(Target(), fs::perms::owner_read | fs::perms::group_read | fs::perms::group_write);
  const Bytes original = install_.ReadFile("velkor.dat");
  testing::ExpectApplied(install_, {"set", install_.Root(), "BBSName", "Group", "--apply"},
                         {"set", "velkor.dat", original, install_.ConfigWithName("Group"), {}});
  EXPECT_EQ(Mode(), fs::perms::owner_read | fs::perms::group_read | fs::perms::group_write);
}

}  // namespace
}  // namespace corvane
