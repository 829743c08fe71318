// Wine's start failure is told apart by its lines alone, and a child's wine
// lines are found where wine writes them: on the child's standard error when
// wine is the child (POSIX build), on the host standard error shared with
// this program when the child is started inside wine (Windows build).

#include "support/wine_start.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/background_program.h"
#include "support/command.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

using testing::IsWineStartFailure;

constexpr const char* kStartReport =
    "err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018\n";

TEST(WineStart, OnlyAStatusOneRunWithNothingButMemorySetUpLinesIsAStartFailure) {
  struct Case {
    int status;
    std::string out;
    std::string wine_lines;
    bool failure;
  };
  const Case cases[] = {
      {1, "", kStartReport, true},
      {1, "", std::string("0024:") + kStartReport + kStartReport, true},
      {1, "", "", false},                                            // nothing from wine
      {2, "", kStartReport, false},                                  // the program's own refusal
      {1, "Verdict=Incompatible\r\n", kStartReport, false},          // the program ran
      {1, "", std::string(kStartReport) + "corvane: x\r\n", false},  // and said something
      {1, "", "err:module:import_dll Library x.dll not found\n", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsWineStartFailure(c.status, c.out, c.wine_lines), c.failure)
        << c.status << " [" << c.out << "] [" << c.wine_lines << "]";
  }
}

// A child that ended as wine's start failure is started once more, and
// only once: through RunChild, and through BackgroundProgram at its first
// line. The helper fails its first FAILURES runs as wine does.
TEST(WineStart, AChildThatWineDidNotStartIsStartedOnceMore) {
  struct Case {
    std::string failures;
    int status;
    std::string out;
    std::size_t runs;
  };
  const Case cases[] = {{"0", 0, "started", 1}, {"1", 0, "started", 2}, {"2", 1, "", 2}};
  for (const Case& c : cases) {
    testing::TempDir dir;
    const std::string count = dir.File("count");
    const testing::CommandResult result =
        testing::RunChild("corvane_test_start_failure", {count, c.failures});
    EXPECT_EQ(result.status, c.status) << c.failures;
    EXPECT_EQ(result.out, c.out) << c.failures;
    EXPECT_EQ(result.err, c.status == 0 ? "" : std::string(kStartReport)) << c.failures;
    EXPECT_EQ(testing::ReadFileTextForTest(count).size(), c.runs) << c.failures;

    const std::string background = dir.File("background");
    testing::BackgroundProgram program("corvane_test_start_failure", {background, c.failures});
    EXPECT_EQ(program.ReadLine(), c.out) << c.failures;
    EXPECT_EQ(program.Stop(), c.status) << c.failures;
    EXPECT_EQ(testing::ReadFileTextForTest(background).size(), c.runs) << c.failures;
  }
}

// Wine's loader lines (+loaddll) name the program it loads; they must show
// where RunChild's check looks for wine's lines.
class WineLinesOfAChild : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* previous = std::getenv("WINEDEBUG");
    previous_ = previous ? previous : "";
    had_ = previous != nullptr;
  }
  void TearDown() override { Restore(); }

  void Restore() {
#ifdef _WIN32
    _putenv_s("WINEDEBUG", had_ ? previous_.c_str() : "");
#else
    if (had_) {
      ::setenv("WINEDEBUG", previous_.c_str(), 1);
    } else {
      ::unsetenv("WINEDEBUG");
    }
#endif
  }
  static void LoaderLinesOn() {
#ifdef _WIN32
    _putenv_s("WINEDEBUG", "-all,err+virtual,+loaddll");
#else
    ::setenv("WINEDEBUG", "-all,err+virtual,+loaddll", 1);
#endif
  }

  std::string previous_;
  bool had_ = false;
};

TEST_F(WineLinesOfAChild, AreWhereTheStartCheckLooks) {
  if (testing::WineRunner().empty()) {
    // Inside wine: the child's lines land on this program's standard error.
    LoaderLinesOn();
    const testing::HostErrorMark mark;
    const testing::CommandResult result = testing::RunChild("corvane", {});
    Restore();
    const std::string lines = mark.Since();
    if (std::getenv("CORVANE_TEST_HOST_ERRORS") == nullptr) {
      GTEST_SKIP() << "not run by scripts/wine-test-run: no host standard error to read";
    }
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "") << "wine's lines reached the child's own standard error";
    EXPECT_NE(lines.find("corvane.exe"), std::string::npos) << lines;
  } else {
    const std::string unavailable = testing::WindowsBuildUnavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    LoaderLinesOn();
    const testing::CommandResult result =
        testing::RunChild(testing::WineRunner(), {testing::WindowsBuildProgram("corvane")});
    Restore();
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.err.find("corvane.exe"), std::string::npos) << result.err;
  }
}

}  // namespace
}  // namespace corvane
