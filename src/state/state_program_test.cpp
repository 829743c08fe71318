// corvane-state through its in-process entry: the export of every reference
// installation and of the demo planned back on the same root, documents
// edited by hand planned and applied, blocks that build on earlier ones, the
// data directory kept while DataPath changes, credentials, and every kind of
// bad document refused with its line and nothing changed.
#include "state/state_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "demo/demo_root.h"
#include "install/root.h"
#include "platform/path_text.h"
#include "state/state_document.h"
#include "support/build_facts.h"
#include "support/record_bytes.h"
#include "support/state_root.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

using testing::CommandResult;
using testing::Exported;
using testing::InstallationOptions;
using testing::Lines;
using testing::RunState;
using testing::SnapshotTree;
using testing::StateErrorLine;
using testing::StateRoot;

// `text` with the first occurrence of `from` replaced; the test fails when
// there is none.
std::string Edited(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::string ValueLines(const std::string& root, const std::string& file) {
  const CommandResult result = testing::RunInProcess({"list", root, file});
  EXPECT_EQ(result.status, 0) << result.err;
  return result.out;
}

// A changing plan's text without its PlanSHA256= line, which must be the
// line before the last and name a digest (state_json_test.cpp checks the
// digest).
std::string WithoutDigest(const std::string& plan) {
  std::vector<std::string> lines = testing::SplitLines(plan);
  EXPECT_GE(lines.size(), 2u) << plan;
  if (lines.size() < 2) return plan;
  const std::string& digest = lines[lines.size() - 2];
  EXPECT_TRUE(digest.starts_with("PlanSHA256=") && digest.size() == 11 + 64) << digest;
  lines.erase(lines.end() - 2);
  return Lines(lines);
}

TEST(StateRoundTrip, AnExportPlansUnchangedOnTheRootItCameFrom) {
  for (const testing::Executable build :
       {testing::Executable::kBuild1, testing::Executable::kBuild2}) {
    StateRoot state(InstallationOptions{.executable = build});
    const std::string document = Exported(state.Root());
    EXPECT_NE(document.find("[set-record mbases.dat]\r\n[Match]\r\n"), std::string::npos);
    EXPECT_EQ(document.find("lantern-42"), std::string::npos);
    EXPECT_NE(document.find("# credential fields left out: SysPass, MatrixPass, NewUserPW\r\n"),
              std::string::npos);
    const testing::Tree before = SnapshotTree(state.Root());
    for (const char* apply : {"", "--apply"}) {
      Arguments args{state.Root(), state.Document(document)};
      if (*apply != 0) args.push_back(apply);
      const CommandResult result = RunState(args);
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(result.out, Lines({"Action=Unchanged"}));
    }
    testing::ExpectSameTree(before, SnapshotTree(state.Root()));
  }
}

// Every release exports (read-only there), and only an A49 installation with
// a qualified executable plans: the document of an older release is refused
// on its own root as every write command refuses it, and changes nothing.
TEST(StateRoundTrip, EveryReleaseExportsAndOnlyA49Plans) {
  for (const char* release : {"A44", "A46", "A47", "A48"}) {
    SCOPED_TRACE(release);
    StateRoot state(InstallationOptions{.release = release});
    const std::string document = Exported(state.Root());
    EXPECT_NE(document.find("[set-record security.dat]"), std::string::npos);
    EXPECT_NE(document.find("Name=Sailing\r\n"), std::string::npos);
    EXPECT_EQ(document.find("lantern-42"), std::string::npos);
    const testing::Tree before = SnapshotTree(state.Root());
    const CommandResult result = RunState({state.Root(), state.Document(document)});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              StateErrorLine("Native binary is not qualified for writing this record profile."));
    testing::ExpectSameTree(before, SnapshotTree(state.Root()));
  }
}

