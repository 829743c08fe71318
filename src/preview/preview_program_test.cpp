// corvane-preview through its in-process entry and as the built program: each
// write command previewed on a test installation and then really applied,
// the preview's change compared with what `list` shows afterwards and with
// the bytes on disk; refusals with corvane's own messages; nothing touched.
#include "preview/preview_program.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "install/root.h"
#include "layout/leaf_fields.h"
#include "layout/leaf_value.h"
#include "layout/load_catalog.h"
#include "platform/path_text.h"
#include "support/build_facts.h"
#include "support/change_check.h"
#include "support/command.h"
#include "support/installation.h"
#include "support/installation_checks.h"
#include "support/record_bytes.h"
#include "support/record_fixtures.h"
#include "support/running_program.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

using testing::CommandResult;
using testing::Installation;
using testing::Lines;
using testing::SnapshotTree;
using testing::SplitLines;

// Runs the preview's entry inside the test process with the two outputs that RunEntry supplies, so
// a test can check status, standard output and standard error separately.
// TheBuiltProgramPrintsTheSameBytes ties these results to those of the real executable.
CommandResult RunPreview(const Arguments& args) {
  return testing::RunEntry(
      [&](Output& out, Output& err) { return RunPreviewProgram(args, out, err); });
}

// An A49 installation with a record in every file the write commands change:
// velkor.dat with names and a sysop password, servers.dat, event.dat,
// archive.dat, protocol.dat and security.dat.
class PreviewRoot {
 public:
  // Fills the installation with known values that the tests quote back, so changing a value or the
  // order of records here changes expected lines further down. The catalog is read from the
  // installation itself because the offset of SysPass comes from its RecConfig type. SaveConfig
  // follows the three edits of the configuration record, so velkor.dat on disk holds them all.
  explicit PreviewRoot(testing::InstallationOptions options = {}) : install_(options) {
    install_.SetConfigField("BBSName", "Harbour Light BBS");
    install_.SetConfigField("SysopName", "Mara Quill");
    const std::unique_ptr<TRecordCatalog> catalog = LoadRecordCatalog(install_.Root());
    ParseLeafValue(install_.Config(), 0, RequireLeaf(*catalog->FindType("RecConfig"), "SysPass"),
                   "lantern-42");
    install_.SaveConfig();
    // The order fixes the record numbers that tests expect: TELNET is record 0 and starts active
    // (Before.0.Active=true), SSH is record 1 (SecretChanged.1.KeyPass). FTP starts inactive, so
    // disabling the servers has no Active value to change in record 2.
    install_.WriteFile(
        "data/servers.dat",
        testing::Concatenate(
            {testing::ServerRecord({.protocol = "TELNET", .port = 23, .ipv4 = "0.0.0.0"}),
             testing::ServerRecord({.protocol = "SSH", .port = 22, .ipv6 = "::"}),
             testing::ServerRecord({.protocol = "FTP", .active = false, .port = 21})}));
    install_.WriteFile("data/event.dat", testing::records::Events());
    install_.WriteFile(
        "data/archive.dat",
        testing::Concatenate(
            {testing::ArchiveRecord({.description = "ZIP (Windows)",
                                     .extension = "ZIP",
                                     .pack = "zip -9 %1 @%2",
                                     .unpack = "unzip -o %1 -d %2"}),
             testing::ArchiveRecord({.os_type = 3, .description = "7-Zip", .extension = "7Z"})}));
    // The tests rely on this file holding three records, numbered 0 to 2, with key Z in record 0.
    // A created record therefore becomes number 3.
    install_.WriteFile("data/protocol.dat", testing::records::Protocols());
    install_.WriteFile("data/security.dat", testing::records::SecurityLevels());
  }

  const std::string& Root() const { return install_.Root(); }
  // The installation's WriteFile works through this const reference, so a test can still replace a
  // file after construction, as the one with the damaged BBSName does.
  const Installation& Install() const { return install_; }

  // Writes the request inside the installation, so it must be called before a test takes its
  // snapshot of the tree; called later, the new file itself would count as a difference. Using a
  // name again replaces the earlier request, as the credential test does in its loop.
  std::string Request(const std::string& name, const std::string& text) const {
    install_.WriteFile(name, BytesOf(text));
    return install_.PathOf(name);
  }

