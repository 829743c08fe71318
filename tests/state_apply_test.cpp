// corvane-state --apply as one transaction: a fault injected at every disk
// call of a three-file apply in turn leaves every file old (or, where the
// fault only meets the clean-up, every file new), never a mix; a replacement
// that fails puts back the files already replaced; an open transaction
// refuses the next apply until `recover` has put its files back; a file that
// holds neither the old nor the new bytes is reported and never touched; an
// absent file is placed from its backup copy; a copy is proven as `restore`
// proves it, and a tampered one is refused before anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "backups/backups_tool.h"
#include "hash/sha256.h"
#include "platform/path_text.h"
#include "support/fault_disk.h"
#include "support/state_root.h"
#include "write/transaction_record.h"
#include "write/writer_lock.h"

namespace corvane {
namespace {

using testing::CommandResult;
using testing::DiskCall;
using testing::FaultDisk;
using testing::Lines;
using testing::RunState;
using testing::StateErrorLine;
using testing::StateRoot;

// The three files a document of the fixture changes.
const std::vector<std::string> kChanged = {"velkor.dat", "data/mbases.dat", "data/security.dat"};

// A path below the root as the program names it, with the platform's delimiter.
std::string Below(const std::string& directory, const std::string& name) {
  return platform::JoinPath(directory, name);
}

constexpr const char kThreeFiles[] =
    "[set-config]\r\n[Fields]\r\nBBSName=Harbour Light Online\r\n"
    "[set-record mbases.dat]\r\n[Match]\r\nName=Sailing\r\n[Fields]\r\nMaxMsgs=750\r\n"
    "[set-record security.dat]\r\n[Match]\r\nDescription=Member\r\n[Fields]\r\nTime=120\r\n";

std::vector<Bytes> FilesOf(const StateRoot& state) {
  std::vector<Bytes> files;
  for (const std::string& file : kChanged) files.push_back(state.Install().ReadFile(file));
  return files;
}

bool RecordExists(const StateRoot& state) {
  return std::filesystem::exists(state.Install().PathOf(kTransactionRecordName));
}

std::vector<std::string> TemporaryFiles(const StateRoot& state) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(state.Root())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".corvane-") && name.ends_with(".new")) names.push_back(name);
  }
  return names;
}

// The files before and after a clean apply, and how often it calls each
// disk operation.
struct CleanRun {
  std::vector<Bytes> old_files;
  std::vector<Bytes> new_files;
  std::map<DiskCall, int> counts;
};

// A fresh installation at the same path every time, so that the files of
// different trials hold the same bytes (velkor.dat names its directories).
std::unique_ptr<StateRoot> FreshRootAt(const std::string& path) {
  std::filesystem::remove_all(path);
  return std::make_unique<StateRoot>(testing::InstallationOptions{.root = path});
}

CleanRun RunClean(const std::string& path) {
  const std::unique_ptr<StateRoot> fresh = FreshRootAt(path);
  StateRoot& state = *fresh;
  CleanRun run;
  run.old_files = FilesOf(state);
  FaultDisk disk;
  const CommandResult applied = RunState({state.Root(), state.Document(kThreeFiles), "--apply"},
                                         testing::EnvironmentWith(disk));
  EXPECT_EQ(applied.status, 0) << applied.err;
  run.new_files = FilesOf(state);
  for (int call = 0; call <= static_cast<int>(DiskCall::kSyncDirectory); ++call) {
    run.counts[static_cast<DiskCall>(call)] = disk.Count(static_cast<DiskCall>(call));
  }
  return run;
}