// The demo installation: its export plans unchanged; ten values changed by
// hand in ten records of three files plan as exactly those ten fields, apply
// as `list` then shows them, and a second apply changes nothing.
TEST(StateRoundTrip, TheDemoExportEditedByHandPlansAndAppliesExactlyTheEdits) {
  testing::TempDir directory;
  const std::string root = directory.File("demo");
  const CommandResult made = testing::RunChild("corvane-make-demo", {root});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string document = Exported(root);
  const std::string unchanged = directory.File("unchanged.txt");
  testing::WriteFileText(unchanged, document);
  EXPECT_EQ(RunState({root, unchanged}).out, Lines({"Action=Unchanged"}));

  struct Edit {
    std::string from, to;
  };
  const std::vector<Edit> edits = {
      {"Pack=zip -9 -j -q %1 @%2\r\n", "Pack=zip -9 -j %1 @%2\r\n"},
      {"View=unzip -l %1\r\n[Options]\r\nCreate=true\r\n\r\n[set-record archive.dat]\r\n"
       "[Match]\r\nExtension=7Z",
       "View=unzip -v %1\r\n[Options]\r\nCreate=true\r\n\r\n[set-record archive.dat]\r\n"
       "[Match]\r\nExtension=7Z"},
      {"MaxMsgs=500\r\n", "MaxMsgs=600\r\n"},
      {"MaxMsgs=2000\r\n", "MaxMsgs=2500\r\n"},
      {"Sponsor=Mara Quill\r\n", "Sponsor=Mara J. Quill\r\n"},
      {"QwkName=Sailing\r\n", "QwkName=Boats\r\n"},
      {"Port=23\r\n", "Port=2323\r\n"},
      {"Port=22\r\n", "Port=2222\r\n"},
      {"Port=80\r\n", "Port=8080\r\n"},
      {"Port=21\r\n", "Port=2121\r\n"},
  };
  std::string changed = document;
  for (const Edit& edit : edits) changed = Edited(changed, edit.from, edit.to);
  const std::string path = directory.File("changed.txt");
  testing::WriteFileText(path, changed);

  const CommandResult plan = RunState({root, path});
  ASSERT_EQ(plan.status, 0) << plan.err;
  const std::vector<std::string> lines = testing::SplitLines(plan.out);
  std::vector<std::string> afters;
  for (const std::string& line : lines) {
    if (line.starts_with("After.")) afters.push_back(line);
  }
  EXPECT_EQ(afters, (std::vector<std::string>{
                        "After.0.Pack=zip -9 -j %1 @%2", "After.1.View=unzip -v %1",
                        "After.0.MaxMsgs=600", "After.1.Sponsor=Mara J. Quill",
                        "After.1.MaxMsgs=2500", "After.2.QwkName=Boats", "After.0.Port=2323",
                        "After.1.Port=2222", "After.2.Port=8080", "After.3.Port=2121"}));
  EXPECT_EQ(lines.front(), "Action=Plan");
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 5),
            (std::vector<std::string>{"File.1=archive.dat", "File.2=mbases.dat",
                                      "File.3=servers.dat", "File=archive.dat"}));
  EXPECT_TRUE(lines[lines.size() - 2].starts_with("PlanSHA256=")) << plan.out;
  EXPECT_EQ(lines.back(), "RequiresStopped=true");

  const CommandResult applied = RunState({root, path, "--apply"});
  ASSERT_EQ(applied.status, 0) << applied.err;
  EXPECT_TRUE(applied.out.starts_with("Action=Applied\r\nTransaction=")) << applied.out;
  EXPECT_NE(applied.out.find("\r\nBackup.3="), std::string::npos);
  EXPECT_NE(ValueLines(root, "servers.dat").find("\r\n3.Port=2121\r\n"), std::string::npos);
  EXPECT_NE(ValueLines(root, "mbases.dat").find("\r\n1.Sponsor=Mara J. Quill\r\n"),
            std::string::npos);
  EXPECT_NE(ValueLines(root, "archive.dat").find("\r\n1.View=unzip -v %1\r\n"), std::string::npos);
  EXPECT_EQ(RunState({root, path, "--apply"}).out, Lines({"Action=Unchanged"}));
  // The installation's export is now the edited document.
  EXPECT_EQ(Exported(root), changed);
}