  // The value lines `list ROOT FILE` prints, and its record count.
  std::vector<std::string> List(const std::string& file, std::size_t& records) const {
    // The first two lines of the listing are a heading, and the number after "=" in the second is
    // the record count. Both are removed, so what is returned holds value lines alone, ready for
    // ByRecord.
    const CommandResult result = testing::RunInProcess({"list", Root(), file});
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<std::string> lines = SplitLines(result.out);
    EXPECT_GE(lines.size(), 2u);
    records = std::stoul(lines[1].substr(lines[1].find('=') + 1));
    lines.erase(lines.begin(), lines.begin() + 2);
    return lines;
  }

  // Loads the catalog on first use and keeps it in catalog_, since the returned type belongs to
  // the catalog. Keep the reference no longer than this PreviewRoot lives.
  const TRecordType& TypeOf(const std::string& file) {
    if (!catalog_) catalog_ = LoadRecordCatalog(Root());
    return RecordTypeOf(*catalog_, RequireDataFile(file));
  }

 private:
  Installation install_;
  // Null until the first call of TypeOf. The constructor uses a catalog of its own, which is freed
  // when it returns.
  std::unique_ptr<TRecordCatalog> catalog_;
};

// "R.PATH=VALUE" of a list line split at the record's dot and the first "=".
struct ListValue {
  // Counts from 0, like the record numbers in the output of list and of the preview.
  std::size_t record;
  std::string key;  // PATH
  std::string value;
};

// Groups value lines by their record number, keeping their order within a record. Only the first
// dot and the first "=" split a line, so paths may contain dots and values may contain "=":
// "2.A.B=x=y" becomes record 2, key "A.B", value "x=y". Each line must have both separators and
// begin with a number.
std::vector<std::vector<ListValue>> ByRecord(const std::vector<std::string>& lines) {
  std::vector<std::vector<ListValue>> records;
  for (const std::string& line : lines) {
    const std::size_t dot = line.find('.');
    const std::size_t equals = line.find('=');
    const std::size_t record = std::stoul(line.substr(0, dot));
    // Grows the list up to the number just read, so a record without value lines keeps an empty
    // entry and later records stay at their own index.
    if (records.size() <= record) records.resize(record + 1);
    records[record].push_back(
        {record, line.substr(dot + 1, equals - dot - 1), line.substr(equals + 1)});
  }
  return records;
}

// The change lines that two listings of a file imply: the changed values of
// the records both hold, the whole records only one holds.
std::vector<std::string> ListedChange(const std::vector<std::string>& before,
                                      std::size_t records_before,
                                      const std::vector<std::string>& after,
                                      std::size_t records_after) {
  std::vector<std::vector<ListValue>> old_values = ByRecord(before);
  std::vector<std::vector<ListValue>> new_values = ByRecord(after);
  // ByRecord knows just the records that had lines. Sizing both lists to the reported counts makes
  // each index below a count valid in the loop, also for trailing records that list shows nothing
  // of.
  old_values.resize(records_before);
  new_values.resize(records_after);
  std::vector<std::string> lines = {"RecordsBefore=" + std::to_string(records_before),
                                    "RecordsAfter=" + std::to_string(records_after)};
  // Builds one line in the preview's form: side "Before." with record 0, key "Active" and value
  // "true" gives "Before.0.Active=true".
  const auto line = [](const char* side, const ListValue& v) {
    return side + std::to_string(v.record) + "." + v.key + "=" + v.value;
  };
  // Runs to the larger count so that appended and removed records are both reached. With 3 records
  // before and 4 after, records 0 to 2 are compared value by value, and record 3 is written out
  // whole as After. lines.
  for (std::size_t r = 0; r < std::max(records_before, records_after); ++r) {
    if (r < records_before && r < records_after) {
      EXPECT_EQ(old_values[r].size(), new_values[r].size());
      // Values are paired by position, which works because both listings lay a record out by the
      // same type. The double bound keeps the index valid on both sides if the size check above
      // has failed, since EXPECT_EQ lets the test go on.
      for (std::size_t i = 0; i < old_values[r].size() && i < new_values[r].size(); ++i) {
        if (old_values[r][i].value == new_values[r][i].value) continue;
        lines.push_back(line("Before.", old_values[r][i]));
        lines.push_back(line("After.", new_values[r][i]));
      }
    } else {
      // Here r lies below exactly one of the two counts, so the same condition picks both the side
      // that holds the record and its prefix.
      for (const ListValue& v : r < records_before ? old_values[r] : new_values[r]) {
        lines.push_back(line(r < records_before ? "Before." : "After.", v));
      }
    }
  }
  return lines;
}

