// corvane-backups log and diff on the demo installation after a sequence of
// applies to three files (a changed field, a server record, an appended
// archive record), a change made behind corvane's back, a restore and a
// last apply: every step equals the preview of the apply that made it (plus
// the outside change), a diff of the first and the current snapshot is the
// composed change, and a tampered or incomplete set is a gap that the steps
// around it bridge. Nothing is created or changed.
#include "backups/history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hash/sha256.h"
#include "install/root.h"
#include "layout/leaf_fields.h"
#include "layout/leaf_value.h"
#include "layout/load_catalog.h"
#include "platform/path_text.h"
#include "preview/preview_program.h"
#include "support/backup_set_files.h"
#include "support/command.h"
#include "support/installation.h"
#include "support/installation_checks.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::CommandResult;
using testing::RunBackupsInProcess;

std::string ValueOf(const std::vector<std::string>& lines, const std::string& key) {
  for (const std::string& line : lines) {
    if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
  }
  return std::string();
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The lines of a preview from RecordsBefore= on: the change alone.
std::vector<std::string> ChangeLines(const std::string& preview) {
  std::vector<std::string> lines = testing::SplitLines(preview);
  const auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with("RecordsBefore=");
  });
  return std::vector<std::string>(first, lines.end());
}

std::vector<std::string> Prefixed(const std::string& prefix,
                                  const std::vector<std::string>& lines) {
  std::vector<std::string> prefixed;
  for (const std::string& line : lines) prefixed.push_back(prefix + line);
  return prefixed;
}

// One apply of the sequence: the change its preview showed and its backup.
struct Applied {
  std::vector<std::string> change;
  std::string backup;  // the Backup= path
  std::string created;
};

// The demo installation as corvane-make-demo makes it, with the sequence
// applied. Every set is dated a minute after the one before, as commits by
// hand are, so the order never rests on the file system's clock.
class DemoHistory {
 public:
  DemoHistory() {
    const CommandResult made = testing::RunChild("corvane-make-demo", {tmp_.File("demo")});
    EXPECT_EQ(made.status, 0) << made.err;
    root_ = ResolveRoot(tmp_.File("demo"));
    testing::WriteFileText(tmp_.File("telnet.ini"), "[Fields]\r\nPort=2323\r\nMaxIPs=4\r\n");
    testing::WriteFileText(tmp_.File("7z.ini"),
                           "[Fields]\r\nActive=true\r\nDescription=7-Zip (Windows)\r\n"
                           "Pack=7z a %1 @%2\r\n");
    testing::WriteFileText(tmp_.File("config.ini"), "[Fields]\r\nVISLogFiles=30\r\n");

    sysop_ = Apply({"set", root_, "SysopName", "Mara J. Quill"});
    server_ = Apply({"set-server", root_, "telnet", tmp_.File("telnet.ini")});
    archive_ = Apply({"set-archive", root_, "7z", "Windows", tmp_.File("7z.ini")});
    ChangeBehindCorvanesBack();
    config_ = Apply({"set-config", root_, tmp_.File("config.ini")});
    restore_ = Apply({"restore", root_, server_.backup});
    sysop_back_ = Apply({"set", root_, "SysopName", "Mara Quill"});
    testing::SetModificationTime(Path("velkor.dat"), testing::kBaseSeconds + 600);
    testing::SetModificationTime(Path("data/archive.dat"), testing::kBaseSeconds + 660);
    testing::SetModificationTime(Path("data/servers.dat"), testing::kBaseSeconds + 720);
  }

  const std::string& Root() const { return root_; }
  std::string Path(const std::string& relative) const {
    return platform::JoinPath(root_, relative);
  }

  // The outside change: a program other than corvane renames the board and
  // sets a new sysop password in velkor.dat.
  void ChangeBehindCorvanesBack() {
    Bytes config = testing::ReadFileBytesForTest(Path("velkor.dat"));
    const std::unique_ptr<TRecordCatalog> catalog = LoadRecordCatalog(root_);
    const TRecordType& type = *catalog->FindType("RecConfig");
    ParseLeafValue(config, 0, RequireLeaf(type, "BBSName"), "Harbour Light Online");
    ParseLeafValue(config, 0, RequireLeaf(type, "SysPass"), kOutsidePassword);
    testing::WriteFileBytes(Path("velkor.dat"), config);
  }