// Selection: the first field whose value differs in every record; else the
// first pair; records that no selection can tell apart are left out.
TEST(StateExport, RecordsAreSelectedByTheFirstUniqueFieldOrPair) {
  StateRoot state;
  const std::unique_ptr<TRecordCatalog> catalog = LoadRecordCatalog(state.Root());
  const TRecordType& type = *catalog->FindType("RecSecurity");
  struct Case {
    std::vector<testing::FieldValues> records;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{{{"Description", "A"}, {"Time", "30"}}, {{"Description", "B"}, {"Time", "30"}}},
       "# records are selected by Description\r\n\r\n[set-record security.dat]\r\n[Match]\r\n"
       "Description=A\r\n[Fields]\r\n"},
      {{{{"Description", "A"}, {"Time", "30"}},
        {{"Description", "A"}, {"Time", "90"}},
        {{"Description", "B"}, {"Time", "30"}}},
       "# no field is unique in security.dat; records are selected by Description, Time\r\n"
       "\r\n[set-record security.dat]\r\n[Match]\r\nDescription=A\r\nTime=30\r\n[Fields]\r\n"},
      {{{{"Description", "A"}, {"Time", "30"}},
        {{"Description", "A"}, {"Time", "30"}},
        {{"Description", "B"}, {"Time", "30"}}},
       "# record 0 is left out: another record holds the same"},
  };
  for (const Case& c : cases) {
    state.Install().WriteFile("data/security.dat", testing::BuildRecords(type, c.records));
    const std::string document = Exported(state.Root());
    EXPECT_NE(document.find(c.expected), std::string::npos)
        << document.substr(document.find("# security.dat"), 400);
    const CommandResult plan = RunState({state.Root(), state.Document(document)});
    EXPECT_EQ(plan.out, Lines({"Action=Unchanged"})) << plan.err;
  }
}

// Values with a blank at either end survive the request's trimming; a field
// whose bytes hold more than its text shows is left out, and the round trip
// stays unchanged.
TEST(StateExport, EdgeBlanksAndHiddenBytesRoundTrip) {
  StateRoot state;
  const std::unique_ptr<TRecordCatalog> catalog = LoadRecordCatalog(state.Root());
  const TRecordType& type = *catalog->FindType("RecMessageBase");
  Bytes records = testing::BuildRecords(
      type, {{{"Index", "1"}, {"Name", " Padded "}}, {{"Index", "2"}, {"Name", "Stale"}}});
  const TLeaf name = RequireLeaf(type, "Name");
  records[static_cast<std::size_t>(type.Size + name.Offset + 1 + 6)] = 'X';  // after "Stale"
  state.Install().WriteFile("data/mbases.dat", records);
  const std::string document = Exported(state.Root());
  EXPECT_NE(document.find("Name=\\x20Padded\\x20\r\n"), std::string::npos);
  EXPECT_NE(document.find("# record 1 leaves out Name: the stored bytes hold more than the value "
                          "text shows\r\n"),
            std::string::npos);
  EXPECT_EQ(RunState({state.Root(), state.Document(document)}).out, Lines({"Action=Unchanged"}));
}

// A later block sees what the earlier ones made: a message base created by
// one block gets a field from the next.
TEST(StatePlan, ALaterBlockSeesTheEarlierBlocksResult) {
  StateRoot state;
  const std::string document = state.Document(
      "# a new base, then its size\r\n"
      "[set-record mbases.dat]\r\n[Match]\r\nName=Fishing\r\n[Options]\r\nCreate=true\r\n"
      "UniqueField=Index\r\n[Fields]\r\nQwkName=FISH\r\n"
      "\r\n"
      "[SET-RECORD mbases.dat]\r\n[Match]\r\nName=Fishing\r\n[Fields]\r\nMaxMsgs=77\r\n");
  const CommandResult plan = RunState({state.Root(), document});
  ASSERT_EQ(plan.status, 0) << plan.err;
  EXPECT_TRUE(WithoutDigest(plan.out).starts_with(
      Lines({"Action=Plan", "File.1=mbases.dat", "File=mbases.dat",
             "Target=" + platform::JoinPath(ResolveRoot(state.Install().DataDir()), "mbases.dat"),
             "RecordsBefore=3", "RecordsAfter=4", "After.3.Index=4", "After.3.Name=Fishing",
             "After.3.QwkName=FISH"})))
      << plan.out;
  EXPECT_NE(plan.out.find("\r\nAfter.3.MaxMsgs=77\r\n"), std::string::npos);

  ASSERT_EQ(RunState({state.Root(), document, "--apply"}).status, 0);
  const std::string listed = ValueLines(state.Root(), "mbases.dat");
  EXPECT_NE(listed.find("\r\n3.Name=Fishing\r\n"), std::string::npos);
  EXPECT_NE(listed.find("\r\n3.MaxMsgs=77\r\n"), std::string::npos);
  EXPECT_EQ(RunState({state.Root(), document, "--apply"}).out, Lines({"Action=Unchanged"}));
}

