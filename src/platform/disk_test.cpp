/*
 * Exercises the Disk that SystemDisk() returns against real files in a temporary directory, so the
 * same expectations run on whichever platform source the build took. Each DiskTest case starts
 * with its paths absent and creates what it needs. Handles matter by their lifetime: locks and
 * guards are held by a unique_ptr, and leaving its scope is what releases them. The final test
 * needs no disk, as it compares path text alone.
 */
#include "platform/disk.h"

#include <gtest/gtest.h>

#include <functional>
#include <span>

#include "platform/path_text.h"
#include "platform/tool_error.h"
#include "support/fault_disk.h"
#include "support/temp_dir.h"

namespace corvane::platform {
namespace {

class DiskTest : public ::testing::Test {
 protected:
  Disk& disk_ = SystemDisk();
  // Declared before lock_ and file_, whose initialisers call dir_.File(); members are initialised
  // in declaration order.
  testing::TempDir dir_;
  std::string lock_ = dir_.File(".corvane.lock");
  std::string file_ = dir_.File("velkor.dat");
};

TEST_F(DiskTest, TheWriterLockAdmitsOneHolderAtATime) {
  {
    std::unique_ptr<DiskHandle> first = disk_.OpenWriterLock(lock_);
    ASSERT_TRUE(first);
    // This second attempt comes from the same process, so a lock that excluded only other
    // processes would not pass.
    EXPECT_FALSE(disk_.OpenWriterLock(lock_));
  }
  // The file stays behind, empty, and no longer blocks once released.
  EXPECT_TRUE(disk_.OpenWriterLock(lock_));
  // Locking byte 0 of an empty file writes nothing, so the length stays 0. The handle from the
  // line above was a temporary and is already closed, so its share mode cannot block this read on
  // Windows.
  EXPECT_EQ(testing::ReadFileBytesForTest(lock_), Bytes{});
}

// The POSIX lock is a record lock on the range that wine locks on the host
// for a Windows writer: each keeps the other out. (A process's own F_SETLK
// lock and an open-file-description lock conflict like any two holders.)
TEST_F(DiskTest, TheWriterLockAndAHostRecordLockOnItsRangeExcludeEachOther) {
  if (!testing::HostRecordLock::Supported()) {
    GTEST_SKIP() << "the Windows build's lock reaches the host only through wine";
  }
  {
    std::unique_ptr<DiskHandle> lock = disk_.OpenWriterLock(lock_);
    ASSERT_TRUE(lock);
    EXPECT_FALSE(testing::HostRecordLock(lock_).Taken());
  }
  {
    const testing::HostRecordLock held(lock_);
    ASSERT_TRUE(held.Taken());
    EXPECT_FALSE(disk_.OpenWriterLock(lock_));
  }
  EXPECT_TRUE(disk_.OpenWriterLock(lock_));
}

TEST_F(DiskTest, TheGuardPinsTheIdentityOfTheFileItOpened) {
  testing::WriteFileText(file_, "old");
  std::unique_ptr<DiskHandle> guard = disk_.OpenGuard(file_);
  ASSERT_TRUE(guard);
  const std::optional<OpenFileFacts> before = disk_.QueryOpenFile(*guard);
  ASSERT_TRUE(before);
  EXPECT_FALSE(before->reparse_point);

  // The file can still be read and replaced while the guard holds it.
  EXPECT_EQ(disk_.ReadWholeFile(file_, std::nullopt), BytesOf("old"));
  testing::WriteFileText(dir_.File("new.dat"), "new");
  ASSERT_EQ(disk_.ReplaceTarget(file_, dir_.File("new.dat")), MoveOutcome::kMovedDurable);
  EXPECT_EQ(testing::ReadFileTextForTest(file_), "new");

  // The guard keeps naming the old file; a fresh open names the new one.
  EXPECT_EQ(disk_.QueryOpenFile(*guard)->identity, before->identity);
  std::unique_ptr<DiskHandle> fresh = disk_.OpenGuard(file_);
  ASSERT_TRUE(fresh);
  // The guard must still be open here: while it holds the old file, the system cannot give that
  // file's identity to another one.
  EXPECT_NE(disk_.QueryOpenFile(*fresh)->identity, before->identity);
  EXPECT_FALSE(disk_.PathExists(dir_.File("new.dat")));
}

TEST_F(DiskTest, TheGuardNeedsAnExistingFile) { EXPECT_FALSE(disk_.OpenGuard(file_)); }

TEST_F(DiskTest, AMissingPathCountsAsAReparsePoint) {
  EXPECT_TRUE(disk_.HasReparseAttribute(file_));
  testing::WriteFileText(file_, "x");
  EXPECT_FALSE(disk_.HasReparseAttribute(file_));
  // A directory answers false to this path query, although on POSIX OpenFileFacts::reparse_point
  // counts an open directory as true.
  EXPECT_FALSE(disk_.HasReparseAttribute(dir_.File("")));
}

TEST_F(DiskTest, DirectoriesAreMadeOneLevelAtATime) {
  const std::string backups = dir_.File("backups");
  EXPECT_FALSE(disk_.IsExistingDirectory(backups));
  // Must run before backups is made: the call fails because the parent is missing.
  EXPECT_FALSE(disk_.MakeDirectory(JoinPath(backups, "set")));
  ASSERT_TRUE(disk_.MakeDirectory(backups));
  EXPECT_TRUE(disk_.IsExistingDirectory(backups));
  // False also means that the directory already exists, so a caller has to ask IsExistingDirectory
  // to tell the cases apart.
  EXPECT_FALSE(disk_.MakeDirectory(backups));
  testing::WriteFileText(file_, "x");
  EXPECT_FALSE(disk_.IsExistingDirectory(file_));
}

TEST_F(DiskTest, RemoveFileDeletesWhatExists) {
  testing::WriteFileText(file_, "x");
  EXPECT_TRUE(disk_.PathExists(file_));
  EXPECT_TRUE(disk_.RemoveFile(file_));
  EXPECT_FALSE(disk_.PathExists(file_));
  EXPECT_FALSE(disk_.RemoveFile(file_));
}

TEST_F(DiskTest, AReadLimitRefusesALargerFileOnly) {
  testing::WriteFileBytes(file_, Bytes(10, 1));
  // The bound is inclusive: 10 bytes pass a limit of 10, and a limit of 9 refuses them.
  EXPECT_EQ(disk_.ReadWholeFile(file_, ReadLimit{10, "too large"}), Bytes(10, 1));
  try {
    disk_.ReadWholeFile(file_, ReadLimit{9, "too large"});
    ADD_FAILURE() << "read above the limit";
  } catch (const ToolError& e) {
    EXPECT_STREQ(e.what(), "too large");
  }
}

// The commit's rereads of the target: the same bytes, bound and failures as
// the whole read, through a small buffer.
TEST_F(DiskTest, APieceByPieceReadYieldsWhatTheWholeReadDoes) {
  // 200000 bytes make three full pieces of 65536 and a last one of 3392, so both the loop and its
  // short tail run.
  Bytes content(200000);
  // 65536 is not a multiple of 253, so the second piece starts with 9 instead of 0 and a repeated
  // or swapped piece would show.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i % 253);
  testing::WriteFileBytes(file_, content);
  auto pieces_of = [this](std::optional<ReadLimit> limit) {
    Bytes received;
    disk_.ReadWholeFileInPieces(file_, limit, [&](std::span<const std::uint8_t> piece) {
      EXPECT_LE(piece.size(), 65536u);
      // Copied at once, since the span is valid only during the call.
      received.insert(received.end(), piece.begin(), piece.end());
    });
    return received;
  };
  EXPECT_EQ(pieces_of(std::nullopt), content);
  EXPECT_EQ(pieces_of(ReadLimit{200000, "too large"}), content);
  EXPECT_EQ(disk_.ReadWholeFile(file_, std::nullopt), content);

  auto message_of = [](const std::function<void()>& read) -> std::string {
    try {
      read();
    } catch (const ToolError& e) {
      return e.what();
    }
    return "no refusal";
  };
  EXPECT_EQ(message_of([&] { pieces_of(ReadLimit{199999, "too large"}); }), "too large");
  const std::string missing = dir_.File("missing.dat");
  const std::string whole_refusal = message_of([&] { disk_.ReadWholeFile(missing, std::nullopt); });
  // Without this check, two reads that both succeeded would compare equal below. The message
  // itself differs by platform, so it is not spelled out.
  EXPECT_NE(whole_refusal, "no refusal");
  EXPECT_EQ(message_of([&] {
              disk_.ReadWholeFileInPieces(missing, std::nullopt,
                                          [](std::span<const std::uint8_t>) {});
            }),
            whole_refusal);
}

TEST(PathPrefix, ComparesAsThePlatformsFileNamesCompare) {
  // Joining an empty name leaves the delimiter at the end, which keeps the sibling bbs2 from
  // matching as text.
  const std::string root = JoinPath(JoinPath("top", "bbs"), "");
  EXPECT_TRUE(PathHasDirectoryPrefix(JoinPath(JoinPath("top", "bbs"), "velkor.dat"), root));
  EXPECT_FALSE(PathHasDirectoryPrefix(JoinPath(JoinPath("top", "bbs2"), "velkor.dat"), root));
  // The directory itself is one delimiter shorter than the prefix, so it does not count as lying
  // below it.
  EXPECT_FALSE(PathHasDirectoryPrefix(JoinPath("top", "bbs"), root));
  // Letter case: one directory on Windows, two on POSIX.
  const bool case_blind = IsPathDelimiter('\\');
  // The backslash is a delimiter on Windows only, so it tells which answer to expect.
  EXPECT_EQ(PathHasDirectoryPrefix(JoinPath(JoinPath("top", "BBS"), "velkor.dat"), root),
            case_blind);
}

}  // namespace
}  // namespace corvane::platform
