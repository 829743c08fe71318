// While a corvane-state transaction is open, every program that would write
// ROOT refuses before it writes anything, with one line naming the way out,
// and every plan says so on a Warning= line; prune never removes a backup set
// of the transaction, whatever KEEP says and however much of its record was
// written; the inventory names the transaction and says when its record is
// not whole. The transaction is left open the way the program leaves one:
// on the demo installation, a two-file apply whose second replacement fails
// and whose put-back of the first fails too, so velkor.dat holds the new
// bytes and its backup set is the only copy of the old ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "demo/demo_root.h"
#include "install/root.h"
#include "platform/path_text.h"
#include "preview/preview_program.h"
#include "support/backup_set_files.h"
#include "support/fault_disk.h"
#include "support/state_root.h"
#include "write/transaction_record.h"
#include "write/writer_lock.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::CommandResult;

const std::string kRefusal = kOpenTransactionRefusal;

class OpenTransactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const CommandResult made = testing::RunEntry([&](Output& out, Output& err) {
      return testing::RunMakeDemo({dir_.File("demo")}, out, err);
    });
    ASSERT_EQ(made.status, 0) << made.err;
    root_ = ResolveRoot(dir_.File("demo"));
    Write("config.ini", "[Fields]\r\nVISLogFiles=30\r\n");
    Write("telnet.ini", "[Fields]\r\nPort=2323\r\n");
    Write("7z.ini", "[Fields]\r\nActive=true\r\nDescription=7-Zip (Windows)\r\n");
    Write("ban.ini", "[Fields]\r\nActive=true\r\nShell=ban.cmd\r\n");
    Write("node.state",
          "[set-config]\r\n[Fields]\r\nBBSName=Harbour Light Online\r\n"
          "[set-server TELNET]\r\n[Fields]\r\nPort=2424\r\n");

    testing::FaultDisk disk;
    disk.Fail(testing::DiskCall::kReplaceTarget, 2);  // servers.dat
    disk.Fail(testing::DiskCall::kOpenGuard, 6);      // the guard of velkor.dat's put-back
    const CommandResult failed =
        testing::RunState({root_, File("node.state"), "--apply"}, testing::EnvironmentWith(disk));
    ASSERT_EQ(failed.status, 2);
    ASSERT_NE(failed.err.find("The transaction stays open"), std::string::npos) << failed.err;
    const std::string text = testing::ReadFileTextForTest(Path(kTransactionRecordName));
    id_ = ParseTransactionRecord(text).id;
    ASSERT_EQ(id_.size(), 36u);
  }

  void Write(const std::string& name, const std::string& text) const {
    testing::WriteFileText(dir_.File(name), text);
  }
  std::string File(const std::string& name) const { return dir_.File(name); }
  std::string Path(const std::string& relative) const {
    return platform::JoinPath(root_, relative);
  }
  // The backup copy the transaction made of velkor.dat, below ROOT.
  std::string VelkorSet() const {
    return platform::JoinPath("backups", "corvane-velkor-" + id_ + ".dat");
  }
  std::string RecordText() const {
    return testing::ReadFileTextForTest(Path(kTransactionRecordName));
  }

  testing::TempDir dir_;
  std::string root_;
  std::string id_;
};

CommandResult RunPreview(const Arguments& args) {
  return testing::RunEntry(
      [&](Output& out, Output& err) { return RunPreviewProgram(args, out, err); });
}

// Every writer: the plan carries the warning, the apply is refused with one
// line and every byte of the tree stays as it was.
TEST_F(OpenTransactionTest, EveryWriterRefusesAndEveryPlanWarns) {
  struct Case {
    const char* program;  // corvane, corvane-state or corvane-backups
    Arguments plan;       // the apply is the plan with --apply
    bool preview;         // corvane-preview shows the plan too
  };
  const std::vector<Case> cases = {
      {"corvane", {"set", root_, "SysopName", "Zed"}, true},
      {"corvane", {"set-config", root_, File("config.ini")}, true},
      {"corvane", {"set-server", root_, "telnet", File("telnet.ini")}, true},
      {"corvane", {"disable-servers", root_}, true},
      {"corvane", {"ban-event", root_, File("ban.ini")}, true},
      {"corvane", {"set-archive", root_, "7z", "Windows", File("7z.ini")}, true},
      {"corvane",
       {"set-record", root_, "protocol.dat",
        Path(platform::JoinPath("requests", "enable-kermit.ini"))},
       true},
      {"corvane", {"restore", root_, Path(VelkorSet())}, true},
      {"corvane-state", {root_, File("node.state")}, false},
      {"corvane-backups", {root_, "prune", "1"}, false},
  };
  const testing::Tree before = testing::SnapshotTree(root_);
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.program) + " " + test.plan[0]);
    const std::string program = test.program;
    const auto run = [&](const Arguments& args) {
      if (program == "corvane-state") return testing::RunState(args);
      if (program == "corvane-backups") return testing::RunBackupsInProcess(args);
      return testing::RunInProcess(args);
    };
    const CommandResult plan = run(test.plan);
    EXPECT_EQ(plan.status, 0) << plan.err;
    const std::vector<std::string> lines = testing::SplitLines(plan.out);
    ASSERT_GE(lines.size(), 2u) << plan.out;
    if (program == "corvane-backups") {
      EXPECT_EQ(lines.back(), "Warning=" + kRefusal);
    } else {
      EXPECT_EQ(lines[lines.size() - 2], "Warning=" + kRefusal) << plan.out;
      EXPECT_EQ(lines.back(), "RequiresStopped=true");
    }
    if (test.preview) {
      const CommandResult preview = RunPreview(test.plan);
      EXPECT_EQ(preview.status, 0) << preview.err;
      EXPECT_TRUE(preview.out.starts_with(plan.out)) << preview.out;
      EXPECT_NE(preview.out.find("\r\nRefusal=" + kRefusal + "\r\n"), std::string::npos)
          << preview.out;
    }
    Arguments apply = test.plan;
    apply.push_back("--apply");
    const CommandResult refused = run(apply);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, program + ": " + kRefusal + "\r\n");
    testing::ExpectSameTree(before, testing::SnapshotTree(root_));
  }
}