// A block that changes DataPath changes where the next run looks, never
// where this one reads and writes: the later block still finds mbases.dat
// in the data directory the configuration named before the document.
TEST(StatePlan, ChangingDataPathMovesNothingThisRunReadsOrWrites) {
  StateRoot state;
  const std::string elsewhere = state.Install().PathOf("elsewhere");
  std::filesystem::create_directories(elsewhere);
  const std::string document =
      state.Document("[set-record velkor.dat]\r\n[Fields]\r\nDataPath=" + elsewhere +
                     "\r\n[set-record mbases.dat]\r\n[Match]\r\nIndex=2\r\n[Fields]\r\n"
                     "MaxMsgs=321\r\n");
  const CommandResult applied = RunState({state.Root(), document, "--apply"});
  ASSERT_EQ(applied.status, 0) << applied.err;
  EXPECT_NE(ValueLines(state.Root(), "velkor.dat").find("\r\n0.DataPath=" + elsewhere + "\r\n"),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
  // The file in the old data directory holds the change.
  const Bytes mbases = state.Install().ReadFile("data/mbases.dat");
  const std::unique_ptr<TRecordCatalog> catalog = LoadRecordCatalog(state.Root());
  const TRecordType& type = *catalog->FindType("RecMessageBase");
  EXPECT_EQ(FormatLeafValue(mbases, type.Size, RequireLeaf(type, "MaxMsgs")), "321");
}

// A credential may be set, as set-record may set it; no output ever carries
// its value.
TEST(StatePlan, ACredentialShowsOnlyThatItChanged) {
  StateRoot state;
  const std::string document = state.Document(
      "[set-record velkor.dat]\r\n[Fields]\r\nSysPass=harbour-99\r\nBBSName=Light\r\n");
  const CommandResult plan = RunState({state.Root(), document});
  ASSERT_EQ(plan.status, 0) << plan.err;
  EXPECT_EQ(WithoutDigest(plan.out),
            Lines({"Action=Plan", "File.1=velkor.dat", "File=velkor.dat",
                   "Target=" + platform::JoinPath(ResolveRoot(state.Root()), "velkor.dat"),
                   "RecordsBefore=1", "RecordsAfter=1", "Before.0.BBSName=Harbour Light BBS",
                   "After.0.BBSName=Light", "SecretChanged.0.SysPass=true", "HiddenBytesChanged=0",
                   "ChangedFields=2", "RequiresStopped=true"}));
  const CommandResult applied = RunState({state.Root(), document, "--apply"});
  ASSERT_EQ(applied.status, 0) << applied.err;
  for (const CommandResult* result : {&plan, &applied}) {
    EXPECT_EQ(result->out.find("harbour-99"), std::string::npos);
    EXPECT_EQ(result->err, "");
  }
  EXPECT_EQ(Exported(state.Root()).find("harbour-99"), std::string::npos);
}

// Every bad document: one line naming the document and the line, status 2,
// not a byte of the installation changed.
TEST(StatePlan, BadDocumentsAreRefusedWithTheirLineAndChangeNothing) {
  StateRoot state;
  state.Install().WriteFile(
      "data/servers.dat",
      testing::Concatenate({testing::ServerRecord({.protocol = "TELNET", .port = 23})}));
  struct Case {
    std::string text;
    std::string message;  // after "DOC"
  };
  const std::string mbases = "[set-record mbases.dat]\r\n[Match]\r\n";
  const std::vector<Case> cases = {
      {"BBSName=x\r\n", " line 1: expected a block header such as [set-record FILE.dat]."},
      {"; fine\r\n\r\n[set-recrd mbases.dat]\r\n",
       " line 3: unknown command set-recrd; a block is one of set-record, set-config, set-server, "
       "set-archive, ban-event."},
      {"[set-record]\r\n[Fields]\r\nName=x\r\n", " line 1: use [set-record FILE.dat]."},
      {"[set-server TELNET SSH]\r\n", " line 1: use [set-server PROTOCOL]."},
      {"# c\r\n[set-record users.dat]\r\n[Fields]\r\nName=x\r\n",
       " line 2: users.dat holds personal data and is not accessible."},
      {mbases + "QwkName=\r\n[Fields]\r\nMaxMsgs=1\r\n",
       " line 1: Match selects 2 records; add fields to select one."},
      // A refusal that concerns one entry names its line and its key as
      // written; one that concerns the block names the header's line.
      {mbases + "Index=1\r\n[Fields]\r\nMaxMsgs=-1\r\n",
       " line 5: MaxMsgs: MaxMsgs needs an unsigned number."},
      {mbases + "Index=1\r\n[Fields]\r\nQwkName=x\r\n" + mbases +
           "Index=x\r\n[Fields]\r\nQwkName=y\r\n",
       " line 8: Index: Index needs an unsigned number."},
      {"# servers\r\n[set-server TELNET]\r\n[Fields]\r\nActive=true\r\nport=70000\r\n",
       " line 5: port: Numeric field is outside its native storage range."},
      {"[set-server TELNET]\r\n[Fields]\r\nNoSuch=1\r\n",
       " line 3: NoSuch: Unqualified native server field."},
      {"[set-server GOPHER]\r\n[Fields]\r\nPort=70\r\n",
       " line 1: Native server protocol not found."},
      {mbases + "Index=1\r\n[Fields]\r\nMaxMsgs=1\r\n" + mbases +
           "Index=9\r\n[Fields]\r\n"
           "MaxMsgs=2\r\n",
       " line 6: No record matches; set Create=true to append one."},
      // Fields another release's layout holds are gathered in one message;
      // a field no release holds is a typo, refused on its own line first.
      {"[set-record velkor.dat]\r\n[Fields]\r\nLogging.LogLevel=1\r\nDocsPath=x\r\n",
       ": the layout of this installation lacks velkor.dat Logging.LogLevel (line 3), velkor.dat "
       "DocsPath (line 4); --skip-missing plans without them."},
      {"[set-record velkor.dat]\r\n[Fields]\r\nLogging.LogLevel=1\r\n" + mbases +
           "Index=1\r\n[Fields]\r\nNoSuch=1\r\n[set-record velkor.dat]\r\n[Fields]\r\n"
           "BBSNames=2\r\n",
       " line 8: NoSuch: Unknown field; no known release's layout of mbases.dat holds it."},
      {"[set-config]\r\nBBSName=x\r\n",
       " line 1: Expected one Fields section with key=value entries."},
      {"[set-config]\r\n[Fields]\r\nBBSName=x\r\nNoSuchField=x\r\n",
       " line 4: NoSuchField: Unqualified public configuration field."},
      {"[set-record velkor.dat]\r\n[Fields]\r\nDataVersion=1.12 A48\r\n",
       " line 1: The data-version header of velkor.dat cannot be changed."},
      // One field of one record set to two values, however the record is
      // selected and whatever the key's case.
      {mbases + "Index=1\r\n[Fields]\r\nMaxMsgs=1\r\n" + mbases +
           "Name=General\r\n[Fields]\r\nQwkName=G\r\nmaxmsgs=2\r\n",
       " line 11: maxmsgs: line 5 sets this field of this record to another value."},
      {"[set-record velkor.dat]\r\n[Fields]\r\nBBSName=One\r\n[set-record velkor.dat]\r\n"
       "[Fields]\r\nBBSName=Two\r\n",
       " line 6: BBSName: line 3 sets this field of this record to another value."},
      {"[set-config]\r\n[Fields]\r\nBBSName=One\r\n\r\n[SET-CONFIG]\r\n[Fields]\r\n"
       "BBSName=Two\r\n",
       " line 7: BBSName: line 3 sets this field of this record to another value."},
  };
  for (const Case& c : cases) {
    const std::string path = state.Document(c.text);
    const testing::Tree before = SnapshotTree(state.Root());
    for (const char* apply : {"", "--apply"}) {
      Arguments args{state.Root(), path};
      if (*apply != 0) args.push_back(apply);
      const CommandResult result = RunState(args);
      EXPECT_EQ(result.status, 2);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, StateErrorLine(path + c.message));
    }
    testing::ExpectSameTree(before, SnapshotTree(state.Root()));
  }
}