  Applied Apply(const Arguments& plan) {
    const CommandResult preview = testing::RunEntry(
        [&](Output& out, Output& err) { return RunPreviewProgram(plan, out, err); });
    EXPECT_EQ(preview.status, 0) << preview.err;
    Arguments apply = plan;
    apply.push_back("--apply");
    const CommandResult applied = testing::RunInProcess(apply);
    EXPECT_EQ(applied.status, 0) << applied.err;
    const std::string backup = ValueOf(testing::SplitLines(applied.out), "Backup");
    const std::int64_t at = 60 * ++applies_;
    testing::SetModificationTime(backup, testing::kBaseSeconds + at);
    return {ChangeLines(preview.out), backup, Created(at)};
  }

  // kBaseSeconds + `at` as the lines print it (2026-12-19T02:44:05Z + at).
  static std::string Created(std::int64_t at) {
    const std::int64_t seconds = 5 + at;
    const std::int64_t minutes = 44 + seconds / 60;
    char text[32];
    std::snprintf(text, sizeof text, "2026-12-19T%02d:%02d:%02dZ",
                  static_cast<int>(2 + minutes / 60), static_cast<int>(minutes % 60),
                  static_cast<int>(seconds % 60));
    return text;
  }

  static std::vector<std::string> Header(std::size_t n, const std::string& from,
                                         const std::string& to, const std::string& created,
                                         const std::string& target) {
    const std::string step = "Step." + std::to_string(n) + ".";
    return {step + "From=" + from, step + "To=" + to, step + "Created=" + created,
            step + "Target=" + target};
  }

  static void Append(std::vector<std::string>& lines, const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
  }

  // What the first sysop change and the outside change did together, in
  // the record's field order.
  static std::vector<std::string> SysopAndOutsideChange() {
    return {"RecordsBefore=1",
            "RecordsAfter=1",
            "Before.0.BBSName=Harbour Light BBS",
            "After.0.BBSName=Harbour Light Online",
            "Before.0.SysopName=Mara Quill",
            "After.0.SysopName=Mara J. Quill",
            "SecretChanged.0.SysPass=true",
            "HiddenBytesChanged=0",
            "ChangedFields=3"};
  }

  static constexpr char kOutsidePassword[] = "tide-77";

  testing::TempDir tmp_;
  std::string root_;
  int applies_ = 0;
  Applied sysop_, server_, archive_, config_, restore_, sysop_back_;
};

CommandResult ExpectReadOnly(const DemoHistory& demo, const Arguments& args) {
  const testing::Tree before = testing::SnapshotTree(demo.Root());
  const CommandResult result = RunBackupsInProcess(args);
  testing::ExpectSameTree(before, testing::SnapshotTree(demo.Root()));
  return result;
}