// The Before./After. lines and record counts of a printed change, without
// its secrets and its two closing counts.
std::vector<std::string> ValueLines(const std::string& change) {
  // ListedChange produces none of the three kinds of line dropped here, so keeping them would make
  // the comparison in PreviewThenApply fail. They are not lost to the test: CheckPrintedChange
  // receives the change uncut.
  std::vector<std::string> lines;
  for (const std::string& line : SplitLines(change)) {
    if (!line.starts_with("SecretChanged.") && !line.starts_with("HiddenBytesChanged=") &&
        !line.starts_with("ChangedFields=")) {
      lines.push_back(line);
    }
  }
  return lines;
}

// One write previewed, then applied.
struct Previewed {
  std::string target;  // the preview's Target=
  std::string change;  // the preview's lines after corvane's plan and Target=
  // Stays empty when the apply printed no Backup= line; a caller that restores from it must check
  // first.
  std::string backup;  // the backup copy the apply made
};

// Previews `args` (a plan's argument list) on `root` and proves: the preview
// prints corvane's plan, the target, and then the change, touches nothing;
// the apply that follows replaces that target and changes exactly what the
// change says, by `list` and by the bytes.
Previewed PreviewThenApply(PreviewRoot& root, const Arguments& args, const std::string& file,
                           const std::string& target) {
  // Taken before the first run, so that anything the preview writes or creates shows up as a
  // difference. The apply comes much later, after the comparison.
  const testing::Tree tree = SnapshotTree(root.Root());
  const CommandResult preview = RunPreview(args);
  EXPECT_EQ(preview.status, 0) << preview.err;
  EXPECT_EQ(preview.err, "");
  testing::ExpectSameTree(tree, SnapshotTree(root.Root()));
  const CommandResult plan = testing::RunInProcess(args);
  EXPECT_EQ(plan.status, 0) << plan.err;
  EXPECT_TRUE(plan.out.starts_with("Action=Plan\r\n")) << plan.out;
  // The rest is cut off by the length of the plan, which makes sense only if the preview begins
  // with exactly that text. Otherwise the function records the failure and returns an empty result
  // without applying anything.
  if (!preview.out.starts_with(plan.out)) {
    ADD_FAILURE() << "the preview does not begin with the plan:\n" << preview.out;
    return {};
  }
  Previewed result;
  const std::string after_plan = preview.out.substr(plan.out.size());
  const std::size_t target_end = after_plan.find("\r\n");
  EXPECT_TRUE(after_plan.starts_with("Target=")) << after_plan;
  if (target_end == std::string::npos) return {};
  // "Target=" has 7 characters. For "Target=ab" followed by CR LF, target_end is 9, so the path is
  // the 2 characters from position 7 and the change starts at 11, after the line end.
  result.target = after_plan.substr(7, target_end - 7);
  result.change = after_plan.substr(target_end + 2);
  EXPECT_TRUE(result.change.starts_with("RecordsBefore=")) << "no refusal or warning expected";

  std::size_t records_before = 0;
  std::size_t records_after = 0;
  // The listing and the bytes of the old state must be read before the apply below replaces the
  // file; afterwards there would be nothing left to compare the Before. lines with.
  const std::vector<std::string> listed_before = root.List(file, records_before);
  const Bytes bytes_before = root.Install().ReadFile(target);
  Arguments apply = args;
  apply.push_back("--apply");
  const CommandResult applied = testing::RunInProcess(apply);
  EXPECT_EQ(applied.status, 0) << applied.err;
  // The backup's path is known only from the apply's own output. It is needed for the sidecar read
  // next and by callers that restore from it.
  for (const std::string& line : SplitLines(applied.out)) {
    if (line.starts_with("Backup=")) result.backup = line.substr(7);
  }
  // The commit's target sidecar names the file it replaced, below the root.
  const std::string replaced = testing::ReadFileTextForTest(result.backup + ".target");
  // The sidecar holds the target relative to the root, followed by a line end whose two characters
  // are cut off. Joined to the resolved root it must equal the path the preview had announced
  // before anything was written.
  EXPECT_EQ(result.target,
            platform::JoinPath(ResolveRoot(root.Root()), replaced.substr(0, replaced.size() - 2)));
  const std::vector<std::string> listed_after = root.List(file, records_after);
  // First of two independent proofs: the change is rebuilt from what list prints before and after
  // the apply, without using the preview's own output.
  EXPECT_EQ(ValueLines(result.change),
            ListedChange(listed_before, records_before, listed_after, records_after));
  // Second proof, from the file's bytes and its record type. It also covers what the comparison of
  // listings leaves out, namely the secrets, the hidden bytes and the closing counts.
  EXPECT_EQ(testing::CheckPrintedChange(root.TypeOf(file), bytes_before,
                                        root.Install().ReadFile(target), result.change),
            "")
      << result.change;
  return result;
}