TEST(StateApply, ThreeFilesAreCommittedAsOneTransaction) {
  StateRoot state;
  const std::string document = state.Document(kThreeFiles);
  const CommandResult plan = RunState({state.Root(), document});
  ASSERT_EQ(plan.status, 0) << plan.err;
  const CommandResult applied = RunState({state.Root(), document, "--apply"});
  ASSERT_EQ(applied.status, 0) << applied.err;
  const std::vector<std::string> lines = testing::SplitLines(applied.out);
  // The plan's lines without its Action=, PlanSHA256= and RequiresStopped=
  // lines: the File.N lines and each file's change.
  const std::vector<std::string> planned = testing::SplitLines(plan.out);
  ASSERT_GT(planned.size(), 3u);
  const std::vector<std::string> change(planned.begin() + 1, planned.end() - 2);
  EXPECT_EQ(change.front(), "File.1=velkor.dat");
  ASSERT_EQ(lines.size(), 2 + change.size() + 6) << applied.out;
  EXPECT_EQ(lines[0], "Action=Applied");
  const std::string id = lines[1].substr(std::string("Transaction=").size());
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end() - 6), change);
  const char* stems[] = {"velkor", "mbases", "security"};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i + 1);
    const std::string copy =
        state.Install().PathOf("backups/corvane-" + std::string(stems[i]) + "-" + id + ".dat");
    const std::size_t at = lines.size() - 6 + 2 * i;
    EXPECT_EQ(lines[at], "Backup." + n + "=" + copy);
    EXPECT_EQ(lines[at + 1],
              "DataSHA256." + n + "=" + Sha256Hex(state.Install().ReadFile(kChanged[i])));
    EXPECT_TRUE(std::filesystem::exists(copy + ".sha256"));
    const std::string relative = i == 0 ? kChanged[0] : Below("data", kChanged[i].substr(5));
    EXPECT_EQ(testing::ReadFileTextForTest(copy + ".target"), relative + "\r\n");
  }
  EXPECT_FALSE(RecordExists(state));
  EXPECT_TRUE(TemporaryFiles(state).empty());
  // The backup sets are those corvane restores: the first puts velkor.dat back.
  const CommandResult restore = testing::RunInProcess(
      {"restore", state.Root(), state.Install().PathOf("backups/corvane-velkor-" + id + ".dat"),
       "--apply"});
  EXPECT_EQ(restore.status, 0) << restore.err;
}

// A fault at each disk call of the apply in turn. The outcome is all old or
// all new, the record of the transaction exists only while a file may hold
// new bytes, and recover leads back to the old bytes, or keeps the new ones
// when the apply ran to its end and only the record's removal failed; then
// the next apply goes through.
TEST(StateApply, AFaultAtAnyDiskCallLeavesEveryFileOldOrEveryFileNew) {
  testing::TempDir directory;
  const std::string path = directory.File("bbs");
  const CleanRun clean = RunClean(path);
  int trials = 0;
  for (const auto& [call, count] : clean.counts) {
    for (int occurrence = 1; occurrence <= count; ++occurrence) {
      SCOPED_TRACE("call " + std::to_string(static_cast<int>(call)) + " occurrence " +
                   std::to_string(occurrence));
      ++trials;
      const std::unique_ptr<StateRoot> fresh = FreshRootAt(path);
      StateRoot& state = *fresh;
      const std::string document = state.Document(kThreeFiles);
      FaultDisk disk;
      disk.Fail(call, occurrence);
      const CommandResult result =
          RunState({state.Root(), document, "--apply"}, testing::EnvironmentWith(disk));
      const std::vector<Bytes> files = FilesOf(state);
      if (result.status == 0) {
        EXPECT_EQ(files, clean.new_files);
        EXPECT_FALSE(RecordExists(state));
        continue;
      }
      EXPECT_EQ(result.out, "");
      const bool applied = result.err.find("The transaction was applied") != std::string::npos;
      if (RecordExists(state)) {
        const CommandResult recovered = RunState({"recover", state.Root(), "--apply"});
        EXPECT_EQ(recovered.status, 0) << recovered.err;
        EXPECT_FALSE(RecordExists(state));
      } else {
        EXPECT_EQ(result.err.find("stays open"), std::string::npos) << result.err;
      }
      EXPECT_EQ(FilesOf(state), applied ? clean.new_files : clean.old_files) << result.err;
      // A temporary file outlives the apply only when its removal failed.
      if (call != DiskCall::kRemoveFile && call != DiskCall::kPathExists) {
        EXPECT_TRUE(TemporaryFiles(state).empty()) << result.err;
      }
      const CommandResult again = RunState({state.Root(), document, "--apply"});
      EXPECT_EQ(again.status, 0) << again.err;
      EXPECT_EQ(FilesOf(state), clean.new_files);
    }
  }
  EXPECT_GT(trials, 40);
}

// The third replacement fails: the first two files are put back before the
// program ends with the failure's message.
TEST(StateApply, AFailedThirdReplacementPutsBackTheFirstTwo) {
  StateRoot state;
  const std::vector<Bytes> old_files = FilesOf(state);
  FaultDisk disk;
  disk.Fail(DiskCall::kReplaceTarget, 3);
  const CommandResult result = RunState({state.Root(), state.Document(kThreeFiles), "--apply"},
                                        testing::EnvironmentWith(disk));
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            StateErrorLine("security.dat: Atomic DAT replacement failed. Backup retained. Every "
                           "file of the transaction holds its old bytes."));
  EXPECT_EQ(FilesOf(state), old_files);
  EXPECT_EQ(disk.Count(DiskCall::kReplaceTarget), 5);  // three, then two put back
  EXPECT_FALSE(RecordExists(state));
}