// With the record out of the way for a moment, a later commit backs up the
// transaction's new bytes of velkor.dat: prune 1 would then count that set
// and remove the transaction's, the only copy of the old bytes. It keeps it,
// for the record as the program left it and for one cut short, with or
// without the set's Backup line.
TEST_F(OpenTransactionTest, PruneKeepsTheTransactionsSetsWhateverKeepSays) {
  const std::string record = RecordText();
  fs::rename(Path(kTransactionRecordName), File("aside"));
  const CommandResult later = testing::RunInProcess({"set", root_, "SysopName", "Zed", "--apply"});
  ASSERT_EQ(later.status, 0) << later.err;
  fs::rename(File("aside"), Path(kTransactionRecordName));
  testing::SetModificationTime(Path(VelkorSet()), testing::kBaseSeconds);
  for (const std::string& line : testing::SplitLines(later.out)) {
    if (line.starts_with("Backup=")) {
      testing::SetModificationTime(line.substr(7), testing::kBaseSeconds + 60);
    }
  }

  const std::size_t after_backup = record.find("\r\n", record.find("Backup.1=")) + 2;
  const std::size_t after_id = record.find("\r\n", record.find("Transaction=")) + 2;
  // A record too large to read names nothing: every set is kept.
  const std::string unreadable(1048577, 'x');
  for (const std::string& text :
       {record, record.substr(0, after_backup), record.substr(0, after_id), unreadable}) {
    SCOPED_TRACE(text.substr(0, 200));
    testing::WriteFileText(Path(kTransactionRecordName), text);
    const testing::Tree before = testing::SnapshotTree(root_);
    EXPECT_EQ(testing::RunBackupsInProcess({root_, "prune", "1"}).out,
              testing::Lines({"Action=Unchanged", "Warning=" + kRefusal}));
    EXPECT_EQ(testing::RunBackupsInProcess({root_, "prune", "1", "--apply"}).err,
              testing::BackupsErrorLine(kRefusal));
    testing::ExpectSameTree(before, testing::SnapshotTree(root_));
  }
}

// The inventory's last lines name the transaction, and a record that is not
// whole, or cannot be read, is said to be so, never named by its file name.
TEST_F(OpenTransactionTest, TheInventoryNamesTheTransactionAndTheRecordsState) {
  const std::string record = RecordText();
  struct Case {
    std::string text;
    std::vector<std::string> lines;  // before Sets=, Verified= and Bytes=
  };
  const std::vector<Case> cases = {
      {record, {"OpenTransaction=" + id_}},
      {record.substr(0, record.find("End=")),
       {"OpenTransaction=" + id_, "TransactionRecord=CutShort"}},
      {record.substr(0, record.find("Transaction=")),
       {"OpenTransaction=", "TransactionRecord=Empty"}},
      {"", {"OpenTransaction=", "TransactionRecord=Empty"}},
      {std::string(1048577, 'x'), {"OpenTransaction=", "TransactionRecord=Unreadable"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.text.substr(0, 200));
    testing::WriteFileText(Path(kTransactionRecordName), test.text);
    const CommandResult inventory = testing::RunBackupsInProcess({root_});
    EXPECT_EQ(inventory.status, 0) << inventory.err;
    std::vector<std::string> lines = testing::SplitLines(inventory.out);
    ASSERT_GE(lines.size(), 3 + test.lines.size());
    lines.resize(lines.size() - 3);
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(test.lines.size()),
                                       lines.end()),
              test.lines);
    EXPECT_FALSE(lines[lines.size() - test.lines.size() - 1].starts_with("OpenTransaction="));
  }
}

}  // namespace
}  // namespace corvane
