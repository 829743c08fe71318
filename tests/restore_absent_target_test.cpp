// A proven backup set puts its target back when the target does not exist
// at all: the one case where restore used to leave the operator without a
// way back, after a replacement that failed and took the file with it. That
// holds for velkor.dat too, which restore then proves its copy against the
// profile without loading; the inventory names each absent target with the
// set to put back, and log and diff still read the sets.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hash/sha256.h"
#include "install/root.h"
#include "platform/disk.h"
#include "platform/path_text.h"
#include "platform/tool_error.h"
#include "preview/preview_program.h"
#include "support/backup_set_files.h"
#include "support/command.h"
#include "support/fault_disk.h"
#include "support/installation.h"
#include "support/installation_checks.h"
#include "support/platform_facts.h"
#include "support/temp_dir.h"
#include "write/commit.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// The length in bytes of one server record. The fixtures are whole multiples of it: the backup
// copy is 2 * 384 = 768 bytes, the file that appears during a commit is 384.
constexpr std::size_t kServerRecord = 384;

// Leaves an installation whose data/servers.dat is gone while backups holds a full set for it: the
// copy, its .sha256 and its .target. The removed file held 0x11 bytes and the copy holds zeros, so
// a target equal to old_ can only have come from the set.
class RestoreAbsentTargetTest : public ::testing::Test {
 protected:
  RestoreAbsentTargetTest() {
    install_.WriteFile("data/servers.dat", Bytes(2 * kServerRecord, 0x11));
    const std::string name = "corvane-servers-00000000-0000-4000-8000-0000000000CC.dat";
    copy_ = platform::JoinPath(platform::JoinPath(root_, "backups"), name);
    install_.WriteFile("backups/" + name, old_);
    // The digest line is the hex digest, two spaces and the bare file name of the copy, without
    // its directory. It is computed from old_, so the set stays valid if those bytes are changed
    // here.
    install_.WriteFile("backups/" + name + ".sha256",
                       BytesOf(Sha256Hex(old_) + "  " + name + "\r\n"));
    // The target is written relative to ROOT with the platform's own separator, the same form the
    // inventory prints on its Absent.1 line.
    install_.WriteFile("backups/" + name + ".target",
                       BytesOf(platform::JoinPath("data", "servers.dat") + "\r\n"));
    fs::remove(install_.PathOf("data/servers.dat"));
  }

  testing::Installation install_;
  // Members are initialized in the order they are declared, before the constructor body runs:
  // root_ needs install_ above it, and the body needs root_ and old_ to build the copy's path and
  // its digest.
  std::string root_ = ResolveRoot(install_.Root());
  Bytes old_ = Bytes(2 * kServerRecord, 0);
  std::string copy_;
};