// When putting a file back fails too, the transaction stays open: the next
// apply is refused, corvane-state recover plans and then puts every file back.
TEST(StateApply, AnOpenTransactionRefusesTheNextApplyUntilRecovered) {
  StateRoot state;
  const std::vector<Bytes> old_files = FilesOf(state);
  const std::string document = state.Document(kThreeFiles);
  FaultDisk disk;
  disk.Fail(DiskCall::kReplaceTarget, 3);
  disk.Fail(DiskCall::kOpenGuard, 7);  // the guard of the first put-back
  const CommandResult failed =
      RunState({state.Root(), document, "--apply"}, testing::EnvironmentWith(disk));
  EXPECT_EQ(failed.status, 2);
  EXPECT_EQ(failed.err,
            StateErrorLine("security.dat: Atomic DAT replacement failed. Backup retained. Putting "
                           "back velkor.dat: Cannot acquire the DAT read/replace guard. The "
                           "transaction stays open; finish it with corvane-state recover ROOT "
                           "--apply."));
  ASSERT_TRUE(RecordExists(state));
  // corvane-backups reports it.
  const CommandResult inventory = testing::RunEntry(
      [&](Output& out, Output& err) { return RunBackupsTool({state.Root()}, out, err); });
  const std::vector<std::string> listed = testing::SplitLines(inventory.out);
  ASSERT_GE(listed.size(), 4u);
  EXPECT_TRUE(listed[listed.size() - 4].starts_with("OpenTransaction=")) << inventory.out;
  EXPECT_EQ(listed[listed.size() - 4].size(), std::string("OpenTransaction=").size() + 36);

  const testing::Tree before = testing::SnapshotTree(state.Root());
  const CommandResult refused = RunState({state.Root(), document, "--apply"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err,
            StateErrorLine("A corvane-state transaction is open; finish it with corvane-state "
                           "recover ROOT --apply."));
  const CommandResult plan = RunState({"recover", state.Root()});
  EXPECT_EQ(plan.status, 0) << plan.err;
  const std::vector<std::string> lines = testing::SplitLines(plan.out);
  ASSERT_EQ(lines.size(), 6u) << plan.out;
  EXPECT_EQ(lines[0], "Action=Plan");
  EXPECT_EQ(
      std::vector<std::string>(lines.begin() + 2, lines.end()),
      (std::vector<std::string>{"Restore.1=velkor.dat", "Restore.2=" + Below("data", "mbases.dat"),
                                "Old.3=" + Below("data", "security.dat"), "RequiresStopped=true"}));
  testing::ExpectSameTree(before, testing::SnapshotTree(state.Root()));

  const CommandResult recovered = RunState({"recover", state.Root(), "--apply"});
  EXPECT_EQ(recovered.status, 0) << recovered.err;
  EXPECT_EQ(testing::SplitLines(recovered.out)[2], "Restored.1=velkor.dat");
  EXPECT_EQ(FilesOf(state), old_files);
  EXPECT_FALSE(RecordExists(state));
  EXPECT_EQ(RunState({"recover", state.Root()}).out, Lines({"Action=Unchanged"}));
  EXPECT_EQ(RunState({state.Root(), document, "--apply"}).status, 0);
}

// A file of the transaction that someone has changed since is reported as
// untouched and keeps its bytes.
TEST(StateApply, RecoverNeverTouchesAFileThatHoldsNeitherSide) {
  StateRoot state;
  const std::vector<Bytes> old_files = FilesOf(state);
  FaultDisk disk;
  disk.Fail(DiskCall::kRemoveFile, 1);  // the record's removal after the last replacement
  const CommandResult failed = RunState({state.Root(), state.Document(kThreeFiles), "--apply"},
                                        testing::EnvironmentWith(disk));
  EXPECT_EQ(failed.status, 2);
  EXPECT_NE(failed.err.find("The transaction was applied, but its record "), std::string::npos);
  ASSERT_TRUE(RecordExists(state));
  Bytes other = state.Install().ReadFile("data/mbases.dat");
  other.back() ^= 1;
  state.Install().WriteFile("data/mbases.dat", other);

  const CommandResult recovered = RunState({"recover", state.Root(), "--apply"});
  EXPECT_EQ(recovered.status, 0) << recovered.err;
  const std::vector<std::string> lines = testing::SplitLines(recovered.out);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
            (std::vector<std::string>{"Restored.1=velkor.dat",
                                      "Untouched.2=" + Below("data", "mbases.dat"),
                                      "Restored.3=" + Below("data", "security.dat")}));
  EXPECT_EQ(state.Install().ReadFile("velkor.dat"), old_files[0]);
  EXPECT_EQ(state.Install().ReadFile("data/mbases.dat"), other);
  EXPECT_EQ(state.Install().ReadFile("data/security.dat"), old_files[2]);
}