TEST(BackupsLogTest, EveryStepIsThePreviewOfTheApplyThatMadeIt) {
  const DemoHistory demo;
  std::vector<std::string> expected;
  // velkor.dat: the sysop change with the outside change, the configuration
  // request, the sysop put back.
  DemoHistory::Append(expected, DemoHistory::Header(1, demo.sysop_.backup, demo.config_.backup,
                                                    demo.config_.created, "velkor.dat"));
  DemoHistory::Append(expected, Prefixed("Step.1.", DemoHistory::SysopAndOutsideChange()));
  DemoHistory::Append(expected, DemoHistory::Header(2, demo.config_.backup, demo.sysop_back_.backup,
                                                    demo.sysop_back_.created, "velkor.dat"));
  DemoHistory::Append(expected, Prefixed("Step.2.", demo.config_.change));
  DemoHistory::Append(expected, DemoHistory::Header(3, demo.sysop_back_.backup, "current",
                                                    DemoHistory::Created(600), "velkor.dat"));
  DemoHistory::Append(expected, Prefixed("Step.3.", demo.sysop_back_.change));
  // archive.dat: the appended record.
  const std::string archive = platform::JoinPath("data", "archive.dat");
  const std::string servers = platform::JoinPath("data", "servers.dat");
  DemoHistory::Append(expected, DemoHistory::Header(4, demo.archive_.backup, "current",
                                                    DemoHistory::Created(660), archive));
  DemoHistory::Append(expected, Prefixed("Step.4.", demo.archive_.change));
  // servers.dat: the server change and its restore.
  DemoHistory::Append(expected, DemoHistory::Header(5, demo.server_.backup, demo.restore_.backup,
                                                    demo.restore_.created, servers));
  DemoHistory::Append(expected, Prefixed("Step.5.", demo.server_.change));
  DemoHistory::Append(expected, DemoHistory::Header(6, demo.restore_.backup, "current",
                                                    DemoHistory::Created(720), servers));
  DemoHistory::Append(expected, Prefixed("Step.6.", demo.restore_.change));

  const CommandResult log = ExpectReadOnly(demo, {demo.Root(), "log"});
  EXPECT_EQ(log.err, "");
  EXPECT_EQ(log.status, 0);
  EXPECT_EQ(log.out, Joined(expected));
  EXPECT_EQ(log.out.find(DemoHistory::kOutsidePassword), std::string::npos);
  // The appended record shows only its new fields.
  EXPECT_NE(log.out.find("Step.4.After.4.Description=7-Zip (Windows)\r\n"), std::string::npos);
  EXPECT_EQ(log.out.find("Step.4.Before."), std::string::npos);

  // Named files, in the order named, without regard to case; each once.
  const CommandResult named =
      ExpectReadOnly(demo, {demo.Root(), "log", "SERVERS.DAT", "archive.dat", "servers.dat"});
  EXPECT_EQ(named.status, 0) << named.err;
  const std::vector<std::string> lines = testing::SplitLines(named.out);
  EXPECT_EQ(lines.front(), "Step.1.From=" + demo.server_.backup);
  EXPECT_EQ(ValueOf(lines, "Step.3.From"), demo.archive_.backup);
  EXPECT_EQ(ValueOf(lines, "Step.4.From"), "");
  // A target without sets has no steps.
  const CommandResult none = ExpectReadOnly(demo, {demo.Root(), "log", "event.dat"});
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(none.out, "");

  // A snapshot printed is one restore takes as printed.
  for (const std::string& line : testing::SplitLines(log.out)) {
    if (!line.ends_with(".dat") || line.find(".From=") == std::string::npos) continue;
    const std::string backup = line.substr(line.find('=') + 1);
    EXPECT_EQ(testing::RunInProcess({"restore", demo.Root(), backup}).status, 0) << backup;
  }
}

TEST(BackupsLogTest, TheRealProgramPrintsTheSameBytes) {
  const DemoHistory demo;
  const CommandResult child = testing::RunChild("corvane-backups", {demo.Root(), "log"});
  EXPECT_EQ(child.err, "");
  EXPECT_EQ(child.status, 0);
  EXPECT_EQ(child.out, RunBackupsInProcess({demo.Root(), "log"}).out);
  EXPECT_TRUE(child.out.starts_with("Step.1.From=")) << child.out;
}

TEST(BackupsDiffTest, TheFirstAgainstTheCurrentIsTheComposedChange) {
  const DemoHistory demo;
  const std::vector<std::string> composed = {"RecordsBefore=1",
                                             "RecordsAfter=1",
                                             "Before.0.BBSName=Harbour Light BBS",
                                             "After.0.BBSName=Harbour Light Online",
                                             "SecretChanged.0.SysPass=true",
                                             "Before.0.VISLog.Files=14",
                                             "After.0.VISLog.Files=30",
                                             "HiddenBytesChanged=0",
                                             "ChangedFields=3"};
  const std::string bare = fs::path(demo.sysop_.backup).filename().string();
  // Windows takes a slash for a backslash, as restore does.
  std::string slashed = demo.sysop_.backup;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  for (const Arguments& args :
       std::vector<Arguments>{{demo.Root(), "diff", demo.sysop_.backup},
                              {demo.Root(), "diff", bare, "current"},
                              {demo.Root(), "diff", slashed},
                              {demo.Root(), "Diff", demo.sysop_.backup, "CURRENT"}}) {
    SCOPED_TRACE(args[2]);
    const CommandResult diff = ExpectReadOnly(demo, args);
    EXPECT_EQ(diff.err, "");
    EXPECT_EQ(diff.status, 0);
    std::vector<std::string> expected = {"From=" + demo.sysop_.backup, "To=current",
                                         "Created=2026-12-19T02:54:05Z", "Target=velkor.dat"};
    DemoHistory::Append(expected, composed);
    EXPECT_EQ(diff.out, Joined(expected));
  }
  // Between two sets, either way round; a set against itself changes nothing.
  const CommandResult forward =
      RunBackupsInProcess({demo.Root(), "diff", demo.config_.backup, demo.sysop_back_.backup});
  EXPECT_EQ(ChangeLines(forward.out), demo.config_.change);
  EXPECT_EQ(ValueOf(testing::SplitLines(forward.out), "Created"), demo.sysop_back_.created);
  const CommandResult same =
      RunBackupsInProcess({demo.Root(), "diff", demo.config_.backup, demo.config_.backup});
  EXPECT_EQ(ChangeLines(same.out),
            (std::vector<std::string>{"RecordsBefore=1", "RecordsAfter=1", "HiddenBytesChanged=0",
                                      "ChangedFields=0"}));
}

