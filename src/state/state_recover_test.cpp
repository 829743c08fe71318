// corvane-state recover beyond putting files back: a transaction whose every
// file holds its new bytes (only its record's removal failed) is finished,
// keeping them; a record that is not whole is reported as such and only
// removed, nothing written from its data; a record that names anything the
// commit never writes (personal data, a path that climbs, a backup copy of
// another name) is refused with one line before any file it names is opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "hash/sha256.h"
#include "platform/path_text.h"
#include "support/fault_disk.h"
#include "support/state_root.h"
#include "write/backup_set_names.h"
#include "write/target_rules.h"
#include "write/transaction_record.h"

namespace corvane {
namespace {

using testing::CommandResult;
using testing::DiskCall;
using testing::FaultDisk;
using testing::Lines;
using testing::RunState;
using testing::StateErrorLine;
using testing::StateRoot;

constexpr const char kId[] = "19F31893-8461-4702-86A4-45E72350A969";

constexpr const char kTwoFiles[] =
    "[set-config]\r\n[Fields]\r\nBBSName=Harbour Light Online\r\n"
    "[set-record mbases.dat]\r\n[Match]\r\nName=Sailing\r\n[Fields]\r\nMaxMsgs=750\r\n";

std::string Below(const std::string& directory, const std::string& name) {
  return platform::JoinPath(directory, name);
}

std::string RecordPath(const StateRoot& state) {
  return state.Install().PathOf(kTransactionRecordName);
}

// The writer lock's file, as every commit leaves it: a recover that takes
// the lock then changes nothing else.
void MakeLockFile(const StateRoot& state) {
  testing::WriteFileText(state.Install().PathOf(kWriterLockName), "");
}

// The tree without the record, as a recover that removed it leaves it.
testing::Tree WithoutRecord(testing::Tree tree) {
  tree.erase(kTransactionRecordName);
  return tree;
}

// The apply ran to its end, but the record could not be removed: recover
// keeps the new bytes, so that what the apply reported stays true.
TEST(StateRecover, ATransactionWhoseEveryFileIsNewIsFinished) {
  StateRoot state;
  const std::string document = state.Document(kTwoFiles);
  FaultDisk disk;
  disk.Fail(DiskCall::kRemoveFile, 1);  // the record's removal after the last replacement
  const CommandResult failed =
      RunState({state.Root(), document, "--apply"}, testing::EnvironmentWith(disk));
  ASSERT_EQ(failed.status, 2);
  EXPECT_EQ(failed.err, StateErrorLine("The transaction was applied, but its record " +
                                       RecordPath(state) + " could not be removed."));
  const std::string id = ParseTransactionRecord(testing::ReadFileTextForTest(RecordPath(state))).id;
  const std::string mbases = Below("data", "mbases.dat");

  const testing::Tree before = testing::SnapshotTree(state.Root());
  EXPECT_EQ(RunState({"recover", state.Root()}).out,
            Lines({"Action=Plan", "Transaction=" + id, "New.1=velkor.dat", "New.2=" + mbases,
                   "Remove=.corvane-state.transaction", "RequiresStopped=true"}));
  testing::ExpectSameTree(before, testing::SnapshotTree(state.Root()));
  // The record's removal fails again: said so, and nothing else changed.
  FaultDisk failing;
  failing.Fail(DiskCall::kRemoveFile, 1);
  const CommandResult stuck =
      RunState({"recover", state.Root(), "--apply"}, testing::EnvironmentWith(failing));
  EXPECT_EQ(stuck.status, 2);
  EXPECT_EQ(stuck.out, "");
  EXPECT_EQ(stuck.err, StateErrorLine("Nothing was written, but the record " + RecordPath(state) +
                                      " could not be removed."));
  testing::ExpectSameTree(before, testing::SnapshotTree(state.Root()));

  const CommandResult recovered = RunState({"recover", state.Root(), "--apply"});
  EXPECT_EQ(recovered.status, 0) << recovered.err;
  EXPECT_EQ(recovered.out, Lines({"Action=Applied", "Transaction=" + id, "New.1=velkor.dat",
                                  "New.2=" + mbases, "Removed=.corvane-state.transaction"}));
  testing::ExpectSameTree(WithoutRecord(before), testing::SnapshotTree(state.Root()));
  EXPECT_EQ(RunState({state.Root(), document, "--apply"}).out, Lines({"Action=Unchanged"}));
}

// recover --json: the same outcome as one object, the plan's and the
// apply's; then no transaction is open.
TEST(StateRecover, JsonIsTheSameOutcomeAsOneObject) {
  StateRoot state;
  FaultDisk disk;
  disk.Fail(DiskCall::kRemoveFile, 1);  // the record's removal after the last replacement
  ASSERT_EQ(
      RunState({state.Root(), state.Document(kTwoFiles), "--apply"}, testing::EnvironmentWith(disk))
          .status,
      2);
  const std::string id = ParseTransactionRecord(testing::ReadFileTextForTest(RecordPath(state))).id;
  // The path as a JSON string: a Windows path's backslash is escaped.
  const std::string files = R"([{"file":"velkor.dat","state":"New"},{"file":)" +
                            nlohmann::json(Below("data", "mbases.dat")).dump() +
                            R"(,"state":"New"}])";
  const std::string object =
      R"({"formatVersion":1,"action":"ACTION","transaction":")" + id +
      R"(","transactionRecord":"Whole","requiresStopped":STOPPED,"recordOnly":true,"files":)" +
      files + "}";
  const auto with = [&](const std::string& action, const std::string& stopped) {
    std::string text = object;
    text.replace(text.find("ACTION"), 6, action);
    text.replace(text.find("STOPPED"), 7, stopped);
    return Lines({text});
  };
  const testing::Tree before = testing::SnapshotTree(state.Root());
  const CommandResult plan = RunState({"recover", state.Root(), "--json"});
  EXPECT_EQ(plan.status, 0) << plan.err;
  EXPECT_EQ(plan.out, with("plan", "true"));
  testing::ExpectSameTree(before, testing::SnapshotTree(state.Root()));
  const CommandResult applied = RunState({"recover", state.Root(), "--json", "--apply"});
  EXPECT_EQ(applied.status, 0) << applied.err;
  EXPECT_EQ(applied.out, with("applied", "false"));
  testing::ExpectSameTree(WithoutRecord(before), testing::SnapshotTree(state.Root()));
  EXPECT_EQ(RunState({"recover", state.Root(), "--apply", "--json"}).out,
            Lines({R"({"formatVersion":1,"action":"unchanged","transaction":null,)"
                   R"("transactionRecord":null,"requiresStopped":false,"recordOnly":false,)"
                   R"("files":[]})"}));
}