// An open transaction whose files all hold the new bytes: the apply ran to
// its end, but the record's removal failed.
void LeaveOpenTransaction(const StateRoot& state) {
  FaultDisk disk;
  disk.Fail(DiskCall::kRemoveFile, 1);
  const CommandResult failed = RunState({state.Root(), state.Document(kThreeFiles), "--apply"},
                                        testing::EnvironmentWith(disk));
  EXPECT_EQ(failed.status, 2);
  EXPECT_NE(failed.err.find("The transaction was applied, but its record "), std::string::npos);
  ASSERT_TRUE(RecordExists(state));
}

// An open transaction left half applied: the third replacement failed and
// so did the put-back of velkor.dat, so velkor.dat and mbases.dat hold the
// new bytes and security.dat the old ones.
void LeaveHalfAppliedTransaction(const StateRoot& state) {
  FaultDisk disk;
  disk.Fail(DiskCall::kReplaceTarget, 3);
  disk.Fail(DiskCall::kOpenGuard, 7);  // the guard of the first put-back
  const CommandResult failed = RunState({state.Root(), state.Document(kThreeFiles), "--apply"},
                                        testing::EnvironmentWith(disk));
  EXPECT_EQ(failed.status, 2);
  EXPECT_NE(failed.err.find("The transaction stays open"), std::string::npos) << failed.err;
  ASSERT_TRUE(RecordExists(state));
}

// The copy of the backup set the open transaction made of `file`.
std::string BackupCopyOf(const StateRoot& state, const std::string& stem) {
  for (const auto& entry : std::filesystem::directory_iterator(state.Install().PathOf("backups"))) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("corvane-" + stem + "-") && name.ends_with(".dat")) {
      return entry.path().string();
    }
  }
  ADD_FAILURE() << "no backup set of " << stem;
  return "";
}

// A file of the transaction that is absent (under wine a replacement killed
// inside ReplaceFileW leaves it so) is placed from its proven backup copy;
// velkor.dat among them too, although the other files' record sizes are
// then read without a configuration.
TEST(StateApply, RecoverPlacesAnAbsentFileFromItsBackupCopy) {
  const std::vector<std::vector<std::size_t>> cases = {{1}, {0}, {0, 2}};
  for (const std::vector<std::size_t>& absent : cases) {
    SCOPED_TRACE("absent: " + kChanged[absent.front()] + (absent.size() > 1 ? " and more" : ""));
    StateRoot state;
    const std::vector<Bytes> old_files = FilesOf(state);
    LeaveOpenTransaction(state);
    for (std::size_t i : absent) std::filesystem::remove(state.Install().PathOf(kChanged[i]));
    std::vector<std::string> planned;
    std::vector<std::string> applied;
    for (std::size_t i = 0; i < kChanged.size(); ++i) {
      const bool gone = std::find(absent.begin(), absent.end(), i) != absent.end();
      const std::string n = std::to_string(i + 1);
      const std::string path =
          i == 0 ? kChanged[0] : Below("data", kChanged[i].substr(std::string("data/").size()));
      planned.push_back((gone ? "Absent." : "Restore.") + n + "=" + path);
      applied.push_back((gone ? "Placed." : "Restored.") + n + "=" + path);
    }
    planned.push_back("RequiresStopped=true");

    const testing::Tree before = testing::SnapshotTree(state.Root());
    const CommandResult plan = RunState({"recover", state.Root()});
    EXPECT_EQ(plan.status, 0) << plan.err;
    const std::vector<std::string> plan_lines = testing::SplitLines(plan.out);
    ASSERT_EQ(plan_lines.size(), 6u) << plan.out;
    EXPECT_EQ(std::vector<std::string>(plan_lines.begin() + 2, plan_lines.end()), planned);
    testing::ExpectSameTree(before, testing::SnapshotTree(state.Root()));

    const CommandResult recovered = RunState({"recover", state.Root(), "--apply"});
    EXPECT_EQ(recovered.status, 0) << recovered.err;
    const std::vector<std::string> lines = testing::SplitLines(recovered.out);
    ASSERT_EQ(lines.size(), 5u) << recovered.out;
    EXPECT_EQ(lines[0], "Action=Applied");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), applied);
    EXPECT_EQ(FilesOf(state), old_files);
    EXPECT_FALSE(RecordExists(state));
    EXPECT_TRUE(TemporaryFiles(state).empty());
    EXPECT_EQ(RunState({state.Root(), state.Document(kThreeFiles), "--apply"}).status, 0);
  }
}