// The change the restore of a write's backup must print: the same leaves
// with both sides exchanged.
std::string Reversed(const std::string& change) {
  // Works in two passes: first each line's prefix is exchanged, then the lines are put back in the
  // order the preview prints, RecordsBefore= first and Before. ahead of its After. line. Lines
  // with other prefixes, such as HiddenBytesChanged=, stay the same, because these counts do not
  // depend on direction.
  std::vector<std::string> lines = SplitLines(change);
  for (std::string& line : lines) {
    for (const auto& [from, to] :
         {std::pair{"RecordsBefore=", "RecordsAfter="},
          std::pair{"RecordsAfter=", "RecordsBefore="}, std::pair{"Before.", "After."},
          std::pair{"After.", "Before."}}) {
      if (line.starts_with(from)) {
        line = to + line.substr(std::string(from).size());
        // Stops after one exchange. Without it "RecordsBefore=3", just turned into
        // "RecordsAfter=3", would match the next pair and be turned back.
        break;
      }
    }
  }
  std::swap(lines[0], lines[1]);
  // A changed field "Before.0.X=a", "After.0.X=b" has become "After.0.X=a", "Before.0.X=b" and is
  // swapped into "Before.0.X=b", "After.0.X=a"; the extra step then passes the finished pair.
  // Lines of an appended record have no partner and stay where they are.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    // "After." has 6 characters, so the key is the record number with the path, such as
    // "0.SysopName". Including the number prevents a match with the same field of another record.
    // For lines of other kinds the key is meaningless, but the test of the prefix below discards
    // them.
    const std::string key = lines[i].substr(6, lines[i].find('=') - 6);  // after "After."
    if (lines[i].starts_with("After.") && lines[i + 1].starts_with("Before." + key + "=")) {
      std::swap(lines[i], lines[i + 1]);
      ++i;
    }
  }
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

struct WriteCase {
  const char* name;
  // The plan's argument list, without --apply: the preview refuses that word, and PreviewThenApply
  // appends it for the apply itself.
  Arguments args;
  const char* file;    // the DAT name for list
  const char* target;  // below ROOT
};

// Writes all request files into the root while building the list, hence before PreviewThenApply
// takes its snapshot. The cases cover fields changed in place as well as appended records, and
// some spell the command, field or protocol in another case to show that case does not matter.
std::vector<WriteCase> WriteCases(PreviewRoot& root) {
  const std::string r = root.Root();
  return {
      {"set", {"set", r, "bbsname", "Harbour Light Online"}, "velkor.dat", "velkor.dat"},
      {"set-config",
       {"SET-CONFIG", r,
        root.Request("config.ini",
                     "[Fields]\r\nSysopName=Ada\r\nVISLogLevel=3\r\nAskCodePage=UTF8\r\n")},
       "velkor.dat",
       "velkor.dat"},
      {"set-server",
       {"set-server", r, "telnet",
        root.Request("server.ini", "[Fields]\r\nPort=2323\r\nIPv4Adapter=10.0.0.1\r\n")},
       "servers.dat",
       "data/servers.dat"},
      {"disable-servers", {"disable-servers", r}, "servers.dat", "data/servers.dat"},
      {"ban-event (appends)",
       {"ban-event", r, root.Request("ban.ini", "[Fields]\r\nActive=true\r\nShell=ban.cmd %1\r\n")},
       "event.dat",
       "data/event.dat"},
      {"set-archive",
       {"set-archive", r, "zip", "windows",
        root.Request("zip.ini", "[Fields]\r\nDescription=Info-ZIP\r\nView=unzip -l %1\r\n")},
       "archive.dat",
       "data/archive.dat"},
      {"set-archive (appends)",
       {"set-archive", r, "arj", "Linux",
        root.Request("arj.ini",
                     "[Fields]\r\nActive=true\r\nDescription=ARJ\r\nUnpack=arj x %1\r\n")},
       "archive.dat",
       "data/archive.dat"},
      {"set-record",
       {"set-record", r, "protocol.dat",
        root.Request("kermit.ini",
                     "[Match]\r\nKey=K\r\n[Fields]\r\nActive=true\r\nDescription=Kermit\r\n")},
       "protocol.dat",
       "data/protocol.dat"},
      {"set-record (appends)",
       {"set-record", r, "security.dat",
        root.Request("level.ini",
                     "[Match]\r\nDescription=Member\r\n[Fields]\r\nTime=90\r\nAccessFlags=1,2\r\n"
                     "[Options]\r\nCreate=true\r\n")},
       "security.dat",
       "data/security.dat"},
      {"set-record velkor.dat",
       {"set-record", r, "velkor.dat",
        root.Request("velkor.ini", "[Fields]\r\nBBSLocation=Portsmouth\r\n")},
       "velkor.dat",
       "velkor.dat"},
  };
}

