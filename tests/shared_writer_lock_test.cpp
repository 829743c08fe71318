// One writer lock for both builds. The Windows build locks the first byte of
// ROOT\.corvane.lock (LockFileEx) besides its share mode 0; wine carries that
// lock to the host as a record lock, which the POSIX port takes on the same
// byte. So a Windows writer under wine and a POSIX writer exclude each other,
// and corvane-backups prune of either build takes part. The holder of each
// side is the lock holder helper of that build, which takes the lock through
// the commit's own TakeWriterLock. POSIX build only: it starts the Windows
// build under wine.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/background_program.h"
#include "support/command.h"
#include "support/installation.h"
#include "support/installation_checks.h"
#include "support/wine_start.h"

namespace corvane {
namespace {

using testing::BackgroundProgram;
using testing::CommandResult;
using testing::RunChild;
using testing::WindowsBuildProgram;
using testing::WinePath;
using testing::WineRunner;

constexpr const char* kLockRefusal =
    "Another writer holds the root lock or the lock is unavailable.";

class SharedWriterLock : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string unavailable = testing::WindowsBuildUnavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
  }

  // The writes a holder of the lock refuses: a commit and a prune, each of
  // the build given, on an installation with one backup set to prune.
  struct Writers {
    CommandResult commit;
    CommandResult prune;
  };
  Writers RunPosixWriters() const {
    return {RunChild("corvane", {"set", install_.Root(), "BBSName", "Posix", "--apply"}),
            RunChild("corvane-backups", {install_.Root(), "prune", "1", "--apply"})};
  }
  Writers RunWindowsWriters() const {
    const std::string root = WinePath(install_.Root());
    return {RunChild(WineRunner(),
                     {WindowsBuildProgram("corvane"), "set", root, "BBSName", "Wine", "--apply"}),
            RunChild(WineRunner(),
                     {WindowsBuildProgram("corvane-backups"), root, "prune", "1", "--apply"})};
  }

  // Both refused with the lock's message, and not a byte changed.
  void ExpectLockedOut(const std::function<Writers()>& run) {
    const testing::Tree before = testing::SnapshotTree(install_.Root());
    const Writers writers = run();
    EXPECT_EQ(writers.commit.status, 2);
    EXPECT_EQ(writers.commit.out, "");
    EXPECT_EQ(writers.commit.err, std::string("corvane: ") + kLockRefusal + "\r\n");
    EXPECT_EQ(writers.prune.status, 2);
    EXPECT_EQ(writers.prune.out, "");
    EXPECT_EQ(writers.prune.err, std::string("corvane-backups: ") + kLockRefusal + "\r\n");
    testing::ExpectSameTree(before, testing::SnapshotTree(install_.Root()));
  }

  // Once the holder is gone, both go through: the commit adds a second set
  // of velkor.dat, and the prune removes the older one.
  void ExpectAdmitted(const Writers& writers) {
    EXPECT_EQ(writers.commit.status, 0) << writers.commit.err;
    EXPECT_TRUE(writers.commit.out.starts_with("Action=Applied\r\n")) << writers.commit.out;
    EXPECT_EQ(writers.prune.status, 0) << writers.prune.err;
    EXPECT_TRUE(writers.prune.out.starts_with("Action=Applied\r\n")) << writers.prune.out;
  }

  // A backup set for the prune to remove.
  void WriteOneBackupSet() {
    const CommandResult first =
        RunChild("corvane", {"set", install_.Root(), "SysopName", "First", "--apply"});
    ASSERT_EQ(first.status, 0) << first.err;
  }

  testing::Installation install_;
};

TEST_F(SharedWriterLock, AWindowsWriterUnderWineLocksOutPosixWriters) {
  WriteOneBackupSet();
  {
    BackgroundProgram holder(
        WineRunner(), {WindowsBuildProgram("corvane_test_lock_holder"), WinePath(install_.Root())});
    ASSERT_EQ(holder.ReadLine(), "locked");
    ExpectLockedOut([&] { return RunPosixWriters(); });
    EXPECT_EQ(holder.Stop(), 0);
  }
  ExpectAdmitted(RunPosixWriters());
}

TEST_F(SharedWriterLock, APosixWriterLocksOutWindowsWritersUnderWine) {
  WriteOneBackupSet();
  {
    BackgroundProgram holder("corvane_test_lock_holder", {install_.Root()});
    ASSERT_EQ(holder.ReadLine(), "locked");
    ExpectLockedOut([&] { return RunWindowsWriters(); });
    EXPECT_EQ(holder.Stop(), 0);
  }
  ExpectAdmitted(RunWindowsWriters());
}

TEST_F(SharedWriterLock, EachBuildsHolderRefusesTheOthersHolder) {
  BackgroundProgram posix("corvane_test_lock_holder", {install_.Root()});
  ASSERT_EQ(posix.ReadLine(), "locked");
  BackgroundProgram windows(
      WineRunner(), {WindowsBuildProgram("corvane_test_lock_holder"), WinePath(install_.Root())});
  EXPECT_EQ(windows.ReadLine(), "refused");
  EXPECT_EQ(windows.Stop(), 1);
  EXPECT_EQ(posix.Stop(), 0);
}

}  // namespace
}  // namespace corvane