// A record cut short or empty: no file was replaced, since the replacements
// start only once the record is whole. Recover says what it found, judges
// the files the record holds whole, writes none of them, and removes the
// record.
TEST(StateRecover, ARecordThatIsNotWholeIsReportedAndOnlyRemoved) {
  StateRoot state;
  MakeLockFile(state);
  const std::string velkor = Sha256Hex(state.Install().ReadFile("velkor.dat"));
  const std::string other(64, 'a');
  const auto entry = [](const std::string& n, const std::string& file, const std::string& stem,
                        const std::string& old_digest, const std::string& new_digest) {
    return "File." + n + "=" + file + "\r\nBackup." + n + "=" +
           Below("backups", BackupCopyName(stem, kId)) + "\r\nOld." + n + "=" + old_digest +
           "\r\nNew." + n + "=" + new_digest + "\r\n";
  };
  const std::string heading = "corvane-state transaction\r\n";
  const std::string with_id = heading + "Transaction=" + kId + "\r\n";
  struct Case {
    std::string text;
    std::vector<std::string> lines;  // after Action= and before Remove=/Removed=
  };
  const std::vector<Case> cases = {
      {with_id + entry("1", "velkor.dat", "velkor", velkor, other) +
           "File.2=" + Below("data", "mbases.dat") + "\r\nBack",
       {"Transaction=" + std::string(kId), "TransactionRecord=CutShort", "Old.1=velkor.dat"}},
      // The file holds what the record calls the new bytes: never touched all the same.
      {with_id + entry("1", "velkor.dat", "velkor", other, velkor),
       {"Transaction=" + std::string(kId), "TransactionRecord=CutShort", "New.1=velkor.dat"}},
      {with_id + entry("1", "velkor.dat", "velkor", other, other) + "End=2\r\n",
       {"Transaction=" + std::string(kId), "TransactionRecord=CutShort", "Untouched.1=velkor.dat"}},
      // Names that fail the commit's rules in a record cut short leave its
      // files unjudged, and never keep the record from going: an id cut in
      // the middle (shown escaped), a whole entry naming personal data.
      {heading + "Transaction=A4FA3ED6-04\x1b\r\n" +
           entry("1", "velkor.dat", "velkor", velkor, other),
       {"Transaction=A4FA3ED6-04\\x1B", "TransactionRecord=CutShort"}},
      {with_id + entry("1", "data/users.dat", "users", velkor, other),
       {"Transaction=" + std::string(kId), "TransactionRecord=CutShort"}},
      {heading + "Transact", {"Transaction=", "TransactionRecord=Empty"}},
      {"", {"Transaction=", "TransactionRecord=Empty"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.text);
    testing::WriteFileText(RecordPath(state), test.text);
    const testing::Tree before = testing::SnapshotTree(state.Root());
    std::vector<std::string> plan{"Action=Plan"};
    plan.insert(plan.end(), test.lines.begin(), test.lines.end());
    plan.push_back("Remove=.corvane-state.transaction");
    plan.push_back("RequiresStopped=true");
    const CommandResult planned = RunState({"recover", state.Root()});
    EXPECT_EQ(planned.status, 0) << planned.err;
    EXPECT_EQ(testing::SplitLines(planned.out), plan);
    // The JSON report names the record's state as the text does.
    const std::string state_word = test.lines[1].substr(test.lines[1].find('=') + 1);
    EXPECT_NE(RunState({"recover", state.Root(), "--json"})
                  .out.find(R"("transactionRecord":")" + state_word +
                            R"(","requiresStopped":true,)"
                            R"("recordOnly":true,)"),
              std::string::npos);
    testing::ExpectSameTree(before, testing::SnapshotTree(state.Root()));

    std::vector<std::string> applied{"Action=Applied"};
    applied.insert(applied.end(), test.lines.begin(), test.lines.end());
    applied.push_back("Removed=.corvane-state.transaction");
    const CommandResult recovered = RunState({"recover", state.Root(), "--apply"});
    EXPECT_EQ(recovered.status, 0) << recovered.err;
    EXPECT_EQ(testing::SplitLines(recovered.out), applied);
    testing::ExpectSameTree(WithoutRecord(before), testing::SnapshotTree(state.Root()));
  }
}