// Every write command, and then the restore of the backup it made: the
// restore's change is the exact reverse, and applying it brings the file
// back byte for byte.
TEST(PreviewCommand, EveryWriteShowsWhatItsApplyThenDoesAndTheRestoreShowsTheReverse) {
  // The loop has no condition because the cases, and so their number, exist only once a root has
  // been built. Each case gets a fresh root, so no write sees the result of another; one last root
  // is built just to find the end.
  for (std::size_t i = 0;; ++i) {
    PreviewRoot root;
    const std::vector<WriteCase> cases = WriteCases(root);
    if (i == cases.size()) break;
    const WriteCase& write = cases[i];
    SCOPED_TRACE(write.name);
    const Bytes original = root.Install().ReadFile(write.target);
    const Previewed forward = PreviewThenApply(root, write.args, write.file, write.target);
    // Demands at least one visible new value, so a request that happens to change nothing cannot
    // pass as a proven write.
    EXPECT_NE(forward.change.find("\r\nAfter."), std::string::npos) << forward.change;
    ASSERT_FALSE(forward.backup.empty());

    // The restore is itself a write command, so it goes through the same previews, apply and
    // proofs as the write it undoes.
    const Previewed back =
        PreviewThenApply(root, {"restore", root.Root(), forward.backup}, write.file, write.target);
    EXPECT_EQ(back.change, Reversed(forward.change));
    // Compared inside EXPECT_TRUE so that a failure does not print two whole files.
    EXPECT_TRUE(root.Install().ReadFile(write.target) == original);
  }
}

TEST(PreviewCommand, AnAppendedRecordShowsAllItsListedFields) {
  PreviewRoot root;
  const std::string request = root.Request(
      "new.ini",
      "[Match]\r\nKey=Q\r\n[Fields]\r\nDescription=Qmodem\r\n[Options]\r\nCreate=true\r\n");
  // No protocol has the key Q, so Create=true appends a record. The call also applies the write,
  // which is why the listing below already contains record 3. The whole change is compared here,
  // including the closing counts that ValueLines would drop.
  const Previewed appended =
      PreviewThenApply(root, {"set-record", root.Root(), "protocol.dat", request}, "protocol.dat",
                       "data/protocol.dat");
  std::size_t records = 0;
  std::vector<std::string> expected = {"RecordsBefore=3", "RecordsAfter=4"};
  for (const std::string& line : root.List("protocol.dat", records)) {
    if (line.starts_with("3.")) expected.push_back("After." + line);
  }
  // OSType, Active, Batch, Key, Description, SendCmd, RecvCmd; Res[1..20]
  // came into being unseen.
  expected.insert(expected.end(), {"HiddenBytesChanged=20", "ChangedFields=7"});
  EXPECT_EQ(SplitLines(appended.change), expected);
}

// A credential that changes is reported, never its value: neither the old
// nor the new one appears anywhere.
TEST(PreviewCommand, ACredentialChangePrintsNoValue) {
  PreviewRoot root;
  const struct {
    std::string file;
    std::string request;
    std::string line;
  } cases[] = {
      {"velkor.dat", "[Fields]\r\nSysPass=harbour-99\r\n", "SecretChanged.0.SysPass=true"},
      {"servers.dat", "[Match]\r\nProtocol=SSH\r\n[Fields]\r\nKeyPass=harbour-99\r\n",
       "SecretChanged.1.KeyPass=true"},
  };
  for (const auto& c : cases) {
    const std::string request = root.Request("secret.ini", c.request);
    const CommandResult preview = RunPreview({"set-record", root.Root(), c.file, request});
    EXPECT_EQ(preview.status, 0) << preview.err;
    // The secret's line comes directly before the closing counts, and the credential counts as one
    // changed field although no value of it is shown.
    EXPECT_TRUE(preview.out.ends_with(Lines({c.line, "HiddenBytesChanged=0", "ChangedFields=1"})))
        << preview.out;
    // The first is the SysPass that PreviewRoot stored, the second the new value in both requests.
    // Standard error is searched as well, since a message could quote a value.
    for (const char* secret : {"lantern-42", "harbour-99"}) {
      EXPECT_EQ(preview.out.find(secret), std::string::npos) << preview.out;
      EXPECT_EQ(preview.err.find(secret), std::string::npos);
    }
  }
}

