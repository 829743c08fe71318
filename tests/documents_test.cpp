// The README, the manual pages and BENCHMARKS.md against the program: each
// test runs the commands a passage describes and finds what they printed, in
// the passage's own words, where the document describes it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "demo/demo_root.h"
#include "layout/dat_catalog.h"
#include "state/state_program.h"
#include "support/command.h"
#include "support/installation.h"
#include "support/installation_checks.h"
#include "support/record_bytes.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

using testing::Installation;
using testing::RunInProcess;

// The path is relative to the source tree, so the tests read the documents as they stand there.
std::string Document(const std::string& relative) {
  return testing::ReadFileTextForTest(testing::SourceTreePath(relative));
}

// A manual page's text from the line `first` up to the next line that begins
// with `next` (such as ".It Nm" for the next command, ".S" for a heading).
std::string Passage(const std::string& page, const std::string& first, const std::string& next) {
  // The line breaks on both sides make `first` match a whole line, so a heading that merely begins
  // with the same words is not taken.
  const std::size_t begin = page.find("\n" + first + "\n");
  // An empty passage stands for a missing one; the callers look for non-empty text in it, so their
  // checks fail and do not pass by accident.
  if (begin == std::string::npos) return "";
  const std::size_t end = page.find("\n" + next, begin + first.size() + 2);
  // The passage keeps its last line break, which the callers' patterns ending in a line break rely
  // on. In "\nA\nb\n.S" with first "A" and next ".S", begin is 0 and end is 4, so the four
  // characters from 1 give "A\nb\n". Without a following match it runs to the end of the page.
  return page.substr(begin + 1, end == std::string::npos ? std::string::npos : end - begin);
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Gives the first line that starts with the key, or an empty string. The keys passed in end with
// "=", so a longer key with the same beginning does not match.
std::string LineWith(const std::string& out, const std::string& key) {
  for (const std::string& line : testing::SplitLines(out)) {
    if (line.starts_with(key)) return line;
  }
  return "";
}

std::string WithThousands(std::size_t number) {
  const std::string digits = std::to_string(number);
  std::string text;
  for (std::size_t at = 0; at < digits.size(); ++at) {
    // A comma goes in where the number of digits still to come is a multiple of three: for 1234
    // that is at position 1, with three left, giving "1,234". The test for at > 0 keeps 123 from
    // becoming ",123".
    if (at > 0 && (digits.size() - at) % 3 == 0) text += ',';
    text += digits[at];
  }
  return text;
}

TEST(Documents, TheManualListsTheCatalogueThatTheUnknownFileRefusalPointsTo) {
  const std::string section = Passage(Document("man/corvane.1"), ".Ss Catalogued DAT files", ".S");
  ASSERT_FALSE(section.empty());
  std::string rows;
  std::size_t listed = 0;
  for (const TDataFile& file : DataFiles()) {
    const std::string name = file.FileName, type = file.RecordTypeName;
    // Files with personal data are named in the running text with their type in parentheses, so
    // they are checked one by one and kept out of the table rows.
    if (file.PersonalData) {
      EXPECT_TRUE(Contains(section, ".Pa " + name + "\n.Pq Li " + type + "\n")) << name;
    } else {
      rows += ".It Pa " + name + " Ta Li " + type + "\n";
      ++listed;
    }
  }
  // The rows are searched for as one block, so the manual must list them in the catalogue's order
  // with nothing in between.
  EXPECT_TRUE(Contains(section, rows)) << section;
  std::size_t items = 0;
  for (std::size_t at = section.find(".It Pa "); at != std::string::npos;
       at = section.find(".It Pa ", at + 1)) {
    ++items;
  }
  // The block alone would not reveal a table row for a file that the catalogue lacks; the equal
  // count does.
  EXPECT_EQ(items, listed);

  Installation install;
  const auto refused = RunInProcess({"schema", install.Root(), "unknown.dat"});
  ASSERT_EQ(refused.status, 2);
  const std::string message = refused.err.substr(9, refused.err.size() - 11);  // "corvane: ", CR LF
  EXPECT_TRUE(Contains(section, ".Dq " + message + "\n")) << message;
  EXPECT_TRUE(Contains(Document("README.md"), "under \"Catalogued DAT files\""));
}

// The manual's words for where the catalogued files lie and which are
// refused, against the catalogue's flags and what the commands do: the one
// file that "lies in ROOT and holds one record" is listed as one record from
// ROOT (none such in the data directory), and the files that "hold personal
// data" are refused by name.
TEST(Documents, TheManualPlacesTheConfigurationInRootAndNamesThePersonalFiles) {
  const std::string section = Passage(Document("man/corvane.1"), ".Ss Catalogued DAT files", ".S");
  const std::string in_root = "\nlies in\n.Ar ROOT\nand holds one record;";
  const std::size_t root_file = section.rfind("\n.Pa ", section.find(in_root));
  ASSERT_NE(root_file, std::string::npos) << section;
  const std::string main = section.substr(root_file + 5, section.find(in_root) - root_file - 5);
  const std::size_t list_end = section.find("\n.El\n");
  const std::string personal =
      section.substr(list_end, section.find("hold personal data and are always") - list_end);

  Installation install;
  for (const TDataFile& file : DataFiles()) {
    const std::string name = file.FileName;
    EXPECT_EQ(file.MainConfig, name == main) << name;
    EXPECT_EQ(file.SingleRecord, name == main) << name;
    EXPECT_EQ(file.PersonalData, Contains(personal, "\n.Pa " + name + "\n")) << name;
    if (file.PersonalData) {
      testing::ExpectRefusedAndUntouched(install, {"schema", install.Root(), name},
                                         name + " holds personal data and is not accessible.");
    }
  }
  ASSERT_FALSE(fs::exists(fs::path(install.DataDir()) / main));
  const auto listed = RunInProcess({"list", install.Root(), main, "BBSName"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(LineWith(listed.out, "Records="), "Records=1");
}

TEST(Documents, BenchmarksCountTheFieldLinesThatSchemaPrints) {
  Installation install;
  // Counts what the program really prints, so the number in the document has to follow whenever
  // the layout gains or loses a field.
  const auto field_lines = [&](const std::string& file) {
    const auto result = RunInProcess({"schema", install.Root(), file});
    EXPECT_EQ(result.status, 0) << result.err;
    std::size_t count = 0;
    for (const std::string& line : testing::SplitLines(result.out))
      count += line.starts_with("Field.");
    return count;
  };
  const std::string velkor = WithThousands(field_lines("velkor.dat"));
  const std::string event = WithThousands(field_lines("event.dat"));
  const std::string benchmarks = Document("BENCHMARKS.md");
  EXPECT_TRUE(Contains(benchmarks, "`schema velkor.dat` prints " + velkor +
                                       " field lines of the "
                                       "demo's `RecConfig`; `schema event.dat` " +
                                       event + "."))
      << velkor << " and " << event;
  EXPECT_TRUE(Contains(benchmarks, "(velkor.dat, " + velkor + " field lines:"));
}

// Sets up an archive file with two ZIP records that differ in system, so that a lookup by
// extension alone would be ambiguous. Each test gets a fresh installation.
class ArchiveDocuments : public ::testing::Test {
 protected:
  ArchiveDocuments() {
    install_.WriteFile(
        "data/archive.dat",
        testing::Concatenate(
            {testing::ArchiveRecord({.os_type = 0, .description = "ZIP", .extension = "ZIP"}),
             testing::ArchiveRecord(
                 {.os_type = 1, .description = "ZIP (Linux)", .extension = "ZIP"})}));
    install_.WriteFile("archive.ini", BytesOf("[Fields]\r\nActive=true\r\nDescription=Any\r\n"));
  }

  testing::CommandResult Run(Arguments args) {
    // Puts the root behind the command name: {"get-archive", "zip", "Linux"} becomes
    // {"get-archive", ROOT, "zip", "Linux"}. The arguments must therefore hold at least the
    // command.
    args.insert(args.begin() + 1, install_.Root());
    return RunInProcess(args);
  }

  Installation install_;
  const std::string page_ = Document("man/corvane.1");
};

TEST_F(ArchiveDocuments, TheManualNamesBothRecordLinesOfASetArchivePlan) {
  const std::string request = install_.PathOf("archive.ini");
  // Neither run passes --apply, so both just plan and the second one still sees the original two
  // records. ZIP for Linux is among them and RAR is not, which yields the two different Record
  // lines.
  const std::string existing =
      LineWith(Run({"set-archive", "zip", "Linux", request}).out, "Record=");
  const std::string appended =
      LineWith(Run({"set-archive", "rar", "Linux", request}).out, "Record=");
  ASSERT_EQ(existing, "Record=Existing");
  ASSERT_EQ(appended, "Record=New");

  const std::string command =
      Passage(page_, ".It Nm Cm set-archive Ar ROOT EXT OSTYPE REQUEST.ini Op Fl -apply", ".It");
  EXPECT_TRUE(Contains(command, ".Li " + appended + "\nfor a record it would append")) << command;
  EXPECT_TRUE(Contains(command, ".Li " + existing + "\nfor one it would change")) << command;
  const std::string plan = Passage(page_, ".It Li Action=Plan", ".It");
  EXPECT_TRUE(
      Contains(plan, ".Li " + appended + "\nor\n.Li " + existing + "\nfor\n.Cm set-archive"))
      << plan;
}

TEST_F(ArchiveDocuments, GetArchiveCountsFromOneWhereListCountsFromZero) {
  const std::string record = LineWith(Run({"get-archive", "zip", "Linux"}).out, "Record=");
  const auto list = Run({"list", "archive.dat", "OSType"});
  // Both outputs mean the same record: get-archive calls it 2, while list prints it under the
  // index 1.
  ASSERT_EQ(record, "Record=2");  // the second record of the file
  ASSERT_EQ(LineWith(list.out, "1.OSType="), "1.OSType=1");

  const std::string get = Passage(page_, ".It Nm Cm get-archive Ar ROOT EXT OSTYPE", ".It Nm");
  EXPECT_TRUE(Contains(get, ".Li Record=\n(the record's number counted from 1, while")) << get;
  const std::string listing =
      Passage(page_, ".It Nm Cm list Ar ROOT FILE Op Ar FIELD ...", ".It Nm");
  EXPECT_TRUE(Contains(listing, "(counted from 0)")) << listing;
  const std::string preview = Document("man/corvane-preview.1");
  EXPECT_TRUE(Contains(preview, "is the record index, counted from 0 as")) << preview;
}

TEST(Documents, ARequestValueKeepsItsQuotesAsTheDocumentsSay) {
  Installation install;
  const std::string entry = "BBSName=\"Harbour Light\"";
  install.WriteFile("name.ini", BytesOf("[Fields]\r\n" + entry + "\r\n"));
  // The change has to be applied and not just planned, because the next command reads the name
  // back from the installation.
  const auto applied =
      RunInProcess({"set-config", install.Root(), install.PathOf("name.ini"), "--apply"});
  ASSERT_EQ(applied.status, 0) << applied.err;
  const auto got = RunInProcess({"get", install.Root(), "BBSName"});
  ASSERT_EQ(got.out, "\"Harbour Light\"\r\n");
  // Drops the CR LF and keeps the quotes, which belong to the value.
  const std::string value = got.out.substr(0, got.out.size() - 2);

  const std::string requests = Passage(Document("man/corvane.1"), ".Ss Request files", ".S");
  EXPECT_TRUE(
      Contains(requests, ".Ql " + entry + "\nsets the name to\n.Ql \\(dqHarbour Light\\(dq\n"))
      << requests;
  EXPECT_TRUE(Contains(Document("README.md"),
                       "(`" + entry + "` sets the name to `" + value + "` with its quotes)"));
}

testing::CommandResult MakeDemo(const Arguments& args) {
  return testing::RunEntry(
      [&](Output& out, Output& err) { return testing::RunMakeDemo(args, out, err); });
}

testing::CommandResult StateInProcess(const Arguments& args) {
  return testing::RunEntry(
      [&](Output& out, Output& err) { return RunStateProgram(args, out, err); });
}

// A program's text as a document shows it: each path of `shown` replaced by
// the name the document gives it, "/" for every backslash (the Windows
// build's delimiter; the documents show POSIX paths), no CR.
std::string AsShown(std::string text,
                    const std::vector<std::pair<std::string, std::string>>& shown) {
  for (const auto& [path, as_shown] : shown) {
    for (std::size_t at = text.find(path); at != std::string::npos; at = text.find(path, at)) {
      text.replace(at, path.size(), as_shown);
    }
  }
  std::erase(text, '\r');
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// A plan's digest covers the bytes of its files, which hold the paths of the
// run's directories: a document shows the digest of a run at the paths it
// shows, so each PlanSHA256= line is compared by its place alone.
std::string WithoutPlanDigests(std::string text) {
  const std::string key = "PlanSHA256=";
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    text.replace(at + key.size(), std::min<std::size_t>(64, text.size() - at - key.size()),
                 "DIGEST");
  }
  return text;
}

// The transcript of corvane-state runs as a document shows them: each
// "$ PROGRAM ARGS" line, then what it printed on standard output and error;
// each run must end with its status.
struct StateStep {
  Arguments args;
  int status;
};
std::string StateTranscript(const std::string& program, const std::vector<StateStep>& steps,
                            const std::vector<std::pair<std::string, std::string>>& shown) {
  std::string transcript;
  for (const StateStep& step : steps) {
    const testing::CommandResult result = StateInProcess(step.args);
    EXPECT_EQ(result.status, step.status) << result.err;
    std::string command = "$ " + program;
    for (const std::string& arg : step.args) command += " " + arg;
    transcript += AsShown(command + "\n" + result.out + result.err, shown);
  }
  return transcript;
}

// README's migration example, run: an A48 demo's configuration exported,
// then planned and applied on the A49 demo, printed as README prints it (the
// demos at /tmp/a48 and /tmp/bbs, the document a48.state beside the shell).
TEST(Documents, TheReadmeMovesAnA48DemosConfigurationToTheA49Demo) {
  const testing::TempDir dir;
  const std::string a48 = dir.File("a48");
  const std::string bbs = dir.File("bbs");
  const std::string state = dir.File("a48.state");
  const std::vector<std::pair<std::string, std::string>> shown = {
      {state, "a48.state"}, {bbs, "/tmp/bbs"}, {a48, "/tmp/a48"}};
  ASSERT_EQ(MakeDemo({bbs}).status, 0);

  const testing::CommandResult made = MakeDemo({"--release", "A48", a48});
  ASSERT_EQ(made.status, 0) << made.err;
  std::string transcript =
      "$ build/native/corvane-make-demo --release A48 /tmp/a48\n" + AsShown(made.out, shown);
  const testing::CommandResult exported =
      StateInProcess({"export", a48, "velkor.dat", "--without-paths"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  testing::WriteFileText(state, exported.out);
  transcript +=
      "$ build/native/corvane-state export /tmp/a48 velkor.dat --without-paths > a48.state\n";
  transcript += StateTranscript("build/native/corvane-state",
                                {{{bbs, state}, 2},
                                 {{bbs, state, "--skip-missing"}, 0},
                                 {{bbs, state, "--skip-missing", "--apply"}, 0}},
                                shown);
  const std::string readme = Document("README.md");
  EXPECT_TRUE(Contains(readme, "```\n" + transcript + "```\n")) << transcript;
}

// README's drift check, run: a record appended after the export was kept is
// named by --exact, and the apply with --exact refused (the demo at /tmp/bbs,
// kept.state and lha.ini beside the shell).
TEST(Documents, TheReadmesDriftCheckNamesARecordAddedSinceTheExport) {
  const testing::TempDir dir;
  const std::string bbs = dir.File("bbs");
  const std::string kept = dir.File("kept.state");
  const std::string lha = dir.File("lha.ini");
  ASSERT_EQ(MakeDemo({bbs}).status, 0);
  const testing::CommandResult exported = StateInProcess({"export", bbs});
  ASSERT_EQ(exported.status, 0) << exported.err;
  testing::WriteFileText(kept, exported.out);
  testing::WriteFileText(lha, "[Fields]\r\nActive=true\r\nDescription=LHA\r\n");
  const testing::CommandResult added =
      testing::RunInProcess({"set-archive", bbs, "lha", "Linux", lha, "--apply"});
  ASSERT_EQ(added.status, 0) << added.err;
  std::string transcript =
      "$ build/native/corvane set-archive /tmp/bbs lha Linux lha.ini --apply > /dev/null\n";
  transcript +=
      StateTranscript("build/native/corvane-state",
                      {{{bbs, kept, "--exact"}, 0}, {{bbs, kept, "--exact", "--apply"}, 2}},
                      {{kept, "kept.state"}, {bbs, "/tmp/bbs"}});
  EXPECT_TRUE(Contains(Document("README.md"), "```\n" + transcript + "```\n")) << transcript;
}

// README's example of record keys, run: a document moved to an installation
// that lacks one of its records appends it, and plans unchanged from then on
// (demos at /tmp/keys-a and /tmp/keys-b, archive.state and lha.ini beside
// the shell).
TEST(Documents, TheReadmesKeyedDocumentAppendsWhatTheOtherInstallationLacks) {
  const testing::TempDir dir;
  const std::string a = dir.File("keys-a");
  const std::string b = dir.File("keys-b");
  const std::string state = dir.File("archive.state");
  const std::string lha = dir.File("lha.ini");
  const std::vector<std::pair<std::string, std::string>> shown = {
      {state, "archive.state"}, {a, "/tmp/keys-a"}, {b, "/tmp/keys-b"}};
  std::string transcript;
  for (const std::string& root : {a, b}) {
    const testing::CommandResult made = MakeDemo({root});
    ASSERT_EQ(made.status, 0) << made.err;
    transcript += AsShown("$ build/native/corvane-make-demo " + root + "\n" + made.out, shown);
  }
  testing::WriteFileText(lha, "[Fields]\r\nActive=true\r\nDescription=LHA\r\n");
  ASSERT_EQ(testing::RunInProcess({"set-archive", a, "lha", "Linux", lha, "--apply"}).status, 0);
  const testing::CommandResult exported = StateInProcess({"export", a, "archive.dat"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  testing::WriteFileText(state, exported.out);
  transcript +=
      "$ build/native/corvane set-archive /tmp/keys-a lha Linux lha.ini --apply > /dev/null\n"
      "$ build/native/corvane-state export /tmp/keys-a archive.dat > archive.state\n";
  transcript += StateTranscript("build/native/corvane-state", {{{b, state, "--exact"}, 0}}, shown);
  ASSERT_EQ(StateInProcess({b, state, "--apply"}).status, 0);
  transcript += "$ build/native/corvane-state /tmp/keys-b archive.state --apply > /dev/null\n";
  transcript += StateTranscript("build/native/corvane-state", {{{b, state, "--exact"}, 0}}, shown);
  EXPECT_TRUE(Contains(Document("README.md"), "```\n" + transcript + "```\n")) << transcript;
}

// README's node.state example, planned: each changed file's Target= line
// after its File= line (the demo at /tmp/bbs, node.state beside the shell).
TEST(Documents, TheReadmesNodeDocumentPlansAsShown) {
  const testing::TempDir dir;
  const std::string bbs = dir.File("bbs");
  const std::string node = dir.File("node.state");
  ASSERT_EQ(MakeDemo({bbs}).status, 0);
  const std::string document =
      "# The message bases of node 2, kept in version control.\n[set-record mbases.dat]\n"
      "[Match]\nName=Boating and sailing\n[Fields]\nMaxMsgs=1500\nSponsor=Tom Reed\n\n"
      "[set-server TELNET]\n[Fields]\nPort=2323\n";
  testing::WriteFileText(node, document);
  const std::string transcript = StateTranscript("build/native/corvane-state", {{{bbs, node}, 0}},
                                                 {{node, "node.state"}, {bbs, "/tmp/bbs"}});
  const std::string readme = Document("README.md");
  EXPECT_TRUE(Contains(readme, "```\n" + document + "```\n"));
  EXPECT_TRUE(Contains(WithoutPlanDigests(readme), "```\n" + WithoutPlanDigests(transcript)))
      << transcript;
}

// The copy whose DataPath still names the original's data directory, in
// README and the manual: the plan shows the refusal (naming the file) and a
// path warning, the apply refuses with that line (the demo at /tmp/node1,
// its copy /tmp/node2, move.state beside the shell).
TEST(Documents, TheCopiedInstallationsRefusalIsShownByThePlanAsTheDocumentsSay) {
  const testing::TempDir dir;
  const std::string node1 = dir.File("node1");
  const std::string node2 = dir.File("node2");
  const std::string move = dir.File("move.state");
  const testing::CommandResult made = MakeDemo({node1});
  ASSERT_EQ(made.status, 0) << made.err;
  fs::copy(node1, node2, fs::copy_options::recursive);
  const std::vector<std::string> lines = {
      "[set-server TELNET]", "[Fields]", "Port=2525",         "",
      "[set-server HTTP]",   "[Fields]", "WebRoot=%ROOT%/www"};
  std::string document;
  for (const std::string& line : lines) document += line + "\r\n";
  testing::WriteFileText(move, document);
  const std::vector<std::pair<std::string, std::string>> shown = {
      {move, "move.state"}, {node1, "/tmp/node1"}, {node2, "/tmp/node2"}};
  const auto transcript = [&](const std::string& program) {
    return StateTranscript(program, {{{node2, move}, 0}, {{node2, move, "--apply"}, 2}}, shown);
  };

  const std::string readme = Document("README.md");
  EXPECT_TRUE(Contains(readme,
                       "`move.state` holding `[set-server TELNET]` `[Fields]` `Port=2525` "
                       "and `[set-server HTTP]`\n`[Fields]` `WebRoot=%ROOT%/www`:"));
  const std::string readme_run = "$ build/native/corvane-make-demo /tmp/node1\n" +
                                 AsShown(made.out, shown) + "$ cp -r /tmp/node1 /tmp/node2\n" +
                                 transcript("build/native/corvane-state");
  EXPECT_TRUE(
      Contains(WithoutPlanDigests(readme), "```\n" + WithoutPlanDigests(readme_run) + "```\n"))
      << readme_run;

  const std::string manual = Document("man/corvane-state.1");
  std::string manual_document;
  for (const std::string& line : lines) manual_document += line + "\n";
  EXPECT_TRUE(Contains(manual, ".Bd -literal -offset indent\n" + manual_document + ".Ed\n"));
  const std::string manual_run = "$ cp -r /tmp/node1 /tmp/node2\n" + transcript("corvane-state");
  EXPECT_TRUE(Contains(WithoutPlanDigests(manual),
                       ".Bd -literal -offset indent\n" + WithoutPlanDigests(manual_run) + ".Ed\n"))
      << manual_run;
}

// README's Many nodes section shows the example playbook that
// scripts/test-ansible runs on two demo nodes.
TEST(Documents, TheReadmesManyNodesPlaybookIsTheOneTheIntegrationRuns) {
  EXPECT_TRUE(Contains(Document("README.md"),
                       "```yaml\n" + Document("ansible/examples/many-nodes.yml") + "```\n"));
}

// README's Windows fleets section: its configuration document is the one
// the DSC harness validates and applies, and its three runs by hand answer
// as shown (a fresh demo at /tmp/board, board.state beside the shell).
TEST(Documents, TheReadmesFleetDocumentIsTheOneTheHarnessChecks) {
  const std::string readme = Document("README.md");
  EXPECT_TRUE(Contains(readme, "```yaml\n" + Document("tests/dsc/fleet.dsc.yaml") + "```\n"));
  const testing::TempDir dir;
  const std::string board = dir.File("board");
  const std::string state = dir.File("board.state");
  ASSERT_EQ(MakeDemo({board}).status, 0);
  testing::WriteFileText(state,
                         "[set-record velkor.dat]\n[Fields]\nBBSName=Harbour Light Online\n");
  const std::string instance = "{\"root\":\"/tmp/board\",\"path\":\"board.state\"}";
  std::string transcript;
  for (const char* operation : {"test", "set", "test"}) {
    const std::string real = nlohmann::json{{"root", board}, {"path", state}}.dump();
    testing::CommandResult result = testing::RunEntry([&](Output& out, Output& err) {
      return RunStateProgram({"dsc", operation}, out, err, SystemCommitEnvironment(),
                             [&] { return real; });
    });
    ASSERT_EQ(result.status, 0) << result.err;
    std::erase(result.out, '\r');
    result.out.pop_back();
    transcript += "$ echo '" + instance + "' | build/native/corvane-state dsc " + operation +
                  " | tail -n 1\n" + result.out.substr(result.out.rfind('\n') + 1) + "\n";
  }
  EXPECT_TRUE(Contains(readme, "```\n" + transcript + "```\n")) << transcript;
}

}  // namespace
}  // namespace corvane
