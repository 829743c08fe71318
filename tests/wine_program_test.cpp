// A Windows program that wine runs from ROOT blocks writes of the POSIX
// build, which sees it among the files that wine has mapped (the process's
// image is wine's loader). The Windows build sees such a program by its own
// image path, as the other offline tests show; these tests skip there.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "install/root.h"
#include "platform/path_text.h"
#include "support/command.h"
#include "support/installation.h"
#include "support/installation_checks.h"
#include "support/running_program.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::CommandResult;
using testing::ErrorLine;
using testing::Launch;
using testing::RunChild;
using testing::RunningProgram;

constexpr const char* kRunning = "An executable from this root is running; stop it before writing.";

// An installation in base/bbs beside base/bbs2, a sibling whose name begins
// like ROOT's. Wine's prefix, with its own programs in C:\windows, lies in
// the build tree, outside both.
class WindowsProgramUnderWine : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string unavailable = testing::LaunchUnavailable(Launch::kWine);
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    fs::create_directories(base_.Path() / "bbs2");
    fs::create_directories(install_.PathOf("bin"));
  }

  std::string Root() const { return ResolveRoot(install_.Root()); }
  std::string Sibling() const { return ResolveRoot(base_.File("bbs2")); }

  // The real program refuses: status 2, nothing on standard output, the one
  // error line, and the installation as it was but for the empty writer
  // lock, which a write takes before it looks at the processes.
  void ExpectRefused(const Arguments& args) {
    testing::Tree expected = testing::SnapshotTree(install_.Root());
    const CommandResult result = RunChild("corvane", args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, ErrorLine(kRunning));
    if (args.front() != "check-offline") expected[".corvane.lock"] = Bytes{};
    testing::ExpectSameTree(expected, testing::SnapshotTree(install_.Root()));
  }

  void ExpectStopped() {
    const CommandResult result = RunChild("corvane", {"check-offline", install_.Root()});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "State=Stopped\r\n");
  }

  testing::TempDir base_;
  testing::Installation install_{testing::InstallationOptions{.root = base_.File("bbs")}};
};

TEST_F(WindowsProgramUnderWine, FromRootOrBelowItUnderAnyNameRefusesEveryWrite) {
  for (const std::string& path :
       {platform::JoinPath(Root(), "idle-wine-root.exe"),
        platform::JoinPath(platform::JoinPath(Root(), "bin"), "renamed-wine-tool.exe")}) {
    SCOPED_TRACE(path);
    {
      RunningProgram program(path, Launch::kWine);
      ExpectRefused({"check-offline", install_.Root()});
      ExpectRefused({"set", install_.Root(), "BBSName", "New", "--apply"});
    }
    ExpectStopped();
  }
}

TEST_F(WindowsProgramUnderWine, FromASiblingDirectoryDoesNotBlock) {
  RunningProgram program(platform::JoinPath(Sibling(), "idle-wine-sibling.exe"), Launch::kWine);
  ExpectStopped();
  const CommandResult result =
      RunChild("corvane", {"set", install_.Root(), "BBSName", "New", "--apply"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(result.out.starts_with("Action=Applied\r\n")) << result.out;
}

}  // namespace
}  // namespace corvane
