/*
 * Runs the program in process and checks which words lead to the usage text and which to the one
 * error line. The usage is held against two sources, the full text written out here and the forms
 * SynopsisForms reads from the manual page, so a command added in one place alone fails a test.
 * The refusal cases name made-up roots, which need not exist because these refusals come before an
 * installation is opened.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "support/build_facts.h"
#include "support/command.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

using testing::ErrorLine;
using testing::RunInProcess;

// The exact bytes, so order, indentation and CR LF endings count; only the version comes from the
// build. A new command needs its line here, in PrintUsage and in the manual.
const std::string kUsage =
    "corvane " + testing::BuildVersion() +
    " - qualified offline Velkor DAT tool\r\n"
    "  corvane --help | -h | /h | /?\r\n"
    "  corvane inspect ROOT\r\n"
    "  corvane get ROOT FIELD\r\n"
    "  corvane set ROOT FIELD VALUE [--apply]\r\n"
    "  corvane restore ROOT BACKUP [--apply]\r\n"
    "  corvane profile ROOT\r\n"
    "  corvane check-offline ROOT\r\n"
    "  corvane set-config ROOT REQUEST.ini [--apply]\r\n"
    "  corvane set-server ROOT PROTOCOL REQUEST.ini [--apply]\r\n"
    "  corvane disable-servers ROOT [--apply]\r\n"
    "  corvane ban-event ROOT REQUEST.ini [--apply]\r\n"
    "  corvane get-archive ROOT EXT OSTYPE\r\n"
    "  corvane set-archive ROOT EXT OSTYPE REQUEST.ini [--apply]\r\n"
    "  corvane schema ROOT FILE\r\n"
    "  corvane list ROOT FILE [FIELD ...]\r\n"
    "  corvane set-record ROOT FILE REQUEST.ini [--apply]\r\n"
    "OSTYPE is Windows, Linux, macOS or All; archive records need A49.\r\n"
    "FILE is a Velkor DAT name such as event.dat; its layout comes from records.112.\r\n"
    "  corvane --hash FILE\r\n"
    "  corvane --self-test\r\n"
    "Writes require a qualified native binary, stopped VIS/Velkor and --apply.\r\n";

// The forms of the manual's SYNOPSIS, each as a usage line writes it:
// ".Nm" is "corvane", ".Cm" and ".Ar" words as they are, ".Fl x" "-x",
// ".Op" brackets its words, and a form that is all optional (the help
// words) without the brackets.
std::set<std::string> SynopsisForms() {
  const std::string page = testing::ReadFileTextForTest(testing::SourceTreePath("man/corvane.1"));
  const std::size_t begin = page.find("\n.Sh SYNOPSIS\n");
  // Searching from one past the start keeps this from finding the SYNOPSIS heading itself again.
  const std::size_t end = page.find("\n.Sh ", begin + 1);
  std::istringstream lines(page.substr(begin, end - begin));
  std::set<std::string> forms;
  std::string form;
  std::string line;
  while (std::getline(lines, line)) {
    if (line == ".Nm") {
      if (!form.empty()) forms.insert(form);
      form = "corvane";
      continue;
    }
    // Skips what precedes the first .Nm. The slice starts with a newline, so its first line is
    // empty, and substr(1) below would throw on it.
    if (form.empty()) continue;
    // Without its leading dot, ".Op Fl -apply" becomes "[--apply]" and ".Op Ar FIELD ..." becomes
    // "[FIELD ...]".
    std::istringstream words(line.substr(1));
    std::string word;
    std::string text;
    bool optional = false;
    while (words >> word) {
      if (word == "Op") {
        optional = true;
        continue;
      }
      if (word == "Cm" || word == "Ar") continue;
      if (word == "Fl" && words >> word) word = "-" + word;
      text += (text.empty() ? "" : " ") + word;
    }
    if (optional) text = "[" + text + "]";
    form += " " + text;
  }
  // A form is stored when the next .Nm begins, so the last one is stored here.
  if (!form.empty()) forms.insert(form);
  std::set<std::string> shown;
  for (std::string f : forms) {
    // The first closing bracket must be the last character, so "corvane [a] [b]" keeps its
    // brackets. The prefix takes 9 characters and the end 1: "corvane [-h]" has 12, and substr(9,
    // 2) gives "-h".
    if (f.starts_with("corvane [") && f.ends_with("]") && f.find(']') == f.size() - 1) {
      f = "corvane " + f.substr(9, f.size() - 10);
    }
    shown.insert(f);
  }
  return shown;
}

// The two-space indent separates the forms from the title and the notes. Sets are compared, so
// order and repeats do not count here; UsageWords covers those through kUsage.
TEST(Usage, ShowsEachFormOfTheManualsSynopsisOnACrLfLine) {
  const testing::CommandResult result = RunInProcess({"--help"});
  ASSERT_EQ(result.status, 0);
  std::set<std::string> forms;
  for (const std::string& line : testing::SplitLines(result.out)) {
    if (line.starts_with("  corvane ")) forms.insert(line.substr(2));
  }
  EXPECT_EQ(forms, SynopsisForms());
  EXPECT_TRUE(result.out.ends_with("\r\n"));
  EXPECT_EQ(result.out.find('\n'), result.out.find("\r\n") + 1);
  EXPECT_EQ(result.out.find("\n\n"), std::string::npos);
}

// Brackets keep an empty word visible in a failure message: one empty word shows as [], no words
// as nothing.
std::string Joined(const Arguments& args) {
  std::string text;
  for (const std::string& arg : args) text += "[" + arg + "]";
  return text;
}

struct UsageCase {
  Arguments args;
  friend void PrintTo(const UsageCase& c, std::ostream* os) { *os << Joined(c.args); }
};

class UsageWords : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageWords, PrintUsageWithStatusZero) {
  auto result = RunInProcess(GetParam().args);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kUsage);
  EXPECT_EQ(result.err, "");
}

// Extra words after a help word are ignored, because RunCommand looks for help before it checks
// any count.
INSTANTIATE_TEST_SUITE_P(Dispatch, UsageWords,
                         ::testing::Values(UsageCase{{}}, UsageCase{{"--help"}},
                                           UsageCase{{"--HELP"}}, UsageCase{{"-h"}},
                                           UsageCase{{"-H"}}, UsageCase{{"/h"}}, UsageCase{{"/H"}},
                                           UsageCase{{"/?"}}, UsageCase{{"/?", "x", "y"}},
                                           UsageCase{{"--help", "C:\\bbs", "extra"}}));

struct RefusalCase {
  Arguments args;
  std::string message;
  friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << Joined(c.args); }
};

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, PrintTheOneErrorLineWithStatusTwo) {
  auto result = RunInProcess(GetParam().args);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, ErrorLine(GetParam().message));
}

const char* const kUnsupported = "Unsupported command. Use --help.";

// RunCommand itself gives kUnsupported, for an unknown word or a fixed count that does not fit,
// such as get with 2 or 4 words instead of 3. The "Use ..." messages come from handlers whose row
// has count 0. Command words match in any letter case, as PROFILE and Ban-Event show, but the flag
// does not: --APPLY is refused.
INSTANTIATE_TEST_SUITE_P(
    Dispatch, Refusals,
    ::testing::Values(
        RefusalCase{{"HELP"}, kUnsupported}, RefusalCase{{"help"}, kUnsupported},
        RefusalCase{{"/?x"}, kUnsupported}, RefusalCase{{"Inspect", "a", "b"}, kUnsupported},
        RefusalCase{{"inspect"}, kUnsupported}, RefusalCase{{"get", "root"}, kUnsupported},
        RefusalCase{{"get", "root", "f", "g"}, kUnsupported},
        RefusalCase{{"--self-test", "x"}, kUnsupported}, RefusalCase{{"--hash"}, kUnsupported},
        RefusalCase{{"--hash", "a", "b"}, kUnsupported},
        RefusalCase{{"frobnicate", "."}, kUnsupported}, RefusalCase{{""}, kUnsupported},
        RefusalCase{{"profile"}, "Use profile ROOT."},
        RefusalCase{{"PROFILE", "a", "b"}, "Use profile ROOT."},
        RefusalCase{{"check-offline", "a", "b"}, "Use check-offline ROOT."},
        RefusalCase{{"set", "r", "f", "v", "--APPLY"}, "Use set ROOT FIELD VALUE [--apply]."},
        RefusalCase{{"set", "r", "f"}, "Use set ROOT FIELD VALUE [--apply]."},
        RefusalCase{{"restore", "r"}, "Use restore ROOT BACKUP [--apply]."},
        RefusalCase{{"restore", "r", "b", "-apply"}, "Use restore ROOT BACKUP [--apply]."},
        RefusalCase{{"set-config", "r"}, "Use command ROOT REQUEST [--apply]."},
        RefusalCase{{"Ban-Event", "r", "q", "--apply", "x"}, "Use command ROOT REQUEST [--apply]."},
        RefusalCase{{"set-server", "r", "p"}, "Use set-server ROOT PROTOCOL REQUEST [--apply]."},
        RefusalCase{{"disable-servers", "r", "x"}, "Use disable-servers ROOT [--apply]."},
        RefusalCase{{"get-archive", "r", "zip"}, "Use get-archive ROOT EXT OSTYPE."},
        RefusalCase{{"get-archive", "r", "zip", "All", "--apply"},
                    "Use get-archive ROOT EXT OSTYPE."},
        RefusalCase{{"set-archive", "r", "zip", "All"},
                    "Use set-archive ROOT EXT OSTYPE REQUEST [--apply]."},
        RefusalCase{{"schema", "r"}, "Use schema ROOT FILE."},
        RefusalCase{{"schema", "r", "f", "g"}, "Use schema ROOT FILE."},
        RefusalCase{{"list", "r"}, "Use list ROOT FILE [FIELD ...]."},
        RefusalCase{{"set-record", "r", "f"}, "Use set-record ROOT FILE REQUEST [--apply]."}));

// Folded to an i, the two leading bytes would make this inspect with its one ROOT, and the command
// would run instead of being refused as unknown.
TEST(Dispatch, CommandWordIsLoweredForAsciiOnly) {
  // "İ" style bytes above 0x7F are not letters to the dispatch.
  auto result = RunInProcess({"\xC4\xB0NSPECT", "x"});
  EXPECT_EQ(result.err, ErrorLine(kUnsupported));
  auto selftest = RunInProcess({"--SELF-TEST"});
  EXPECT_EQ(selftest.status, 0);
  EXPECT_EQ(selftest.out, "PASS SHA-256 empty, abc and million-a vectors.\r\n");
}

}  // namespace
}  // namespace corvane
