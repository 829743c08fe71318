// Every companion program answers the front end's words alike, in process
// and as the built program: the usage text for no arguments and the help
// words, its name and the build's version for --version, one line for an
// unknown option. corvane itself keeps its own answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "backups/backups_tool.h"
#include "demo/demo_root.h"
#include "edits/command_layouts.h"
#include "layout_tool/layout_tool.h"
#include "preview/preview_program.h"
#include "state/state_program.h"
#include "support/build_facts.h"
#include "support/command.h"
#include "support/installation.h"
#include "support/installation_checks.h"

namespace corvane {
namespace {

using testing::CommandResult;

using Entry = std::function<int(const Arguments&, Output&, Output&)>;

struct Companion {
  std::string name;
  Entry entry;
  int no_arguments_status;
  std::vector<std::string> forms;  // after the name, in order
  std::string manual;              // the page the usage points to
};

std::vector<Companion> Companions() {
  return {
      {"corvane-layout",
       [](const Arguments& args, Output& out, Output& err) {
         return RunLayoutTool(args, CommandLayouts(), out, err);
       },
       2,
       {"FILE [TYPE ...]", "--diff OLD NEW [TYPE ...]", "--qualify ROOT"},
       "corvane-layout"},
      {"corvane-preview",
       [](const Arguments& args, Output& out, Output& err) {
         return RunPreviewProgram(args, out, err);
       },
       0,
       {"set ROOT FIELD VALUE", "restore ROOT BACKUP", "set-config ROOT REQUEST.ini",
        "set-server ROOT PROTOCOL REQUEST.ini", "disable-servers ROOT",
        "ban-event ROOT REQUEST.ini", "set-archive ROOT EXT OSTYPE REQUEST.ini",
        "set-record ROOT FILE REQUEST.ini"},
       "corvane-preview"},
      {"corvane-backups",
       [](const Arguments& args, Output& out, Output& err) {
         return RunBackupsTool(args, out, err);
       },
       0,
       {"ROOT", "ROOT prune KEEP [--apply]", "ROOT log [FILE.dat ...]",
        "ROOT diff SET [SET | current]"},
       "corvane-backups"},
      {"corvane-state",
       [](const Arguments& args, Output& out, Output& err) {
         return RunStateProgram(args, out, err);
       },
       0,
       {"export ROOT [FILE.dat ...] [--without-paths]",
        "ROOT STATE [--skip-missing] [--exact] [--json] [--detailed-exitcode]",
        "ROOT STATE [--skip-missing] [--exact] [--json] [--expect-plan DIGEST] --apply",
        "recover ROOT [--apply] [--json]", "dsc get|test|set|export"},
       "corvane-state"},
      {"corvane-make-demo",
       [](const Arguments& args, Output& out, Output& err) {
         return testing::RunMakeDemo(args, out, err);
       },
       2,
       {"[--release A44|A46|A47|A48|A49] DIR"},
       "corvane"},
  };
}

CommandResult RunCompanion(const Companion& companion, const Arguments& args) {
  return testing::RunEntry(
      [&](Output& out, Output& err) { return companion.entry(args, out, err); });
}

// The companions of the build, in its order, each with its case: a program
// the build makes without a case here fails, so none is left out. corvane
// itself keeps its own answers (below).
std::vector<Companion> BuiltCompanions() {
  const std::vector<Companion> table = Companions();
  std::vector<Companion> built;
  for (const std::string& program : testing::BuiltPrograms()) {
    if (program == "corvane") continue;
    const auto found = std::find_if(table.begin(), table.end(),
                                    [&](const Companion& c) { return c.name == program; });
    if (found == table.end()) {
      ADD_FAILURE() << "no front-end case for the program " << program;
    } else {
      built.push_back(*found);
    }
  }
  return built;
}

// The usage text's lines in order: title, help, version, the forms, notes,
// and the manual line last.
void ExpectUsage(const Companion& companion, const std::string& usage) {
  const std::vector<std::string> lines = testing::SplitLines(usage);
  ASSERT_GE(lines.size(), 4 + companion.forms.size()) << usage;
  EXPECT_TRUE(lines[0].starts_with(companion.name + " " + testing::BuildVersion() + " - "))
      << lines[0];
  const std::string lead = "  " + companion.name + " ";
  EXPECT_EQ(lines[1], lead + "--help | -h | /h | /?");
  EXPECT_EQ(lines[2], lead + "--version");
  for (std::size_t i = 0; i < companion.forms.size(); ++i) {
    EXPECT_EQ(lines[3 + i], lead + companion.forms[i]);
  }
  for (std::size_t i = 3 + companion.forms.size(); i + 1 < lines.size(); ++i) {
    EXPECT_FALSE(lines[i].starts_with("  ")) << "a form the test does not know: " << lines[i];
  }
  EXPECT_EQ(lines.back(), "See " + companion.manual + "(1).");
  // The page it points to exists and tells of the program; its own page
  // also of --version.
  const Bytes page_bytes = testing::SourceFile("man/" + companion.manual + ".1");
  const std::string page(page_bytes.begin(), page_bytes.end());
  EXPECT_NE(page.find(companion.name), std::string::npos) << companion.manual << ".1";
  if (companion.manual == companion.name) {
    EXPECT_NE(page.find("Fl -version"), std::string::npos)
        << companion.manual << ".1 does not describe --version";
  }
  // Every line ends with CR LF, and no byte of it stands alone.
  std::string joined;
  for (const std::string& line : lines) joined += line + "\r\n";
  EXPECT_EQ(joined, usage);
  EXPECT_EQ(usage.find('\r'), usage.find("\r\n"));
}

TEST(CompanionFrontEnd, EveryCompanionAnswersTheFrontEndsWords) {
  for (const Companion& companion : BuiltCompanions()) {
    SCOPED_TRACE(companion.name);
    const CommandResult none = RunCompanion(companion, {});
    EXPECT_EQ(none.status, companion.no_arguments_status);
    EXPECT_EQ(none.err, "");
    ExpectUsage(companion, none.out);
    for (const char* word : {"--help", "--Help", "-h", "-H", "/h", "/H", "/?"}) {
      const CommandResult help = RunCompanion(companion, {word, "more"});
      EXPECT_EQ(help.status, 0) << word;
      EXPECT_EQ(help.out, none.out) << word;
      EXPECT_EQ(help.err, "") << word;
    }
    const CommandResult version = RunCompanion(companion, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, companion.name + " " + testing::BuildVersion() + "\r\n");
    EXPECT_EQ(version.err, "");
    for (const char* option : {"--bogus", "--versions", "--"}) {
      const CommandResult unknown = RunCompanion(companion, {option, "x"});
      EXPECT_EQ(unknown.status, 2) << option;
      EXPECT_EQ(unknown.out, "") << option;
      EXPECT_EQ(unknown.err, companion.name + ": Unknown option " + option + "; see --help.\r\n");
    }
  }
}

// The built programs print the same bytes with the same status.
TEST(CompanionFrontEnd, TheBuiltProgramsAnswerAsTheirEntries) {
  for (const Companion& companion : BuiltCompanions()) {
    SCOPED_TRACE(companion.name);
    for (const Arguments& args :
         {Arguments{}, Arguments{"/?"}, Arguments{"--version"}, Arguments{"--bogus"}}) {
      const CommandResult entry = RunCompanion(companion, args);
      const CommandResult child = testing::RunChild(companion.name, args);
      EXPECT_EQ(child.status, entry.status);
      EXPECT_EQ(child.out, entry.out);
      EXPECT_EQ(child.err, entry.err);
    }
  }
}

// corvane's own answers are specified: its help words print its usage, and
// there is no --version.
TEST(CompanionFrontEnd, CorvaneHasNoVersionOption) {
  const CommandResult version = testing::RunInProcess({"--version"});
  EXPECT_EQ(version.status, 2);
  EXPECT_EQ(version.out, "");
  EXPECT_EQ(version.err, testing::ErrorLine("Unsupported command. Use --help."));
  const CommandResult usage = testing::RunInProcess({"--help"});
  EXPECT_TRUE(usage.out.starts_with("corvane " + testing::BuildVersion() + " - ")) << usage.out;
}

}  // namespace
}  // namespace corvane