// Takes one set through inventory, plan, preview and apply. The apply must come last, since it
// ends the absence the others report. With no file at the target, the plan's ConfigSHA256 is the
// digest of zero bytes.
TEST_F(RestoreAbsentTargetTest, AVerifiedSetIsPutBackWhereItsTargetIsGone) {
  const testing::CommandResult inventory = testing::RunBackupsInProcess({install_.Root()});
  EXPECT_NE(inventory.out.find("\r\n1.Verified=true\r\n1.Current=false\r\nAbsent.1=" +
                               platform::JoinPath("data", "servers.dat") +
                               "\r\nAbsent.1.Restore=" + copy_ + "\r\nSets=1\r\n"),
            std::string::npos)
      << inventory.out;

  // No backup set is made of a file that is not there.
  testing::ExpectOutputAndUntouched(
      install_, {"restore", install_.Root(), copy_},
      testing::Lines({"Action=Plan", "Operation=restore", "Profile=1.12 A49",
                      "ConfigSHA256=" + Sha256Hex(Bytes{}), "BackupRequired=false",
                      "RequiresStopped=true"}));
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
  // Neither the plan nor the preview may have created the target. If one had, the apply below
  // would meet a present file and no longer exercise the absent case.
  EXPECT_FALSE(fs::exists(install_.PathOf("data/servers.dat")));

  const testing::CommandResult apply =
      testing::RunInProcess({"restore", install_.Root(), copy_, "--apply"});
  EXPECT_EQ(apply.err, "");
  // Nothing was there to back up.
  EXPECT_EQ(apply.out, testing::Lines({"Action=Applied", "Operation=restore",
                                       "Backup=", "ConfigSHA256=" + Sha256Hex(old_)}));
  EXPECT_EQ(install_.ReadFile("data/servers.dat"), old_);
  for (const auto& entry : fs::directory_iterator(root_)) {
    EXPECT_FALSE(entry.path().filename().string().ends_with(".new")) << entry.path();
  }
  // The target now equals the copy, so a second apply finds nothing to write and says so in place
  // of an Applied block.
  EXPECT_EQ(testing::RunInProcess({"restore", install_.Root(), copy_, "--apply"}).out,
            "Action=Unchanged\r\n");
  EXPECT_EQ(testing::RunBackupsInProcess({install_.Root()}).out.find("Absent."), std::string::npos);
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
    // The hook of the round before left its file here, and each round has to start with the target
    // absent. In the first round there is nothing to remove, which fs::remove reports by returning
    // false, not by throwing.
    fs::remove(target);
    testing::FaultDisk disk;
    // The hook creates the file just before the given look at a path, so that very look is the
    // first to see it. Look 3 gives the inspection message and look 4 the one before the commit. A
    // look added to or taken from the commit shifts both numbers. The disk is new in each round,
    // so its count starts afresh.
    disk.Before(testing::DiskCall::kPathExists, occurrence,
                [&] { testing::WriteFileBytes(target, other); });
    try {
      // The commit has to throw. ADD_FAILURE records a failure without throwing, so the handler
      // below sees only the commit's own ToolError.
      CommitAbsentDat(root_, target, old_, 0, testing::EnvironmentWith(disk));
      ADD_FAILURE() << "the commit replaced a file that appeared";
    } catch (const ToolError& e) {
      EXPECT_EQ(e.Message(), message);
    }
    // The file that appeared holds 0x33 bytes and the copy zeros, so this comparison would show a
    // replacement as well as a removal.
    EXPECT_EQ(testing::ReadFileBytesForTest(target), other);
  }
  // The move itself never replaces a file either.
  testing::TempDir scratch;
  testing::WriteFileText(scratch.File("from"), "new");
  testing::WriteFileText(scratch.File("to"), "there");
  platform::Disk& disk = platform::SystemDisk();
  // The destination is the first argument and the source the second. This refused move must leave
  // the source where it is, because the move to the free name further down uses the same file.
  EXPECT_EQ(disk.PlaceAbsentTarget(scratch.File("to"), scratch.File("from")),
            platform::MoveOutcome::kNothingMoved);
  EXPECT_EQ(testing::ReadFileTextForTest(scratch.File("to")), "there");
  EXPECT_TRUE(fs::exists(scratch.File("from")));
  EXPECT_EQ(disk.PlaceAbsentTarget(scratch.File("elsewhere"), scratch.File("from")),
            platform::MoveOutcome::kMovedDurable);
  EXPECT_EQ(testing::ReadFileTextForTest(scratch.File("elsewhere")), "new");
}

// velkor.dat gone, with a set of it that names it and an older one without
// a target sidecar, which restores velkor.dat too.
class RestoreAbsentConfigTest : public ::testing::Test {
 protected:
  RestoreAbsentConfigTest() {
    // The last argument sets the age of a set in seconds after a fixed base time: 0 shows in the
    // inventory as 02:44:05 and 60 as 02:45:05. This set holds the configuration as installed, so
    // restoring it brings back exactly install_.Config().
    newer_ = testing::WriteBackupSet(root_, "velkor", testing::TestId(2), install_.Config(),
                                     "velkor.dat", 60);
    older_ = testing::WriteBackupSet(root_, "velkor", testing::TestId(1),
                                     ConfigWith("SysopName", "Older"), "", 0);
    fs::remove(install_.PathOf("velkor.dat"));
  }

  // Returns the configuration with one field changed and leaves the installation's own as it was.
  // Both locals have to be copies: Config() gives access to the live bytes, and putting the saved
  // ones back through a reference would undo the result too.
  Bytes ConfigWith(const std::string& field, const std::string& value) {
    const Bytes saved = install_.Config();
    install_.SetConfigField(field, value);
    const Bytes changed = install_.Config();
    install_.Config() = saved;
    return changed;
  }

  std::string ConfigPath() const { return platform::JoinPath(root_, "velkor.dat"); }
  // The message for opening the missing velkor.dat, ending in the platform's own text for a
  // missing file. Restore, the inventory's Problem line, the log's gap and diff are all expected
  // to carry it unchanged.
  std::string AbsentConfig() const {
    return "Unable to open file \"" + ConfigPath() + "\": " + testing::MissingFileText();
  }