// Blocks that set one field of one record to the same value, or one field
// of different records, plan as the last block leaves them.
TEST(StatePlan, EqualValuesOfOneFieldAndFieldsOfOtherRecordsAreAllowed) {
  StateRoot state;
  const std::string mbases = "[set-record mbases.dat]\r\n[Match]\r\n";
  const std::string document = state.Document(
      mbases + "Index=1\r\n[Fields]\r\nMaxMsgs=7\r\n" + mbases +
      "Name=General\r\n[Fields]\r\nMaxMsgs=007\r\n" + mbases +
      "Index=3\r\n[Fields]\r\nMaxMsgs=8\r\n[set-config]\r\n[Fields]\r\nBBSName=One\r\n"
      "[set-config]\r\n[Fields]\r\nBBSName=One\r\n");
  const CommandResult plan = RunState({state.Root(), document});
  ASSERT_EQ(plan.status, 0) << plan.err;
  EXPECT_NE(plan.out.find("\r\nAfter.0.MaxMsgs=7\r\n"), std::string::npos) << plan.out;
  EXPECT_NE(plan.out.find("\r\nAfter.2.MaxMsgs=8\r\n"), std::string::npos);
  EXPECT_NE(plan.out.find("\r\nAfter.0.BBSName=One\r\n"), std::string::npos);
}