TEST(PreviewCommand, AnUnchangedRequestPrintsUnchangedAndNoChangeLines) {
  PreviewRoot root;
  const std::string request =
      root.Request("same.ini", "[Match]\r\nKey=Z\r\n[Fields]\r\nDescription=Zmodem\r\n");
  const std::string summary = "HiddenBytesChanged=0";
  const testing::Tree tree = SnapshotTree(root.Root());
  // The value equals the name PreviewRoot stored, so the updated bytes match the current ones.
  // ChangePreview::Show then leaves out Target=, Refusal= and Warning= but still prints the record
  // counts and closing counts.
  const CommandResult set = RunPreview({"set", root.Root(), "BBSName", "Harbour Light BBS"});
  EXPECT_EQ(set.out, Lines({"Action=Unchanged", "RecordsBefore=1", "RecordsAfter=1", summary,
                            "ChangedFields=0"}));
  const CommandResult record = RunPreview({"set-record", root.Root(), "protocol.dat", request});
  EXPECT_EQ(record.out, Lines({"Action=Unchanged", "Record=0", "RecordsBefore=3", "RecordsAfter=3",
                               summary, "ChangedFields=0"}));
  testing::ExpectSameTree(tree, SnapshotTree(root.Root()));
}

// Res[1] is filler that list hides: its change is counted, not shown.
TEST(PreviewCommand, HiddenBytesAreCounted) {
  PreviewRoot root;
  const std::string request =
      root.Request("filler.ini", "[Match]\r\nKey=Y\r\n[Fields]\r\nRes[1]=7\r\nRes[20]=1\r\n");
  // Both listings are equal for this write, so the rebuilt change consists of the two record
  // counts alone. The two filler bytes, Res[1] and Res[20], are seen only by the check on the
  // file's bytes.
  const Previewed filler =
      PreviewThenApply(root, {"set-record", root.Root(), "protocol.dat", request}, "protocol.dat",
                       "data/protocol.dat");
  EXPECT_EQ(filler.change, Lines({"RecordsBefore=3", "RecordsAfter=3", "HiddenBytesChanged=2",
                                  "ChangedFields=0"}));
}

// What corvane refuses, corvane-preview refuses with the same line under its
// own name; neither changes a byte.
TEST(PreviewCommand, RefusalsAreCorvanesAndTouchNothing) {
  PreviewRoot root;
  const std::string r = root.Root();
  // The refusals come from different stages, such as an unknown field, a value with a tab, a
  // request that is not accepted and a backup that does not exist. All have the argument count of
  // a plan, so they get past AcceptPreviewArguments and meet the command's own checks.
  const std::vector<Arguments> cases = {
      {"set", r, "NoSuchField", "x"},
      {"set", r, "BBSName", "tab\there"},
      {"set-config", r, root.Request("bad.ini", "[Fields]\r\nNodeLogLevel=2\r\n")},
      {"set-server", r, "GOPHER", root.Request("port.ini", "[Fields]\r\nPort=70\r\n")},
      {"ban-event", r, root.Request("ban3.ini", "[Fields]\r\nActive=true\r\n")},
      {"set-archive", r, "tar.gz", "Linux", root.Request("tgz.ini", "[Fields]\r\nActive=true\r\n")},
      {"set-record", r, "users.dat", root.Request("user.ini", "[Fields]\r\nName=x\r\n")},
      {"set-record", r, "protocol.dat",
       root.Request("two.ini", "[Match]\r\nActive=true\r\n[Fields]\r\nBatch=true\r\n")},
      {"restore", r, root.Install().PathOf("velkor.dat")},
      {"restore", r, root.Install().PathOf("backups/missing.dat")},
  };
  for (const Arguments& args : cases) {
    SCOPED_TRACE(args[0] + " " + args.back());
    const testing::Tree tree = SnapshotTree(r);
    const CommandResult corvane = testing::RunInProcess(args);
    // Makes sure corvane really refuses the case; otherwise there would be no message to compare
    // the preview with.
    ASSERT_EQ(corvane.status, 2);
    ASSERT_TRUE(corvane.err.starts_with("corvane: "));
    const CommandResult preview = RunPreview(args);
    EXPECT_EQ(preview.status, 2);
    EXPECT_EQ(preview.out, corvane.out);
    // "corvane: " has 9 characters, so the rest is the bare message with its line end, which must
    // follow the preview's own name unchanged.
    EXPECT_EQ(preview.err, "corvane-preview: " + corvane.err.substr(9));
    testing::ExpectSameTree(tree, SnapshotTree(r));
  }
}

