/*
 * Runs whole commits in a temporary installation root and checks both the message and what is left
 * on disk. The fixture holds the target path, the inspected bytes, the new bytes and an
 * environment with a fault disk in it; a test changes these members first and then commits. The
 * fault disk numbers each kind of disk call, so a test can fail one occurrence, or act as another
 * program just before it. A parameterised suite takes the commit through its steps in order, and
 * the single tests after it cover changes by other programs, links, locks held elsewhere and the
 * two write entry points.
 */
#include "write/commit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "hash/sha256.h"
#include "install/root.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/tool_error.h"
#include "support/background_program.h"
#include "support/errors.h"
#include "support/fault_disk.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::DiskCall;
using testing::FaultDisk;

Bytes Filled(std::size_t size, std::uint8_t value) { return Bytes(size, value); }

// A directory that does not exist gives an empty list, because the iterator built with an error
// code is then the end iterator. An empty result for the backups directory therefore means either
// that it was not created or that it holds nothing.
std::vector<std::string> NamesIn(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(directory, error)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order, so the names are sorted to make the result
  // repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

// The lock file ".corvane.lock" does not match, since it has a dot where the prefix needs a
// hyphen. It may therefore stay in the root without counting as a leftover.
bool IsTemporaryName(const std::string& name) {
  return name.starts_with(".corvane-") && name.ends_with(".new");
}

using testing::ErrorOf;

// An installation root with velkor.dat (or another target) and the commit's
// environment with a fault disk in between.
class CommitTest : public ::testing::Test {
 protected:
  // The target is written with the same bytes that Commit later passes as inspected. A test that
  // moves target_ or changes old_bytes_ must write the file again, or step 13 refuses the commit.
  void SetUp() override {
    root_ = ResolveRoot(dir_.File(""));
    target_ = platform::JoinPath(root_, "velkor.dat");
    testing::WriteFileBytes(target_, old_bytes_);
  }

  // Record size 0 applies the rules of the fixed files, so the target must bear one of their
  // names, and velkor.dat must keep its length. The members are read at the call, which lets a
  // test redirect them beforehand.
  std::string Commit() {
    return CommitDat(backup_path_, root_, target_, old_bytes_, new_bytes_, 0, environment_);
  }

  // backup_path_ is set as soon as the copy's name is known, so after a refusal from step 17 on it
  // still names the partial or complete set that the test then examines.
  std::string CommitFailure() {
    return ErrorOf([&] { Commit(); });
  }

  std::string Backups() const { return platform::JoinPath(root_, "backups"); }
  std::string Lock() const { return platform::JoinPath(root_, ".corvane.lock"); }

  // Looking in the root alone is enough, because the temporary file is created there even when the
  // target lies in a subdirectory.
  std::vector<std::string> TemporaryFiles() const {
    std::vector<std::string> found;
    for (const std::string& name : NamesIn(root_)) {
      if (IsTemporaryName(name)) found.push_back(name);
    }
    return found;
  }

  // The three files of the backup set this commit named, with the bytes each
  // should hold.
  std::vector<std::pair<std::string, Bytes>> ExpectedBackupSet(const std::string& relative) const {
    // Call this after a commit that got as far as naming its copy, and while old_bytes_ still
    // holds what that commit inspected. For velkor.dat the digest sidecar is 64 hex digits, two
    // blanks, a 55-character name and CR LF, 123 bytes together.
    const std::string name = platform::FileNameOf(backup_path_);
    // The order is that in which the commit writes the files; the fault cases count complete files
    // from the front of this list.
    return {
        {backup_path_, old_bytes_},
        {backup_path_ + ".sha256", BytesOf(Sha256Hex(old_bytes_) + "  " + name + "\r\n")},
        {backup_path_ + ".target", BytesOf(relative + "\r\n")},
    };
  }

  testing::TempDir dir_;
  std::string root_;
  std::string target_;
  std::string backup_path_;
  // Old and new bytes have the same length because velkor.dat may not change size. They differ in
  // every byte, so neither can pass for the other.
  Bytes old_bytes_ = Filled(100, 'a');
  Bytes new_bytes_ = Filled(100, 'b');
  // Declared before environment_, whose initialiser uses it.
  FaultDisk disk_;
  CommitEnvironment environment_ = testing::EnvironmentWith(disk_);
};

TEST_F(CommitTest, ReplacesTheTargetAndLeavesACompleteBackupSet) {
  const std::string returned = Commit();

  EXPECT_EQ(returned, backup_path_);
  const std::string name = platform::FileNameOf(backup_path_);
  // The middle part is a GUID in its 36-character text form and the end is ".dat": 15 + 36 + 4
  // makes 55 characters.
  ASSERT_EQ(name.size(), std::string("corvane-velkor-").size() + 36 + 4) << name;
  EXPECT_TRUE(name.starts_with("corvane-velkor-")) << name;
  EXPECT_TRUE(name.ends_with(".dat")) << name;
  EXPECT_EQ(backup_path_, platform::JoinPath(Backups(), name));
  EXPECT_EQ(testing::ReadFileBytesForTest(target_), new_bytes_);
  for (const auto& [path, bytes] : ExpectedBackupSet("velkor.dat")) {
    EXPECT_EQ(testing::ReadFileBytesForTest(path), bytes) << path;
  }
  EXPECT_EQ(NamesIn(Backups()).size(), 3u);
  EXPECT_TRUE(TemporaryFiles().empty());
  EXPECT_TRUE(fs::is_regular_file(Lock()));
  EXPECT_EQ(fs::file_size(Lock()), 0u);
}

// The stem comes from the file name alone, while the sidecar records the path relative to the root
// with the platform's delimiter, data/servers.dat on POSIX. The backup set itself still goes to
// the backups directory of the root.
TEST_F(CommitTest, ATargetInASubdirectoryNamesItsRelativePathInTheTargetSidecar) {
  fs::create_directories(dir_.Path() / "data");
  target_ = platform::JoinPath(platform::JoinPath(root_, "data"), "servers.dat");
  testing::WriteFileBytes(target_, old_bytes_);

  Commit();

  EXPECT_TRUE(platform::FileNameOf(backup_path_).starts_with("corvane-servers-"));
  for (const auto& [path, bytes] : ExpectedBackupSet(platform::JoinPath("data", "servers.dat"))) {
    EXPECT_EQ(testing::ReadFileBytesForTest(path), bytes) << path;
  }
  EXPECT_EQ(testing::ReadFileBytesForTest(target_), new_bytes_);
}

// The new contents arrive in a protected temporary file, which must not pass its narrow access on
// to the target. The target keeps 0644 (0400 + 0200 + 0040 + 0004), while the backup copy, a
// protected new file as well, has 0600.
TEST_F(CommitTest, TheReplacedFileKeepsWhoMayUseIt) {
  if (!testing::PermissionBits(target_)) GTEST_SKIP() << "no permission bits here";
  fs::permissions(target_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::others_read);

  Commit();

  EXPECT_EQ(testing::PermissionBits(target_), 0644u);
  EXPECT_EQ(testing::PermissionBits(backup_path_), 0600u);
}

TEST_F(CommitTest, TwoCommitsOnOneFileLeaveTwoBackupSets) {
  const std::string first = Commit();
  const Bytes first_new = new_bytes_;
  // The second commit has to name the first one's result as its inspected bytes, or it would be
  // refused as changed. Its backup then holds 'b' bytes, the first backup keeps its 'a' bytes, and
  // the two sets make six files.
  old_bytes_ = first_new;
  new_bytes_ = Filled(100, 'c');
  const std::string second = Commit();

  EXPECT_NE(first, second);
  EXPECT_EQ(testing::ReadFileBytesForTest(first), Filled(100, 'a'));
  EXPECT_EQ(testing::ReadFileBytesForTest(second), first_new);
  EXPECT_EQ(NamesIn(Backups()).size(), 6u);
  EXPECT_EQ(testing::ReadFileBytesForTest(target_), new_bytes_);
}

TEST_F(CommitTest, AnEmptyFileCanBeReplacedAndBackedUp) {
  old_bytes_ = {};
  new_bytes_ = Filled(640, 'e');
  // event.dat stands in for velkor.dat here because the change from 0 to 640 bytes needs a target
  // that may change size.
  target_ = platform::JoinPath(root_, "event.dat");
  testing::WriteFileBytes(target_, old_bytes_);

  Commit();

  EXPECT_EQ(testing::ReadFileBytesForTest(backup_path_), Bytes{});
  EXPECT_EQ(testing::ReadFileBytesForTest(target_), new_bytes_);
}

// What a commit that fails at one step leaves behind.
enum class TargetAfter { kOld, kNew };

// One row of the failure table. The backup files are counted from the first one written: with 1
// complete and next_half_written true, the copy is whole, ".sha256" holds half its bytes and
// ".target" does not exist. lock_file is false for refusals that come before step 8.
struct FaultCase {
  const char* step;
  std::function<void(FaultDisk&, CommitEnvironment&)> arrange;
  const char* message;
  TargetAfter target;
  int complete_backup_files;  // of copy, ".sha256", ".target", in that order
  bool next_half_written;     // the next file of the set stays half written
  bool lock_file;
};

// GoogleTest finds this overload by argument-dependent lookup and names the failing step with it,
// in place of a dump of the struct's bytes.
void PrintTo(const FaultCase& fault, std::ostream* os) { *os << "a failure at " << fault.step; }

// Occurrences count from 1 over the whole commit, which tells apart steps that make the same kind
// of call. Protected writes 1 to 3 are the backup set, for example, and write 4 is the temporary
// file.
std::function<void(FaultDisk&, CommitEnvironment&)> FailDisk(DiskCall call, int occurrence) {
  return [=](FaultDisk& disk, CommitEnvironment&) { disk.Fail(call, occurrence); };
}

std::function<void(FaultDisk&, CommitEnvironment&)> FailOffline(int occurrence) {
  return [=](FaultDisk&, CommitEnvironment& environment) {
    // The real gate is copied out before the member is overwritten; otherwise the wrapper would
    // end up calling itself.
    auto real = environment.require_offline;
    // The counter is shared because a std::function may be copied and its copies must go on with
    // one count. It also lets the lambda, whose captures are const, increment it.
    auto calls = std::make_shared<int>(0);
    environment.require_offline = [=](const std::string& root) {
      // With occurrence 2 the first check still goes through the real gate, so the commit writes
      // its backup set and temporary file before it is refused.
      if (++*calls == occurrence) {
        throw ToolError("An executable from this root is running; stop it before writing.");
      }
      real(root);
    };
  };
}

// GoogleTest builds a new fixture for each parameter, so every case starts with its own root and
// with call counts at zero.
class CommitFaultTest : public CommitTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(CommitFaultTest, LeavesTheFilesTheLifecycleTableGives) {
  const FaultCase& fault = GetParam();
  fault.arrange(disk_, environment_);

  EXPECT_EQ(CommitFailure(), fault.message);

  EXPECT_EQ(testing::ReadFileBytesForTest(target_),
            fault.target == TargetAfter::kOld ? old_bytes_ : new_bytes_);
  EXPECT_TRUE(TemporaryFiles().empty());
  EXPECT_EQ(fs::exists(Lock()), fault.lock_file);
  const std::vector<std::string> backups = NamesIn(Backups());
  // Refusals before step 17 leave backup_path_ empty, so no expected names can be built from it.
  // The check ends here once it has seen that no backup file exists.
  if (fault.complete_backup_files == 0 && !fault.next_half_written) {
    EXPECT_TRUE(backups.empty());
    return;
  }
  const auto expected = ExpectedBackupSet("velkor.dat");
  int present = 0;
  for (int i = 0; i < 3; ++i) {
    const auto& [path, bytes] = expected[static_cast<std::size_t>(i)];
    if (i < fault.complete_backup_files) {
      EXPECT_EQ(testing::ReadFileBytesForTest(path), bytes) << path;
      ++present;
    } else if (i == fault.complete_backup_files && fault.next_half_written) {
      // The fault disk leaves the first half of the file it fails on, rounded down: 50 of the
      // copy's 100 bytes, 61 of the digest sidecar's 123, 6 of the target sidecar's 12.
      EXPECT_EQ(testing::ReadFileBytesForTest(path),
                Bytes(bytes.begin(), bytes.begin() + bytes.size() / 2))
          << path;
      ++present;
    } else {
      EXPECT_FALSE(fs::exists(path)) << path;
    }
  }
  // Comparing the total also catches a stray file whose name is not in the expected set.
  EXPECT_EQ(backups.size(), static_cast<std::size_t>(present));
}

// The occurrence numbers follow the order of calls inside the commit. Open-file queries are 1 for
// the lock, 2 and 3 for the guard, and 4 for the file found afresh at the path; whole reads 1, 2
// and 3 are steps 13, 24 and 27. A further call of either kind in the commit shifts the later
// numbers, and these rows must then move with it.
INSTANTIATE_TEST_SUITE_P(
    EachStep, CommitFaultTest,
    ::testing::Values(
        FaultCase{"ResolveTargetDirectory",
                  [](FaultDisk&, CommitEnvironment& environment) {
                    environment.resolve_directory = [](const std::string&) -> std::string {
                      throw ToolError("Cannot resolve the existing directory.");
                    };
                  },
                  "Cannot resolve the existing directory.", TargetAfter::kOld, 0, false, false},
        FaultCase{"TargetAttributes", FailDisk(DiskCall::kHasReparseAttribute, 1),
                  "DAT must not be a reparse point.", TargetAfter::kOld, 0, false, false},
        FaultCase{"WriterLock", FailDisk(DiskCall::kOpenWriterLock, 1),
                  "Another writer holds the root lock or the lock is unavailable.",
                  TargetAfter::kOld, 0, false, true},
        FaultCase{"WriterLockIdentity", FailDisk(DiskCall::kQueryOpenFile, 1),
                  "Writer lock must not be a reparse point.", TargetAfter::kOld, 0, false, true},
        FaultCase{"Guard", FailDisk(DiskCall::kOpenGuard, 1),
                  "Cannot acquire the DAT read/replace guard.", TargetAfter::kOld, 0, false, true},
        FaultCase{"FirstOfflineCheck", FailOffline(1),
                  "An executable from this root is running; stop it before writing.",
                  TargetAfter::kOld, 0, false, true},
        FaultCase{"GuardIdentity", FailDisk(DiskCall::kQueryOpenFile, 2),
                  "Cannot establish regular DAT identity.", TargetAfter::kOld, 0, false, true},
        FaultCase{"InspectionReread", FailDisk(DiskCall::kReadWholeFile, 1), "Stream read error",
                  TargetAfter::kOld, 0, false, true},
        FaultCase{"BackupDirectory", FailDisk(DiskCall::kMakeDirectory, 1),
                  "Cannot create backup directory.", TargetAfter::kOld, 0, false, true},
        FaultCase{"BackupDirectoryAttributes", FailDisk(DiskCall::kHasReparseAttribute, 2),
                  "Backup directory must not be a reparse point.", TargetAfter::kOld, 0, false,
                  true},
        FaultCase{"TransactionId",
                  [](FaultDisk&, CommitEnvironment& environment) {
                    // An empty result means that no GUID could be made. The backups directory
                    // exists by then but is still empty, hence no backup files and a lock file in
                    // this row.
                    environment.create_guid = [] { return std::optional<platform::Guid>(); };
                  },
                  "Cannot allocate a unique transaction ID.", TargetAfter::kOld, 0, false, true},
        FaultCase{"BackupCopy", FailDisk(DiskCall::kWriteProtectedNewFile, 1),
                  "Protected file write failed.", TargetAfter::kOld, 0, true, true},
        FaultCase{"DigestSidecar", FailDisk(DiskCall::kWriteProtectedNewFile, 2),
                  "Protected file write failed.", TargetAfter::kOld, 1, true, true},
        FaultCase{"TargetSidecar", FailDisk(DiskCall::kWriteProtectedNewFile, 3),
                  "Protected file write failed.", TargetAfter::kOld, 2, true, true},
        FaultCase{"TemporaryFile", FailDisk(DiskCall::kWriteProtectedNewFile, 4),
                  "Protected file write failed.", TargetAfter::kOld, 3, false, true},
        FaultCase{"SecondOfflineCheck", FailOffline(2),
                  "An executable from this root is running; stop it before writing.",
                  TargetAfter::kOld, 3, false, true},
        FaultCase{"IdentityRecheck", FailDisk(DiskCall::kQueryOpenFile, 3),
                  "DAT identity changed before commit.", TargetAfter::kOld, 3, false, true},
        FaultCase{"IdentityAtThePath", FailDisk(DiskCall::kQueryOpenFile, 4),
                  "DAT identity changed before commit.", TargetAfter::kOld, 3, false, true},
        FaultCase{"OpenAtThePath", FailDisk(DiskCall::kOpenGuard, 2),
                  "DAT identity changed before commit.", TargetAfter::kOld, 3, false, true},
        FaultCase{"DigestRecheck", FailDisk(DiskCall::kReadWholeFile, 2), "Stream read error",
                  TargetAfter::kOld, 3, false, true},
        FaultCase{"Replacement", FailDisk(DiskCall::kReplaceTarget, 1),
                  "Atomic DAT replacement failed. Backup retained.", TargetAfter::kOld, 3, false,
                  true},
        FaultCase{"Verification", FailDisk(DiskCall::kReadWholeFile, 3), "Stream read error",
                  TargetAfter::kNew, 3, false, true}),
    [](const ::testing::TestParamInfo<FaultCase>& param_info) {
      // The step becomes part of the test's name, so each must be unique and made of letters,
      // digits or underscores.
      return std::string(param_info.param.step);
    });

TEST_F(CommitTest, ABackupDirectoryThatExistsIsUsedAsItIs) {
  fs::create_directories(dir_.Path() / "backups");
  disk_.Fail(DiskCall::kMakeDirectory, 1);  // would refuse, were it called

  Commit();

  // The count shows that the directory was found beforehand, not that a failed attempt to create
  // it was passed over.
  EXPECT_EQ(disk_.Count(DiskCall::kMakeDirectory), 0);
  EXPECT_EQ(testing::ReadFileBytesForTest(target_), new_bytes_);
}

TEST_F(CommitTest, AChangeAfterTheInspectionIsRefusedBeforeAnyBackup) {
  // Another program writes the file after the command read it, up to the
  // moment the guard is taken.
  bool written = false;
  // The change comes before the guard is opened, since a guard that shuts out writers would block
  // it afterwards. It keeps the length at 100 bytes, so the contents alone reveal it.
  disk_.Before(DiskCall::kOpenGuard, 1,
               [&] { written = testing::OverwriteInPlace(target_, Filled(100, 'x')); });

  EXPECT_EQ(CommitFailure(), "DAT changed after inspection; write refused.");

  EXPECT_TRUE(written);

  EXPECT_EQ(testing::ReadFileBytesForTest(target_), Filled(100, 'x'));
  EXPECT_TRUE(NamesIn(Backups()).empty());
  EXPECT_TRUE(TemporaryFiles().empty());
}

// A target gone before the commit looks at it (on Windows another writer's
// replacement moves it aside for a moment) has changed, whatever its
// attributes' query answers.
TEST_F(CommitTest, ATargetGoneAfterTheInspectionIsRefusedAsChanged) {
  disk_.Before(DiskCall::kHasReparseAttribute, 1, [&] { fs::remove(target_); });

  EXPECT_EQ(CommitFailure(), "DAT changed after inspection; write refused.");

  EXPECT_FALSE(fs::exists(target_));
  // This asks for the directory itself, a stricter test than an empty listing, which a directory
  // without files would also give.
  EXPECT_FALSE(fs::exists(Backups()));
  EXPECT_TRUE(TemporaryFiles().empty());
}

// The inspection reread compares a large file piece by piece: a change in
// any piece, or a file now shorter or longer, refuses the write.
TEST_F(CommitTest, AChangeAnywhereInALargeFileIsRefusedBeforeAnyBackup) {
  // With a 64 KiB buffer this file takes four pieces: three of 65536 bytes and a last one of 3392.
  Bytes inspected(200000);
  for (std::size_t i = 0; i < inspected.size(); ++i) {
    // The period 251 does not divide the buffer size, so the four pieces begin with the values 0,
    // 25, 50 and 75. Comparing a piece with the wrong part of the image would therefore show.
    inspected[i] = static_cast<std::uint8_t>(i % 251);
  }
  Bytes changed = inspected;
  // Byte 150000 lies in the third piece, which covers 131072 to 196607, so comparing the first
  // piece alone would miss it.
  changed[150000] ^= 1;
  Bytes longer = inspected;
  // The longer and the shorter file agree with the inspected bytes as far as both reach; the
  // length is the one difference.
  longer.push_back(0);
  const Bytes shorter(inspected.begin(), inspected.end() - 1);
  for (const Bytes* now : std::initializer_list<const Bytes*>{&changed, &longer, &shorter}) {
    SCOPED_TRACE(now->size());
    testing::WriteFileBytes(target_, inspected);
    // A new disk for each pass, so that the guard's opening is occurrence 1 again.
    FaultDisk disk;
    bool written = false;
    disk.Before(DiskCall::kOpenGuard, 1, [&] {
      fs::resize_file(target_, now->size());
      written = testing::OverwriteInPlace(target_, *now);
    });
    std::string backup;
    EXPECT_EQ(ErrorOf([&] {
                // The new bytes have the length of the inspected ones, since velkor.dat would
                // otherwise be refused for its size before the reread takes place.
                CommitDat(backup, root_, target_, inspected, Filled(200000, 'b'), 0,
                          testing::EnvironmentWith(disk));
              }),
              "DAT changed after inspection; write refused.");
    EXPECT_TRUE(written);
    EXPECT_EQ(testing::ReadFileBytesForTest(target_), *now);
    EXPECT_TRUE(NamesIn(Backups()).empty());
    EXPECT_TRUE(TemporaryFiles().empty());
  }
  // Unchanged, the same file commits, and its backup sidecar holds the
  // digest of the inspected bytes.
  testing::WriteFileBytes(target_, inspected);
  // Both Commit and ExpectedBackupSet work from the members, so they take over the large images
  // here.
  old_bytes_ = inspected;
  new_bytes_ = Filled(200000, 'b');
  Commit();
  for (const auto& [path, bytes] : ExpectedBackupSet("velkor.dat")) {
    EXPECT_EQ(testing::ReadFileBytesForTest(path), bytes) << path;
  }
}

TEST_F(CommitTest, AFileSwappedInJustBeforeTheReplacementIsRefused) {
  // Another program puts a new file with the very same bytes in the place of
  // the target, after the backup set is written: only the identity tells.
  const std::string other = dir_.File("other.dat");
  // The third query is step 23's look at the guard. The guard's handle goes on naming the old file
  // and passes; the query that follows, on the file now at the path, finds the other identity.
  disk_.Before(DiskCall::kQueryOpenFile, 3, [&] {
    testing::WriteFileBytes(other, old_bytes_);
    // The swap goes to the system disk directly, so it is not itself one of the calls that disk_
    // counts.
    ASSERT_EQ(platform::SystemDisk().ReplaceTarget(target_, other),
              platform::MoveOutcome::kMovedDurable);
  });

  EXPECT_EQ(CommitFailure(), "DAT identity changed before commit.");

  EXPECT_EQ(testing::ReadFileBytesForTest(target_), old_bytes_);
  EXPECT_EQ(NamesIn(Backups()).size(), 3u);
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(CommitTest, AnInPlaceChangeJustBeforeTheReplacementIsRefused) {
  if (testing::GuardShutsOutWriters()) {
    GTEST_SKIP() << "the guard keeps every writer out here; see TheGuardShutsOutWriters";
  }
  bool written = false;
  // The second whole read is step 24, after the identity checks. Writing in place keeps the file's
  // identity, so the digest is what catches this change.
  disk_.Before(DiskCall::kReadWholeFile, 2,
               [&] { written = testing::OverwriteInPlace(target_, Filled(100, 'x')); });

  EXPECT_EQ(CommitFailure(), "DAT changed before commit; write refused.");

  EXPECT_TRUE(written);
  EXPECT_EQ(testing::ReadFileBytesForTest(target_), Filled(100, 'x'));
  EXPECT_EQ(NamesIn(Backups()).size(), 3u);
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(CommitTest, TheGuardShutsOutWriters) {
  if (!testing::GuardShutsOutWriters()) {
    GTEST_SKIP() << "advisory locking: writers are caught by the re-checks instead";
  }
  // It starts as true so that the expectation below also fails when the hook does not run.
  bool written = true;
  disk_.Before(DiskCall::kReadWholeFile, 2,
               [&] { written = testing::OverwriteInPlace(target_, Filled(100, 'x')); });

  Commit();

  EXPECT_FALSE(written);
  EXPECT_EQ(testing::ReadFileBytesForTest(target_), new_bytes_);
}

// A reader takes no lock: another program that holds the file open to read
// it (a second writer still inspecting it, a plan, a listing) must not make
// the replacement fail. On Windows its open must let the file be replaced.
TEST_F(CommitTest, AReaderHoldingTheTargetOpenDoesNotFailTheReplacement) {
  // The reader lives to the end of the test, so the file is open throughout the commit.
  const platform::InputFile reader(target_);

  Commit();

  EXPECT_EQ(testing::ReadFileBytesForTest(target_), new_bytes_);
}

TEST_F(CommitTest, AChangeAfterTheReplacementFailsTheVerification) {
  // By the third whole read the replacement is done. The guard still names the file that was
  // replaced, so it does not stop a write to the new one.
  disk_.Before(DiskCall::kReadWholeFile, 3,
               [&] { ASSERT_TRUE(testing::OverwriteInPlace(target_, Filled(100, 'x'))); });

  EXPECT_EQ(CommitFailure(), "Post-write verification failed. Backup retained.");

  EXPECT_EQ(NamesIn(Backups()).size(), 3u);
  EXPECT_EQ(testing::ReadFileBytesForTest(backup_path_), old_bytes_);
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(CommitTest, ALockHeldByAnotherProcessRefusesTheWrite) {
  // The holder has to be another process: POSIX record locks belong to a process, and a second
  // lock taken by this one would not conflict.
  testing::BackgroundProgram holder("corvane_test_lock_holder", {root_});
  // Waiting for this line makes sure that the lock is held before the commit tries to take it.
  ASSERT_EQ(holder.ReadLine(), "locked");

  EXPECT_EQ(CommitFailure(), "Another writer holds the root lock or the lock is unavailable.");
  EXPECT_EQ(testing::ReadFileBytesForTest(target_), old_bytes_);
  EXPECT_FALSE(fs::exists(Backups()));
  EXPECT_TRUE(TemporaryFiles().empty());

  // Once the holder has ended, the lock file it leaves does not block.
  EXPECT_EQ(holder.Stop(), 0);
  Commit();
  EXPECT_EQ(testing::ReadFileBytesForTest(target_), new_bytes_);
}

TEST_F(CommitTest, TheLockIsReleasedWhenTheCommitEnds) {
  // The guard is the first thing opened after the lock, so this failure leaves the commit with the
  // lock in its hands.
  disk_.Fail(DiskCall::kOpenGuard, 1);
  EXPECT_EQ(CommitFailure(), "Cannot acquire the DAT read/replace guard.");

  testing::BackgroundProgram holder("corvane_test_lock_holder", {root_});
  EXPECT_EQ(holder.ReadLine(), "locked");
}

TEST_F(CommitTest, ATargetOutsideTheRootIsRefused) {
  fs::create_directories(dir_.Path() / "root");
  const std::string outside = target_;
  // The root moves down into a subdirectory while target_ stays in the parent, and so falls
  // outside.
  root_ = ResolveRoot(dir_.File("root"));

  EXPECT_EQ(CommitFailure(), "DAT target must remain inside the root.");
  EXPECT_EQ(testing::ReadFileBytesForTest(outside), old_bytes_);
  // An empty root shows that the refusal came before the lock file or the backups directory was
  // made.
  EXPECT_TRUE(NamesIn(root_).empty());
}

TEST_F(CommitTest, ATargetWhoseDirectoryLinkLeadsOutOfTheRootIsRefused) {
  fs::create_directories(dir_.Path() / "root");
  std::error_code error;
  // The link leads back to the parent directory, so the path through it names the velkor.dat that
  // SetUp wrote.
  fs::create_directory_symlink(dir_.Path(), dir_.Path() / "root" / "data", error);
  if (error) GTEST_SKIP() << "no directory links here: " << error.message();
  root_ = ResolveRoot(dir_.File("root"));
  // As text this path begins with the root and would pass a plain prefix test. Resolving the
  // directory first is what shows that it leads outside.
  target_ = platform::JoinPath(platform::JoinPath(root_, "data"), "velkor.dat");

  EXPECT_EQ(CommitFailure(), "DAT target must remain inside the root.");
  EXPECT_EQ(testing::ReadFileBytesForTest(target_), old_bytes_);
}

TEST_F(CommitTest, ADirectoryThatDiffersOnlyInLetterCaseIsAnotherDirectory) {
  // The backslash counts as a delimiter on Windows, where file names usually ignore case and this
  // test could not have two directories.
  if (platform::IsPathDelimiter('\\')) {
    GTEST_SKIP() << "file names that differ only in case name one file here";
  }
  fs::create_directories(dir_.Path() / "bbs");
  fs::create_directories(dir_.Path() / "BBS");
  root_ = ResolveRoot(dir_.File("bbs"));
  target_ = platform::JoinPath(ResolveRoot(dir_.File("BBS")), "velkor.dat");
  testing::WriteFileBytes(target_, old_bytes_);

  EXPECT_EQ(CommitFailure(), "DAT target must remain inside the root.");
  EXPECT_EQ(testing::ReadFileBytesForTest(target_), old_bytes_);
}

TEST_F(CommitTest, ALinkedTargetIsRefused) {
  const std::string real = dir_.File("real.dat");
  // The linked file holds the inspected bytes, so no comparison of contents would refuse this
  // target; the link itself has to.
  testing::WriteFileBytes(real, old_bytes_);
  fs::remove(target_);
  std::error_code error;
  fs::create_symlink(real, target_, error);
  if (error) GTEST_SKIP() << "no file links here: " << error.message();

  EXPECT_EQ(CommitFailure(), "DAT must not be a reparse point.");
  EXPECT_EQ(testing::ReadFileBytesForTest(real), old_bytes_);
  EXPECT_FALSE(fs::exists(Lock()));
}

TEST_F(CommitTest, ALinkedBackupDirectoryIsRefused) {
  fs::create_directories(dir_.Path() / "elsewhere");
  std::error_code error;
  fs::create_directory_symlink(dir_.Path() / "elsewhere", Backups(), error);
  if (error) GTEST_SKIP() << "no directory links here: " << error.message();

  EXPECT_EQ(CommitFailure(), "Backup directory must not be a reparse point.");
  EXPECT_EQ(testing::ReadFileBytesForTest(target_), old_bytes_);
  // Nothing may have been written through the link before the refusal.
  EXPECT_TRUE(NamesIn(dir_.File("elsewhere")).empty());
}

TEST_F(CommitTest, ALinkedLockFileIsNeverFollowed) {
  const std::string elsewhere = dir_.File("elsewhere.lock");
  std::error_code error;
  // The link points to a file that does not exist, so an open that followed it and created the
  // lock would leave that file behind, which is checked below.
  fs::create_symlink(elsewhere, Lock(), error);
  if (error) GTEST_SKIP() << "no file links here: " << error.message();

  // POSIX refuses to open through the link; Windows opens the link itself
  // and finds it a reparse point.
  const std::string message = CommitFailure();
  EXPECT_TRUE(message == "Another writer holds the root lock or the lock is unavailable." ||
              message == "Writer lock must not be a reparse point.")
      << message;
  EXPECT_FALSE(fs::exists(elsewhere));
  EXPECT_EQ(testing::ReadFileBytesForTest(target_), old_bytes_);
}

TEST_F(CommitTest, WriteDatRecordsChecksItsBoundBeforeTheCommit) {
  // Size 0 is refused here although CommitDat accepts it, because there it selects the rules of
  // the fixed files.
  EXPECT_EQ(ErrorOf([&] {
              WriteDatRecords(backup_path_, root_, target_, old_bytes_, {}, 0, environment_);
            }),
            "Unknown record size.");
  EXPECT_EQ(ErrorOf([&] {
              // 99 bytes make nine records of 10 with 9 bytes left over.
              WriteDatRecords(backup_path_, root_, target_, old_bytes_, Filled(99, 'b'), 10,
                              environment_);
            }),
            "DAT data must contain complete bounded records.");
  EXPECT_EQ(disk_.Count(DiskCall::kOpenWriterLock), 0);
  EXPECT_EQ(testing::ReadFileBytesForTest(target_), old_bytes_);
}

TEST_F(CommitTest, WriteDatRecordsAcceptsAnyFileInsideTheRootAndANewSize) {
  target_ = platform::JoinPath(root_, "users.dat");
  testing::WriteFileBytes(target_, old_bytes_);

  // Three records of 10 replace 100 bytes. With record size 0 both the name users.dat and the new
  // length would be refused.
  WriteDatRecords(backup_path_, root_, target_, old_bytes_, Filled(30, 'b'), 10, environment_);

  EXPECT_EQ(testing::ReadFileBytesForTest(target_), Filled(30, 'b'));
  EXPECT_TRUE(platform::FileNameOf(backup_path_).starts_with("corvane-users-"));
}

TEST_F(CommitTest, WriteDatAcceptsOnlyTheFixedFiles) {
  // The names are compared case-sensitively even where the file system ignores case, so this
  // spelling is refused before the lock is touched.
  target_ = platform::JoinPath(root_, "VELKOR.DAT");
  EXPECT_EQ(ErrorOf([&] {
              WriteDat(backup_path_, root_, target_, old_bytes_, new_bytes_, environment_);
            }),
            "Unsupported DAT target.");
  EXPECT_EQ(disk_.Count(DiskCall::kOpenWriterLock), 0);
}

}  // namespace
}  // namespace corvane