  // The inventory lines of one velkor.dat set of 8192 bytes. The target is named for older_ as
  // well, though that set has no sidecar to say so. The outcome is "current" when the copy equals
  // the file in place and "old" otherwise.
  static std::vector<std::string> SetLines(int n, const testing::WrittenSet& set,
                                           const std::string& created, const std::string& outcome) {
    return testing::InventorySetLines(n, set, "velkor.dat", created, 8192, outcome);
  }

  // Joins the line groups in the order given into one expected output, so a test compares the
  // whole inventory and an unexpected extra line fails it.
  std::string Inventory(const std::vector<std::vector<std::string>>& parts) const {
    std::vector<std::string> lines;
    for (const std::vector<std::string>& part : parts) {
      lines.insert(lines.end(), part.begin(), part.end());
    }
    return testing::Lines(lines);
  }

  testing::Installation install_;
  std::string root_ = ResolveRoot(install_.Root());
  testing::WrittenSet newer_, older_;
};

TEST_F(RestoreAbsentConfigTest, TheNewestSetIsNamedPlannedPreviewedAndPutBack) {
  const std::string newer_time = "2026-12-19T02:45:05Z";
  const std::string older_time = "2026-12-19T02:44:05Z";
  const testing::Tree before = testing::SnapshotTree(install_.Root());
  // Sets are listed newest first, and the Absent line offers the newest one. Bytes adds up the
  // copies alone: 2 * 8192 = 16384, without the sidecars.
  EXPECT_EQ(testing::RunBackupsInProcess({install_.Root()}).out,
            Inventory({SetLines(1, newer_, newer_time, "old"),
                       SetLines(2, older_, older_time, "old"),
                       {"Absent.1=velkor.dat", "Absent.1.Restore=" + newer_.copy, "Sets=2",
                        "Verified=2", "Bytes=16384"}}));

  // The older set can be planned as well as the one the inventory names: the Absent line is a
  // suggestion, not a limit on what restore accepts.
  for (const testing::WrittenSet* set : {&newer_, &older_}) {
    testing::ExpectOutputAndUntouched(
        install_, {"restore", install_.Root(), set->copy},
        testing::Lines({"Action=Plan", "Operation=restore", "Profile=1.12 A49",
                        "ConfigSHA256=" + Sha256Hex(Bytes{}), "BackupRequired=false",
                        "RequiresStopped=true"}));
  }
  const testing::CommandResult preview = testing::RunEntry([&](Output& out, Output& err) {
    return RunPreviewProgram({"restore", install_.Root(), newer_.copy}, out, err);
  });
  EXPECT_EQ(preview.status, 0) << preview.err;
  const std::vector<std::string> lines = testing::SplitLines(preview.out);
  // The slice below reads up to index 8, so a shorter output has to stop the test here before the
  // iterators run past the end.
  ASSERT_GE(lines.size(), 9u) << preview.out;
  // The first five plan lines are skipped, which makes RequiresStopped=true the line at index 5.
  // An absent file counts as 0 records and the restored configuration as 1.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 5, lines.begin() + 9),
            (std::vector<std::string>{"RequiresStopped=true", "Target=" + ConfigPath(),
                                      "RecordsBefore=0", "RecordsAfter=1"}))
      << preview.out;
  // The count is tied to the length of the output: an output of 20 lines must end in
  // ChangedFields=9. A fixed line added to the preview changes the 11.
  EXPECT_EQ(lines.back(), "ChangedFields=" + std::to_string(lines.size() - 11)) << preview.out;
  // Inventory, plans and preview leave no trace, not even the lock file, which first shows up in
  // the tree expected after the apply.
  testing::ExpectSameTree(before, testing::SnapshotTree(install_.Root()));

  const testing::CommandResult apply =
      testing::RunInProcess({"restore", install_.Root(), newer_.copy, "--apply"});
  EXPECT_EQ(apply.err, "");
  EXPECT_EQ(apply.status, 0);
  EXPECT_EQ(apply.out, testing::Lines({"Action=Applied", "Operation=restore",
                                       "Backup=", "ConfigSHA256=" + Sha256Hex(install_.Config())}));
  // The apply may add two things to the earlier tree: velkor.dat with the set's bytes and the
  // empty lock file that stays behind. A new backup set or a leftover temporary file would fail
  // the comparison.
  testing::Tree expected = before;
  expected["velkor.dat"] = install_.Config();
  expected[".corvane.lock"] = Bytes{};
  testing::ExpectSameTree(expected, testing::SnapshotTree(install_.Root()));

  EXPECT_EQ(testing::RunBackupsInProcess({install_.Root()}).out,
            Inventory({SetLines(1, newer_, newer_time, "current"),
                       SetLines(2, older_, older_time, "old"),
                       {"Sets=2", "Verified=2", "Bytes=16384"}}));
  EXPECT_EQ(testing::RunInProcess({"restore", install_.Root(), newer_.copy}).out,
            "Action=Unchanged\r\n");
}