// A damaged value that the plan never formats but the change must: the
// refusal is list's message alone, with nothing of the plan before it.
TEST(PreviewCommand, AValueThatCannotBeFormattedIsRefusedWithoutThePlansLines) {
  PreviewRoot root;
  const std::string r = root.Root();
  Bytes config = root.Install().ReadFile("velkor.dat");
  // Overwrites the length byte at the start of BBSName with 255, more than the field can hold. The
  // leaf's offset counts from the start of the record, and velkor.dat holds a single record, so it
  // is also the position in the file.
  config[static_cast<std::size_t>(RequireLeaf(root.TypeOf("velkor.dat"), "BBSName").Offset)] = 255;
  root.Install().WriteFile("velkor.dat", config);
  const CommandResult list = testing::RunInProcess({"list", r, "velkor.dat"});
  ASSERT_EQ(list.status, 2);
  const std::vector<Arguments> cases = {
      {"set", r, "BBSName", "Harbour"},
      {"set-record", r, "velkor.dat", root.Request("name.ini", "[Fields]\r\nBBSName=Harbour\r\n")},
  };
  for (const Arguments& args : cases) {
    SCOPED_TRACE(args[0]);
    ASSERT_EQ(testing::RunInProcess(args).status, 0);  // the plan itself goes through
    const testing::Tree tree = SnapshotTree(r);
    const CommandResult preview = RunPreview(args);
    EXPECT_EQ(preview.status, 2);
    // The plan has succeeded and its lines already exist when the Before. value fails to format.
    // They stay in the preview's held output, which is written only after the whole change is
    // complete.
    EXPECT_EQ(preview.out, "");
    EXPECT_EQ(preview.err, "corvane-preview: " + list.err.substr(9));
    testing::ExpectSameTree(tree, SnapshotTree(r));
  }
}

TEST(PreviewCommand, AnUnqualifiedExecutableIsRefusedAsByThePlan) {
  PreviewRoot root({.executable = testing::Executable::kUnqualified});
  const Arguments args = {"disable-servers", root.Root()};
  const CommandResult corvane = testing::RunInProcess(args);
  // The plan itself must refuse this executable; the preview is then expected to pass on the same
  // message.
  ASSERT_EQ(corvane.status, 2);
  const testing::Tree tree = SnapshotTree(root.Root());
  const CommandResult preview = RunPreview(args);
  EXPECT_EQ(preview.status, 2);
  EXPECT_EQ(preview.err, "corvane-preview: " + corvane.err.substr(9));
  testing::ExpectSameTree(tree, SnapshotTree(root.Root()));
}