// The steps around a set that is never read: a tampered digest sidecar, an
// incomplete set, and a current file that no longer fits its layout.
TEST(BackupsLogTest, AGapIsNamedAndTheStepsAroundItStillPrint) {
  DemoHistory demo;
  testing::WriteFileText(demo.config_.backup + ".sha256",
                         Sha256Hex(BytesOf("other bytes")) + "  x\r\n");
  fs::remove(demo.restore_.backup + ".sha256");
  // A set that names a file of personal data: a directory stands where
  // users.dat would be, so opening it would fail with another message than
  // the refusal of its name.
  fs::create_directories(demo.Path("data/users.dat"));
  const testing::WrittenSet personal =
      testing::WriteBackupSet(demo.Root(), "velkor", testing::TestId(1), Bytes(100, 0),
                              platform::JoinPath("data", "users.dat"), 900);
  const Bytes archive = testing::ReadFileBytesForTest(demo.Path("data/archive.dat"));
  testing::WriteFileBytes(demo.Path("data/archive.dat"), Bytes(archive.begin(), archive.end() - 1));
  testing::SetModificationTime(demo.Path("data/archive.dat"), testing::kBaseSeconds + 660);

  const CommandResult log = ExpectReadOnly(demo, {demo.Root(), "log"});
  EXPECT_EQ(log.err, "");
  EXPECT_EQ(log.status, 0);
  std::vector<std::string> expected = {"Gap.1.Backup=" + demo.config_.backup,
                                       "Gap.1.Created=" + demo.config_.created,
                                       "Gap.1=Backup checksum verification failed."};
  DemoHistory::Append(expected, DemoHistory::Header(1, demo.sysop_.backup, demo.sysop_back_.backup,
                                                    demo.sysop_back_.created, "velkor.dat"));
  std::vector<std::string> across = DemoHistory::SysopAndOutsideChange();
  across.insert(across.begin() + 7, {"Before.0.VISLog.Files=14", "After.0.VISLog.Files=30"});
  across.back() = "ChangedFields=4";
  DemoHistory::Append(expected, Prefixed("Step.1.", across));
  DemoHistory::Append(expected, DemoHistory::Header(2, demo.sysop_back_.backup, "current",
                                                    DemoHistory::Created(600), "velkor.dat"));
  DemoHistory::Append(expected, Prefixed("Step.2.", demo.sysop_back_.change));
  const std::vector<std::string> lines = testing::SplitLines(log.out);
  ASSERT_GE(lines.size(), expected.size());
  EXPECT_EQ(Joined(std::vector<std::string>(
                lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(expected.size()))),
            Joined(expected));
  // archive.dat: its set reads, the current file does not fit.
  EXPECT_EQ(ValueOf(lines, "Gap.2.Backup"), "current");
  EXPECT_EQ(ValueOf(lines, "Gap.2.Created"), DemoHistory::Created(660));
  EXPECT_EQ(ValueOf(lines, "Gap.2"), "Snapshot size does not fit the record layout.");
  // servers.dat: the incomplete set is a gap, the step runs across it.
  EXPECT_EQ(ValueOf(lines, "Gap.3.Backup"), demo.restore_.backup);
  EXPECT_EQ(ValueOf(lines, "Gap.3.Created"), demo.restore_.created);
  EXPECT_EQ(ValueOf(lines, "Gap.3"), "Backup set is incomplete.");
  EXPECT_EQ(ValueOf(lines, "Step.3.From"), demo.server_.backup);
  EXPECT_EQ(ValueOf(lines, "Step.3.To"), "current");
  EXPECT_EQ(ValueOf(lines, "Step.3.Unchanged"), "true");
  // users.dat comes last in the catalog's order, and is never opened.
  EXPECT_EQ(ValueOf(lines, "Step.4.From"), "");
  EXPECT_EQ(ValueOf(lines, "Gap.4.Backup"), personal.copy);
  EXPECT_EQ(lines.back(), "Gap.4=users.dat holds personal data and is not accessible.");

  // diff refuses what the log names as a gap, with the same reason.
  for (const auto& [set, message] : std::vector<std::pair<std::string, std::string>>{
           {demo.config_.backup, "Backup checksum verification failed."},
           {demo.restore_.backup, "Backup set is incomplete."}}) {
    const CommandResult diff = ExpectReadOnly(demo, {demo.Root(), "diff", set});
    EXPECT_EQ(diff.status, 2);
    EXPECT_EQ(diff.out, "");
    EXPECT_EQ(diff.err, testing::BackupsErrorLine(message));
  }
}