// The preview warns of a placed velkor.dat whose DataPath no command that
// reads the data directory would take, as of a write that changes it.
TEST_F(RestoreAbsentConfigTest, ThePreviewWarnsOfTheDataPathItWouldPlace) {
  // The set is valid except that its DataPath is the relative "data". At 120 seconds it is also
  // newer than the two sets of the fixture.
  const testing::WrittenSet relative = testing::WriteBackupSet(
      root_, "velkor", testing::TestId(3), ConfigWith("DataPath", "data"), "velkor.dat", 120);
  const testing::CommandResult preview = testing::RunEntry([&](Output& out, Output& err) {
    return RunPreviewProgram({"restore", install_.Root(), relative.copy}, out, err);
  });
  EXPECT_EQ(preview.status, 0) << preview.err;
  const std::vector<std::string> lines = testing::SplitLines(preview.out);
  ASSERT_GE(lines.size(), 9u) << preview.out;
  // The slice starts at index 6, after RequiresStopped=true. The warning comes right after the
  // target and moves RecordsBefore from index 7 to 8. It is only a warning, so the status stays 0.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.begin() + 9),
            (std::vector<std::string>{"Target=" + ConfigPath(),
                                      "Warning=Native data directory must be absolute.",
                                      "RecordsBefore=0"}))
      << preview.out;
}

// A copy that is not the profile's configuration record is refused onto an
// absent velkor.dat as onto a present one, and nothing is written.
TEST_F(RestoreAbsentConfigTest, ACopyThatFailsTheProfileIsRefused) {
  // Each bad copy starts from the valid configuration and gets a single defect, so its message can
  // have only one cause. The version text is eight characters ending at byte 8, so it begins at
  // byte 1, and byte 0 stands before it. The short and the longer copy miss the length of 8192 by
  // one byte each way.
  Bytes header = install_.Config();
  header[0] = 9;
  Bytes marker = install_.Config();
  marker[8] = '8';  // "1.12 A48"
  Bytes longer = install_.Config();
  longer.push_back(0);
  struct Case {
    const char* name;
    Bytes copy;
    const char* message;
  } cases[] = {
      {"short", Bytes(8191, 8), "Backup layout does not match the qualified record."},
      {"longer", longer, "Backup layout does not match the qualified record."},
      {"header", header, "Backup layout does not match the qualified record."},
      {"marker", marker, "Backup data version does not match."},
  };
  // The fixture's own two sets would be counted too, so they go first. Each case then has exactly
  // one set, as its Sets=1 line expects.
  fs::remove_all(install_.PathOf("backups"));
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::WrittenSet set =
        testing::WriteBackupSet(root_, "velkor", testing::TestId(++n), c.copy, "velkor.dat", 0);
    // The empty string stands for the plan and is not passed on as an argument. Plan and apply
    // must refuse with the same message, so a bad copy is already found at the plan.
    for (const char* apply : {"", "--apply"}) {
      Arguments args = {"restore", install_.Root(), set.copy};
      if (*apply != 0) args.push_back(apply);
      testing::ExpectRefusedAndUntouched(install_, args, c.message);
    }
    EXPECT_FALSE(fs::exists(ConfigPath()));
    // Nothing verified: no absent line either.
    EXPECT_EQ(testing::RunBackupsInProcess({install_.Root()}).out,
              Inventory({testing::InventorySetLines(1, set, "velkor.dat", "2026-12-19T02:44:05Z",
                                                    c.copy.size(), c.message),
                         {"Sets=1", "Verified=0", "Bytes=" + std::to_string(c.copy.size())}}));
    fs::remove_all(install_.PathOf("backups"));
  }
}