// --apply, read-only commands and other counts never reach a command.
TEST(PreviewCommand, ApplyReadOnlyCommandsAndOtherCountsAreRefusedWithTheUsageLine) {
  PreviewRoot root;
  const std::string r = root.Root();
  // The usage lines come from the command table's row, so they show its spelling even when the
  // word was typed as "Restore" or "BAN-EVENT", and REQUEST without ".ini". The files a.ini and b
  // need not exist: with --apply, "set" has 5 arguments where its plan takes 4, and the count is
  // refused before a path is opened.
  const struct {
    Arguments args;
    std::string message;
  } cases[] = {
      {{"set", r, "BBSName", "x", "--apply"}, "Use set ROOT FIELD VALUE."},
      {{"set", r, "BBSName"}, "Use set ROOT FIELD VALUE."},
      {{"Restore", r, "b", "--apply"}, "Use restore ROOT BACKUP."},
      {{"set-config", r, "a.ini", "--apply"}, "Use set-config ROOT REQUEST."},
      {{"set-server", r, "SSH"}, "Use set-server ROOT PROTOCOL REQUEST."},
      {{"disable-servers", r, "--apply"}, "Use disable-servers ROOT."},
      {{"BAN-EVENT", r}, "Use ban-event ROOT REQUEST."},
      {{"set-archive", r, "zip", "All", "a.ini", "--apply"},
       "Use set-archive ROOT EXT OSTYPE REQUEST."},
      {{"set-record", r, "protocol.dat", "a.ini", "--apply"}, "Use set-record ROOT FILE REQUEST."},
      {{"list", r, "protocol.dat"}, "Use corvane-preview WRITE-COMMAND ROOT ...; see --help."},
      {{"get-archive", r, "zip", "All"}, "Use corvane-preview WRITE-COMMAND ROOT ...; see --help."},
      {{"inspect", r}, "Use corvane-preview WRITE-COMMAND ROOT ...; see --help."},
      {{"--hash", root.Install().PathOf("velkor.dat")},
       "Use corvane-preview WRITE-COMMAND ROOT ...; see --help."},
  };
  for (const auto& c : cases) {
    const testing::Tree tree = SnapshotTree(r);
    const CommandResult preview = RunPreview(c.args);
    EXPECT_EQ(preview.status, 2);
    EXPECT_EQ(preview.out, "");
    EXPECT_EQ(preview.err, "corvane-preview: " + c.message + "\r\n");
    testing::ExpectSameTree(tree, SnapshotTree(r));
  }
}

TEST(PreviewCommand, NoArgumentsOrAHelpWordPrintTheUsage) {
  StringOutput usage;
  PrintPreviewUsage(usage);
  EXPECT_TRUE(usage.Text().starts_with("corvane-preview " + testing::BuildVersion() + " - "))
      << usage.Text();
  // Covers an empty argument list, a help word in capitals and a help word followed by another
  // argument; each prints the same usage with status 0.
  for (const Arguments& args : {Arguments{}, Arguments{"--HELP"}, Arguments{"/?", "x"}}) {
    const CommandResult result = RunPreview(args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, usage.Text());
    EXPECT_EQ(result.err, "");
  }
}

// A plan looks at no process, so neither does the preview: it works while a
// program runs from ROOT, where an apply is refused.
TEST(PreviewCommand, APreviewWorksWhileAProgramRunsFromTheRoot) {
  PreviewRoot root;
  // Declared after root and so destroyed before it, which matters because its executable lies
  // inside the installation's directory.
  const testing::RunningProgram running(platform::JoinPath(root.Root(), "idle-preview.exe"));
  const Arguments args = {"disable-servers", root.Root()};
  const CommandResult preview = RunPreview(args);
  EXPECT_EQ(preview.status, 0) << preview.err;
  EXPECT_NE(preview.out.find("Before.0.Active=true\r\nAfter.0.Active=false\r\n"), std::string::npos)
      << preview.out;
  // Shows that the running program does stand in the way of an apply. Without this the successful
  // preview above would prove nothing.
  EXPECT_EQ(testing::RunInProcess({"disable-servers", root.Root(), "--apply"}).status, 2);
}

// The built program: the same bytes as the in-process entry, CR LF line ends,
// the refusal line on standard error and status 2.
TEST(PreviewProgram, TheBuiltProgramPrintsTheSameBytes) {
  PreviewRoot root;
  const Arguments args = {"set", root.Root(), "SysopName", "Ada"};
  const testing::Tree tree = SnapshotTree(root.Root());
  // Runs the real executable as a child process, which also covers its main function and the way
  // it writes its output, neither of which the in-process entry passes through.
  const CommandResult child = testing::RunChild("corvane-preview", args);
  EXPECT_EQ(child.status, 0) << child.err;
  EXPECT_EQ(child.err, "");
  EXPECT_EQ(child.out, RunPreview(args).out);
  EXPECT_TRUE(child.out.ends_with(
      Lines({"RecordsBefore=1", "RecordsAfter=1", "Before.0.SysopName=Mara Quill",
             "After.0.SysopName=Ada", "HiddenBytesChanged=0", "ChangedFields=1"})))
      << child.out;

  const CommandResult refused =
      testing::RunChild("corvane-preview", {"set", root.Root(), "SysopName", "Ada", "--apply"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "corvane-preview: Use set ROOT FIELD VALUE.\r\n");
  // One comparison at the end covers both child runs and the in-process run between them, since
  // none of them may change the installation.
  testing::ExpectSameTree(tree, SnapshotTree(root.Root()));
}

}  // namespace
}  // namespace corvane