TEST(BackupsDiffTest, RefusalsPrintOneLineAndNothingElse) {
  const DemoHistory demo;
  const std::string r = demo.Root();
  const std::string usage = "Use corvane-backups ROOT diff SET [SET | current].";
  const std::string outside = demo.Path("velkor.dat");
  const std::vector<std::pair<Arguments, std::string>> cases = {
      {{r, "diff"}, usage},
      {{r, "diff", demo.sysop_.backup, "current", "x"}, usage},
      {{r, "diff", demo.sysop_.backup, demo.server_.backup},
       "The two snapshots are of different targets."},
      {{r, "diff", "current", "current"}, "Name a backup set to compare with current."},
      {{r, "diff", outside}, "No backup set of this root is named \"" + outside + "\"."},
      {{r, "diff", "corvane-velkor-00000000-0000-4000-8000-000000000000.dat"},
       "No backup set of this root is named "
       "\"corvane-velkor-00000000-0000-4000-8000-000000000000.dat\"."},
      {{r, "diff", demo.sysop_.backup + ".sha256"},
       "No backup set of this root is named \"" + demo.sysop_.backup + ".sha256\"."},
      {{r, "log", "users.dat"}, "users.dat holds personal data and is not accessible."},
      {{r, "log", "velkor.dat", "callers.dat"},
       "callers.dat holds personal data and is not accessible."},
      {{r, "log", "notes.dat"}, "Unknown Velkor DAT file; see --help."},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args.back());
    const CommandResult result = ExpectReadOnly(demo, args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, testing::BackupsErrorLine(message));
  }
}

// A set that verifies as restore verifies it, yet holds a string length
// above its field's capacity: the steps it takes part in name the problem in
// place of their change, and diff refuses it with the message list gives.
TEST(BackupsLogTest, AValueThatCannotBeFormattedIsTheStepsProblem) {
  testing::Installation install;
  const std::string root = ResolveRoot(install.Root());
  const std::unique_ptr<TRecordCatalog> catalog = LoadRecordCatalog(root);
  const TLeaf& name = RequireLeaf(*catalog->FindType("RecConfig"), "BBSName");
  Bytes damaged = install.Config();
  damaged[static_cast<std::size_t>(name.Offset)] = 200;
  const testing::WrittenSet good = testing::WriteBackupSet(root, "velkor", testing::TestId(1),
                                                           install.Config(), "velkor.dat", 0);
  const testing::WrittenSet bad =
      testing::WriteBackupSet(root, "velkor", testing::TestId(2), damaged, "velkor.dat", 60);
  const std::string message = "Invalid Pascal short-string length in BBSName.";

  const CommandResult log = RunBackupsInProcess({root, "log"});
  EXPECT_EQ(log.status, 0) << log.err;
  const std::vector<std::string> lines = testing::SplitLines(log.out);
  ASSERT_EQ(lines.size(), 10u) << log.out;
  EXPECT_EQ(lines[0], "Step.1.From=" + good.copy);
  EXPECT_EQ(lines[4], "Step.1.Problem=" + message);
  EXPECT_EQ(lines[5], "Step.2.From=" + bad.copy);
  EXPECT_EQ(lines[6], "Step.2.To=current");
  EXPECT_EQ(lines[9], "Step.2.Problem=" + message);

  const CommandResult diff = RunBackupsInProcess({root, "diff", bad.copy_name});
  EXPECT_EQ(diff.status, 2);
  EXPECT_EQ(diff.out, "");
  EXPECT_EQ(diff.err, testing::BackupsErrorLine(message));
}

}  // namespace
}  // namespace corvane