// Every other target needs velkor.dat, whose DataPath places it: while it is
// absent such a set is refused with the failure to open it, by restore and
// in the inventory, and velkor.dat's own sets still verify.
TEST_F(RestoreAbsentConfigTest, ASetOfAnotherFileWaitsForVelkorDat) {
  // This servers.dat is present, so the refusal below can come only from the missing velkor.dat
  // and not from the set's own target.
  install_.WriteFile("data/servers.dat", Bytes(768, 0x11));
  const testing::WrittenSet servers =
      testing::WriteBackupSet(root_, "servers", testing::TestId(3), Bytes(768, 0),
                              platform::JoinPath("data", "servers.dat"), 120);
  testing::ExpectRefusedAndUntouched(install_, {"restore", install_.Root(), servers.copy},
                                     AbsentConfig());
  const std::string inventory = testing::RunBackupsInProcess({install_.Root()}).out;
  // At 120 seconds the servers set is the newest and is listed first, with the failed open as its
  // problem. The listing still goes on to the velkor.dat sets after it.
  EXPECT_TRUE(inventory.starts_with(
      testing::Lines({"1.Backup=" + servers.copy_name, "1.Path=" + servers.copy,
                      "1.Target=" + platform::JoinPath("data", "servers.dat"),
                      "1.Created=2026-12-19T02:46:05Z", "1.Bytes=768", "1.Verified=false",
                      "1.Problem=" + AbsentConfig(), "2.Backup=" + newer_.copy_name})))
      << inventory;
  // Only the two velkor.dat sets verify, and the Absent line names the newer of them, not the
  // newest set of all. Bytes also counts the set that did not verify: 768 + 2 * 8192 = 17152.
  EXPECT_TRUE(
      inventory.ends_with(testing::Lines({"Absent.1=velkor.dat", "Absent.1.Restore=" + newer_.copy,
                                          "Sets=3", "Verified=2", "Bytes=17152"})))
      << inventory;
}

// log and diff read the sets of the absent file; its current state is a gap.
TEST_F(RestoreAbsentConfigTest, LogAndDiffReadTheSetsOfTheAbsentFile) {
  const testing::CommandResult log = testing::RunBackupsInProcess({install_.Root(), "log"});
  EXPECT_EQ(log.status, 0) << log.err;
  const std::vector<std::string> lines = testing::SplitLines(log.out);
  // The checks below use fixed positions: four lines open the step, index 9 holds its count of
  // changed fields and the last three lines are the gap. Any other length has to stop the test
  // before they are read.
  ASSERT_EQ(lines.size(), 13u) << log.out;
  // A step runs from the older set to the newer and carries the time of the newer one. The two
  // copies differ only in SysopName, which gives the single changed field.
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
            (std::vector<std::string>{"Step.1.From=" + older_.copy, "Step.1.To=" + newer_.copy,
                                      "Step.1.Created=2026-12-19T02:45:05Z",
                                      "Step.1.Target=velkor.dat"}));
  EXPECT_EQ(lines[9], "Step.1.ChangedFields=1");
  // The absent file has no modification time, so the gap shows the zero time of 1970. The log
  // still ends with status 0.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 10, lines.end()),
            (std::vector<std::string>{"Gap.1.Backup=current", "Gap.1.Created=1970-01-01T00:00:00Z",
                                      "Gap.1=" + AbsentConfig()}));

  // One set is given by its full path and the other by its bare name. The output gives the full
  // path for both, so either form has to find the set.
  const testing::CommandResult diff =
      testing::RunBackupsInProcess({install_.Root(), "diff", older_.copy, newer_.copy_name});
  EXPECT_EQ(diff.status, 0) << diff.err;
  const std::vector<std::string> change = testing::SplitLines(diff.out);
  EXPECT_EQ(std::vector<std::string>(change.begin(), change.begin() + 4),
            (std::vector<std::string>{"From=" + older_.copy, "To=" + newer_.copy,
                                      "Created=2026-12-19T02:45:05Z", "Target=velkor.dat"}));
  EXPECT_EQ(change.back(), "ChangedFields=1");

  // With a single set, diff compares it with the file in place. There is none, so the command
  // fails with status 2 and prints nothing, where log reports the same absence as a gap.
  const testing::CommandResult current =
      testing::RunBackupsInProcess({install_.Root(), "diff", newer_.copy});
  EXPECT_EQ(current.status, 2);
  EXPECT_EQ(current.out, "");
  EXPECT_EQ(current.err, testing::BackupsErrorLine(AbsentConfig()));
}

}  // namespace
}  // namespace corvane