TEST(StatePlan, ADocumentOverTheLimitIsRefusedBeforeItIsRead) {
  StateRoot state;
  const std::string path = state.Document("");
  std::filesystem::resize_file(path, 4 * kStateDocumentLimit + 8);  // sparse: costs nothing
  const CommandResult result = RunState({state.Root(), path});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, StateErrorLine(path + ": the document is larger than 256 MiB."));
}

// Skipped fields: the plan without them names each on a Skipped line.
TEST(StatePlan, SkipMissingPlansWithoutTheFieldsTheLayoutLacks) {
  StateRoot state;
  const std::string path = state.Document(
      "[set-record velkor.dat]\r\n[Fields]\r\nLogging.LogDays=30\r\nBBSName=Harbour Light BBS\r\n"
      "[set-record mbases.dat]\r\n[Match]\r\nIndex=1\r\n[Fields]\r\nMaxMsgs=501\r\n");
  const CommandResult plan = RunState({state.Root(), path, "--skip-missing"});
  ASSERT_EQ(plan.status, 0) << plan.err;
  EXPECT_EQ(
      WithoutDigest(plan.out),
      Lines({"Action=Plan", "Skipped.3=velkor.dat Logging.LogDays=30", "File.1=mbases.dat",
             "File=mbases.dat",
             "Target=" + platform::JoinPath(ResolveRoot(state.Install().DataDir()), "mbases.dat"),
             "RecordsBefore=3", "RecordsAfter=3", "Before.0.MaxMsgs=500", "After.0.MaxMsgs=501",
             "HiddenBytesChanged=0", "ChangedFields=1", "RequiresStopped=true"}));
}

// A Skipped line shows the value left out, escaped as every shown text is.
TEST(StatePlan, SkippedLinesShowTheValueLeftOutEscaped) {
  StateRoot state;
  const std::string path = state.Document(
      "[set-record velkor.dat]\r\n[Fields]\r\nDocsPath=tab\there\r\nBBSName=Harbour Light BBS\r\n");
  const testing::Tree before = SnapshotTree(state.Root());
  const CommandResult plan = RunState({state.Root(), path, "--skip-missing"});
  ASSERT_EQ(plan.status, 0) << plan.err;
  EXPECT_EQ(plan.out, Lines({"Action=Unchanged", "Skipped.3=velkor.dat DocsPath=tab\\x09here"}));
  testing::ExpectSameTree(before, SnapshotTree(state.Root()));
}

