// The shared front end on a made-up program: the usage text's lines, which
// first arguments it answers itself, and that everything else reaches the
// program's own work with its status.
#include "frontend/front_end.h"

#include <gtest/gtest.h>

#include "platform/tool_error.h"
#include "support/command.h"

namespace corvane {
namespace {

using testing::CommandResult;
using testing::Lines;

// Has one option and two forms, and leaves `manual` empty so that the usage text falls back to the
// program's name.
ProgramFrontEnd Sample(int no_arguments_status) {
  ProgramFrontEnd program;
  program.name = "corvane-sample";
  program.summary = "a program of the tests";
  program.forms = {"ROOT", "--twice ROOT"};
  program.notes = {"A note."};
  program.options = {"--twice"};
  program.no_arguments_status = no_arguments_status;
  return program;
}

// Spelled out line by line instead of being built from Sample, so a change in the wording or order
// of the usage text fails the tests. Only the version is taken from the build.
const std::string kSampleUsage = Lines({
    "corvane-sample " + std::string(ProgramVersion()) + " - a program of the tests",
    "  corvane-sample --help | -h | /h | /?",
    "  corvane-sample --version",
    "  corvane-sample ROOT",
    "  corvane-sample --twice ROOT",
    "A note.",
    "See corvane-sample(1).",
});

// Runs the sample; its work prints "work" and returns `status`, or fails
// with a ToolError for the argument "fail".
CommandResult RunSample(const Arguments& args, int no_arguments_status = 0, int status = 0,
                        bool* worked = nullptr) {
  // Captures both outputs and the exit status in one result. The work may read args[0] without a
  // check because the front end answers an empty argument list itself.
  return testing::RunEntry([&](Output& out, Output& err) {
    return RunFrontEnd(Sample(no_arguments_status), args, out, err, [&] {
      // Set before the possible failure, so it records that the work was entered, not that it
      // finished.
      if (worked != nullptr) *worked = true;
      if (args[0] == "fail") throw ToolError("It failed.");
      out.Line("work");
      return status;
    });
  });
}

TEST(FrontEnd, TheUsageTextHasTheTitleEveryFormTheNotesAndTheManualPage) {
  StringOutput out;
  PrintProgramUsage(Sample(0), out);
  EXPECT_EQ(out.Text(), kSampleUsage);
  // With a manual page named, only the last line changes: it points to corvane(1) while the title
  // keeps the program's own name.
  ProgramFrontEnd elsewhere = Sample(0);
  elsewhere.manual = "corvane";
  StringOutput other;
  PrintProgramUsage(elsewhere, other);
  EXPECT_TRUE(other.Text().ends_with("A note.\r\nSee corvane(1).\r\n")) << other.Text();
}

// Words after the first do not matter here: "--HELP ROOT" still prints the usage text. A status of
// 2 for no arguments applies to the empty list only, so "--help" with the same setting ends with
// 0. A bare "--" and "--help=1" count as unknown options, and a tab in the word is shown as \x09
// in the message.
TEST(FrontEnd, AnswersItsOwnWordsInTheFirstPlaceWithoutTheProgramsWork) {
  const std::string version = "corvane-sample " + std::string(ProgramVersion()) + "\r\n";
  const struct {
    Arguments args;
    int no_arguments_status;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{}, 0, 0, kSampleUsage, ""},
      {{}, 2, 2, kSampleUsage, ""},
      {{"--help"}, 2, 0, kSampleUsage, ""},
      {{"--HELP", "ROOT"}, 0, 0, kSampleUsage, ""},
      {{"-h"}, 0, 0, kSampleUsage, ""},
      {{"-H"}, 0, 0, kSampleUsage, ""},
      {{"/h"}, 0, 0, kSampleUsage, ""},
      {{"/H"}, 0, 0, kSampleUsage, ""},
      {{"/?"}, 0, 0, kSampleUsage, ""},
      {{"--version"}, 2, 0, version, ""},
      {{"--Version", "ROOT"}, 0, 0, version, ""},
      {{"--bogus"}, 0, 2, "", "corvane-sample: Unknown option --bogus; see --help.\r\n"},
      {{"--", "ROOT"}, 0, 2, "", "corvane-sample: Unknown option --; see --help.\r\n"},
      {{"--help=1"}, 0, 2, "", "corvane-sample: Unknown option --help=1; see --help.\r\n"},
      {{"--bad\tname"}, 0, 2, "", "corvane-sample: Unknown option --bad\\x09name; see --help.\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    // Starts false for each case, so one case cannot hide that another reached the work.
    bool worked = false;
    const CommandResult result = RunSample(c.args, c.no_arguments_status, 0, &worked);
    EXPECT_FALSE(worked);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
}

// A single dash as in "-x" is not the front end's concern, and "--help" or "--version" after
// another word belongs to the program. The 2 given for no arguments must not leak into these runs,
// which return the work's own 0 or 1.
TEST(FrontEnd, EverythingElseIsTheProgramsWorkWithItsStatus) {
  for (const Arguments& args :
       {Arguments{"ROOT"}, Arguments{"--twice", "ROOT"}, Arguments{"--TWICE"}, Arguments{"-x"},
        Arguments{"ROOT", "--x"}, Arguments{"ROOT", "--help"}, Arguments{"ROOT", "--version"}}) {
    SCOPED_TRACE(args[0]);
    for (const int status : {0, 1}) {
      const CommandResult result = RunSample(args, 2, status);
      EXPECT_EQ(result.status, status);
      EXPECT_EQ(result.out, "work\r\n");
      EXPECT_EQ(result.err, "");
    }
  }
  // A ToolError from the work becomes status 2 and one line on standard error, with nothing on
  // standard output.
  const CommandResult failed = RunSample({"fail"});
  EXPECT_EQ(failed.status, 2);
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err, "corvane-sample: It failed.\r\n");
}

}  // namespace
}  // namespace corvane