// A backup copy that is not what the commit wrote is refused by recover,
// plan and apply alike, before anything is written: with the message
// `restore` gives for the same set where the restore check refuses it, and
// with recover's own where only the record tells (a copy made consistent
// with its digest sidecar, a set whose target sidecar names the file at
// another path).
TEST(StateApply, RecoverRefusesATamperedBackupCopyAsRestoreDoes) {
  struct Case {
    const char* what;
    std::function<void(const std::string& copy)> tamper;
    const char* message;
    bool restore_refuses;  // restore gives the same message
  };
  const auto flip_copy = [](const std::string& copy) {
    Bytes bytes = testing::ReadFileBytesForTest(copy);
    bytes[bytes.size() / 2] ^= 0x20;
    testing::WriteFileBytes(copy, bytes);
  };
  const auto write_digest_sidecar = [](const std::string& copy) {
    testing::WriteFileText(copy + ".sha256", Sha256Hex(testing::ReadFileBytesForTest(copy)) + "  " +
                                                 platform::FileNameOf(copy) + "\r\n");
  };
  const std::vector<Case> cases = {
      {"a byte of the copy", flip_copy, "Backup checksum verification failed.", true},
      {"the digest sidecar cut short of the digest",
       [](const std::string& copy) {
         std::string text = testing::ReadFileTextForTest(copy + ".sha256");
         testing::WriteFileText(copy + ".sha256", text.substr(0, 63));
       },
       "Backup checksum verification failed.", true},
      {"the copy and its digest sidecar",
       [&](const std::string& copy) {
         flip_copy(copy);
         write_digest_sidecar(copy);
       },
       "Backup checksum verification failed.", false},
      {"the copy cut to no whole records",
       [&](const std::string& copy) {
         Bytes bytes = testing::ReadFileBytesForTest(copy);
         bytes.pop_back();
         testing::WriteFileBytes(copy, bytes);
         write_digest_sidecar(copy);
       },
       "Unknown backup layout.", true},
      {"a target sidecar that climbs",
       [](const std::string& copy) {
         testing::WriteFileText(copy + ".target", Below("..", "mbases.dat") + "\r\n");
       },
       "Invalid relative backup target.", true},
      {"a target sidecar naming the file at another path",
       [](const std::string& copy) { testing::WriteFileText(copy + ".target", "mbases.dat\r\n"); },
       "Backup target does not match the transaction record.", false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    StateRoot state;
    LeaveHalfAppliedTransaction(state);
    const std::string copy = BackupCopyOf(state, "mbases");
    test.tamper(copy);
    if (test.restore_refuses) {
      const CommandResult restore = testing::RunInProcess({"restore", state.Root(), copy});
      EXPECT_EQ(restore.err, "corvane: " + std::string(test.message) + "\r\n");
    }
    const testing::Tree before = testing::SnapshotTree(state.Root());
    for (const bool apply : {false, true}) {
      Arguments args{"recover", state.Root()};
      if (apply) args.push_back("--apply");
      const CommandResult refused = RunState(args);
      EXPECT_EQ(refused.status, 2);
      EXPECT_EQ(refused.out, "");
      EXPECT_EQ(refused.err, StateErrorLine(test.message));
      testing::ExpectSameTree(before, testing::SnapshotTree(state.Root()));
    }
  }
}

// Another writer holding the lock: refused before anything is written.
TEST(StateApply, AnotherWriterHoldingTheLockRefusesTheApply) {
  StateRoot state;
  const std::string document = state.Document(kThreeFiles);
  const std::string prefix = platform::JoinPath(state.Root(), "");
  TakeWriterLock(platform::SystemDisk(), prefix);  // the lock file exists from here on
  // A held lock cannot be read on Windows: the tree is taken before and after.
  const testing::Tree before = testing::SnapshotTree(state.Root());
  {
    const auto lock = TakeWriterLock(platform::SystemDisk(), prefix);
    const CommandResult result = RunState({state.Root(), document, "--apply"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err,
              StateErrorLine("Another writer holds the root lock or the lock is unavailable."));
  }
  testing::ExpectSameTree(before, testing::SnapshotTree(state.Root()));
}

}  // namespace
}  // namespace corvane