// --exact: a record appended since the export is named by an Unmanaged line
// (its file and index) in the plan, and an apply with --exact is refused with
// every file as it was; without --exact the plan leaves it unmentioned.
TEST(StatePlan, ExactNamesTheRecordsNoBlockSelects) {
  const testing::TempDir dir;
  const std::string root = dir.File("demo");
  const CommandResult made = testing::RunEntry(
      [&](Output& out, Output& err) { return testing::RunMakeDemo({root}, out, err); });
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string document = Exported(root);
  const std::string kept = dir.File("kept.state");
  testing::WriteFileText(kept, document);
  std::size_t archivers = 0;
  for (std::size_t at = 0;
       (at = document.find("[set-record archive.dat]", at)) != std::string::npos; ++at) {
    ++archivers;
  }
  ASSERT_GT(archivers, 0u);
  const std::string request = dir.File("lha.ini");
  testing::WriteFileText(request, "[Fields]\r\nActive=true\r\nDescription=LHA\r\n");
  const CommandResult added =
      testing::RunInProcess({"set-archive", root, "lha", "Linux", request, "--apply"});
  ASSERT_EQ(added.status, 0) << added.err;
  const testing::Tree before = SnapshotTree(root);
  EXPECT_EQ(RunState({root, kept}).out, Lines({"Action=Unchanged"}));
  const std::string unmanaged =
      "Unmanaged.1=archive.dat " + std::to_string(archivers) + " Extension=LHA OSType=1";
  for (const char* flags : {"--exact", "--skip-missing --exact", "--exact --skip-missing"}) {
    Arguments args{root, kept};
    for (std::string rest = flags; !rest.empty();) {
      const std::size_t space = rest.find(' ');
      args.push_back(rest.substr(0, space));
      rest = space == std::string::npos ? "" : rest.substr(space + 1);
    }
    const CommandResult plan = RunState(args);
    EXPECT_EQ(plan.status, 0) << plan.err;
    EXPECT_EQ(plan.out, Lines({"Action=Unchanged", unmanaged})) << flags;
  }
  for (const Arguments& args : std::vector<Arguments>{{root, kept, "--apply", "--exact"},
                                                      {root, kept, "--exact", "--apply"}}) {
    const CommandResult apply = RunState(args);
    EXPECT_EQ(apply.status, 2);
    EXPECT_EQ(apply.out, "");
    EXPECT_EQ(apply.err,
              StateErrorLine(kept + ": no block selects a record of a file the document names "
                                    "(1 in all); --exact applies only a document that selects "
                                    "every one."));
  }
  testing::ExpectSameTree(before, SnapshotTree(root));
}

// A document that selects every record of the files it names: --exact adds
// no line, in the plan of a change and in its apply.
TEST(StatePlan, ExactAddsNothingWhenEveryRecordIsSelected) {
  StateRoot state;
  const std::string path =
      state.Document(Edited(Exported(state.Root()), "MaxMsgs=500\r\n", "MaxMsgs=501\r\n"));
  const CommandResult plain = RunState({state.Root(), path});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(plain.out.find("After.0.MaxMsgs=501"), std::string::npos);
  const CommandResult exact = RunState({state.Root(), path, "--exact"});
  EXPECT_EQ(exact.status, 0) << exact.err;
  // The digest covers --exact; nothing else differs.
  EXPECT_EQ(WithoutDigest(exact.out), WithoutDigest(plain.out));
  EXPECT_NE(exact.out, plain.out);
  const CommandResult applied = RunState({state.Root(), path, "--exact", "--apply"});
  EXPECT_EQ(applied.status, 0) << applied.err;
  EXPECT_TRUE(applied.out.starts_with("Action=Applied\r\n")) << applied.out;
  EXPECT_EQ(applied.out.find("Unmanaged"), std::string::npos);
  EXPECT_EQ(RunState({state.Root(), path, "--exact"}).out, Lines({"Action=Unchanged"}));
}