// The real disk, with the paths of every look at a file kept.
class WatchedDisk : public FaultDisk {
 public:
  bool PathExists(const std::string& path) override {
    seen.insert(path);
    return FaultDisk::PathExists(path);
  }
  Bytes ReadWholeFile(const std::string& path, std::optional<platform::ReadLimit> limit) override {
    seen.insert(path);
    return FaultDisk::ReadWholeFile(path, limit);
  }
  void ReadWholeFileInPieces(const std::string& path, std::optional<platform::ReadLimit> limit,
                             const platform::PieceSink& take) override {
    seen.insert(path);
    FaultDisk::ReadWholeFileInPieces(path, limit, take);
  }
  std::unique_ptr<platform::DiskHandle> OpenGuard(const std::string& path) override {
    seen.insert(path);
    return FaultDisk::OpenGuard(path);
  }
  std::set<std::string> seen;
};

// A tampered record: every name in it is held to the commit's rules before
// anything it names is opened. Each file named below exists, and its entry
// carries the file's true digest as the old one: a recover that opened it
// would tell so by an Old.2= line.
TEST(StateRecover, ARecordNamingWhatNoTransactionWritesIsRefusedBeforeAnythingIsOpened) {
  StateRoot state;
  MakeLockFile(state);
  state.Install().WriteFile("data/users.dat", BytesOf("the users"));
  state.Install().WriteFile("data/callers.dat", BytesOf("the callers"));
  state.Install().WriteFile("data/notes.dat", BytesOf("the notes"));
  const std::string outside =
      Below("..", "outside.dat");  // beside ROOT, in its temporary directory
  testing::WriteFileText(state.Install().PathOf(outside), "outside");
  const auto digest_of = [&](const std::string& relative) {
    return Sha256Hex(testing::ReadFileBytesForTest(state.Install().PathOf(relative)));
  };
  struct Case {
    std::string file;     // File.2
    std::string backup;   // Backup.2, empty for the commit's own name
    std::string id;       // Transaction=
    std::string message;  // after "Transaction record "
  };
  const std::string users = Below("data", "users.dat");
  const std::vector<Case> cases = {
      {users, "", kId, "File.2: users.dat holds personal data and is not accessible."},
      {Below("data", "callers.dat"), "", kId,
       "File.2: callers.dat holds personal data and is not accessible."},
      {outside, "", kId, "File.2: Invalid relative DAT path."},
      {state.Install().PathOf("velkor.dat"), "", kId, "File.2: Invalid relative DAT path."},
      {"VELKOR.DAT", "", kId, "File.2: Unsupported DAT target."},
      {Below("data", "notes.dat"), "", kId, "File.2: Unknown Velkor DAT file; see --help."},
      {Below("data", "mbases.dat"), Below("backups", BackupCopyName("security", kId)), kId,
       "Backup.2: Not the backup copy this transaction makes of its file."},
      {Below("data", "mbases.dat"), Below(Below("backups", ".."), "velkor.dat"), kId,
       "Backup.2: Not the backup copy this transaction makes of its file."},
      {Below("data", "mbases.dat"), "", Below("..", kId), "Transaction: Invalid transaction id."},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.file + " " + test.backup);
    const std::string stem = StemOf(platform::FileNameOf(test.file));
    TransactionRecord record{test.id, {}, true};
    record.files.push_back({"velkor.dat", Below("backups", BackupCopyName("velkor", test.id)),
                            digest_of("velkor.dat"), std::string(64, 'b')});
    const bool exists = std::filesystem::exists(state.Install().PathOf(test.file));
    record.files.push_back(
        {test.file,
         test.backup.empty() ? Below("backups", BackupCopyName(stem, test.id)) : test.backup,
         exists ? digest_of(test.file) : std::string(64, 'c'), std::string(64, 'd')});
    testing::WriteFileText(RecordPath(state), FormatTransactionRecord(record));
    const testing::Tree before = testing::SnapshotTree(state.Root());
    for (const bool apply : {false, true}) {
      Arguments args{"recover", state.Root()};
      if (apply) args.push_back("--apply");
      WatchedDisk disk;
      const CommandResult refused = RunState(args, testing::EnvironmentWith(disk));
      EXPECT_EQ(refused.status, 2);
      EXPECT_EQ(refused.out, "");
      EXPECT_EQ(refused.err, StateErrorLine("Transaction record " + test.message));
      for (const std::string& path : disk.seen) {
        EXPECT_EQ(path, RecordPath(state)) << "recover looked at " << path;
      }
      testing::ExpectSameTree(before, testing::SnapshotTree(state.Root()));
    }
  }
}

}  // namespace
}  // namespace corvane