TEST(StateProgram, ArgumentsAndUsage) {
  StateRoot state;
  const std::string path = state.Document("");
  const std::string usage =
      "Use corvane-state ROOT STATE [--skip-missing] [--exact] [--json] [--detailed-exitcode | "
      "--apply [--expect-plan DIGEST]], export ROOT [FILE.dat ...] [--without-paths] or recover "
      "ROOT [--apply] [--json].";
  for (const Arguments& args : std::vector<Arguments>{
           {state.Root()},
           {state.Root(), path, "--Apply"},
           {state.Root(), path, "--apply", "--apply"},
           {state.Root(), path, "--exact", "--exact"},
           {state.Root(), path, "--exact", "--apply", "--skip-missing", "-x"},
           {state.Root(), path, "-x", "--apply"},
           {state.Root(), path, "--json", "--json"},
           {state.Root(), path, "--detailed-exitcode", "--apply"},
           {state.Root(), path, "--expect-plan", "0", "--detailed-exitcode"},
           {state.Root(), path, "--expect-plan", "0"},
           {state.Root(), path, "--apply", "--expect-plan"},
           {state.Root(), path, "--expect-plan", "0", "--expect-plan", "0", "--apply"}}) {
    const CommandResult result = RunState(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, StateErrorLine(usage));
  }
  EXPECT_EQ(RunState({"export"}).err,
            StateErrorLine("Use corvane-state export ROOT [FILE.dat ...] [--without-paths]."));
  for (const Arguments& args : std::vector<Arguments>{{"recover", state.Root(), "apply"},
                                                      {"recover", state.Root(), "--json", "--json"},
                                                      {"recover", state.Root(), "--apply", "-x"},
                                                      {"recover"}}) {
    EXPECT_EQ(RunState(args).err,
              StateErrorLine("Use corvane-state recover ROOT [--apply] [--json]."));
  }
  EXPECT_EQ(RunState({"export", state.Root(), "users.dat"}).err,
            StateErrorLine("users.dat holds personal data and is not accessible."));
  EXPECT_TRUE(RunState({}).out.starts_with("corvane-state " + testing::BuildVersion() + " - "));
  EXPECT_EQ(RunState({"/?"}).out, RunState({}).out);
  // An empty document plans, and applies, as unchanged.
  EXPECT_EQ(RunState({state.Root(), path, "--apply"}).out, Lines({"Action=Unchanged"}));
}

// export FILE ...: only the files named, in the order named.
TEST(StateExport, NamedFilesOnlyInTheirOrder) {
  StateRoot state;
  const CommandResult result = RunState({"export", state.Root(), "PROTOCOL.DAT", "mbases.dat"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::size_t protocol = result.out.find("[set-record protocol.dat]");
  const std::size_t mbases = result.out.find("[set-record mbases.dat]");
  EXPECT_NE(protocol, std::string::npos);
  EXPECT_LT(protocol, mbases);
  EXPECT_EQ(result.out.find("velkor.dat"), std::string::npos);
  EXPECT_EQ(RunState({"export", state.Root(), "fbases.dat"}).status, 2);  // no such file
}

// Every named file is checked before a line is printed: a file that cannot
// be read, or a name given twice (in any case), refuses with one line and
// nothing on standard output.
TEST(StateExport, NamedFilesAreAllCheckedBeforeALineIsPrinted) {
  StateRoot state;
  const testing::Tree before = SnapshotTree(state.Root());
  // A file that cannot be read refuses as the export of that file alone.
  const std::string unreadable = RunState({"export", state.Root(), "fbases.dat"}).err;
  ASSERT_NE(unreadable, "");
  struct Case {
    Arguments names;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"mbases.dat", "mbases.dat"}, StateErrorLine("mbases.dat is named more than once.")},
      {{"mbases.dat", "protocol.dat", "MBASES.DAT"},
       StateErrorLine("mbases.dat is named more than once.")},
      {{"mbases.dat", "fbases.dat"}, unreadable},
  };
  for (const Case& c : cases) {
    Arguments args{"export", state.Root()};
    args.insert(args.end(), c.names.begin(), c.names.end());
    const CommandResult result = RunState(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
  testing::ExpectSameTree(before, SnapshotTree(state.Root()));
}

}  // namespace
}  // namespace corvane
