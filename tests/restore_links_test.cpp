// Restore and the links around a backup set: a copy or a sidecar that is a
// link, a backups directory that is one, and a root named through one. The
// plan, the apply and corvane-preview judge them alike, and as the
// inventory of corvane-backups does.

#include <gtest/gtest.h>

#include <filesystem>

#include "hash/sha256.h"
#include "install/root.h"
#include "platform/path_text.h"
#include "preview/preview_program.h"
#include "support/command.h"
#include "support/installation.h"
#include "support/installation_checks.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::CommandResult;

class RestoreLinksTest : public ::testing::Test {
 protected:
  RestoreLinksTest() {
    old_ = install_.Config();
    old_[989] = 'X';  // a BBSName of other bytes
    copy_ =
        platform::JoinPath(platform::JoinPath(root_, "backups"), "corvane-velkor-" + kId + ".dat");
    fs::create_directories(fs::path(copy_).parent_path());
    testing::WriteFileBytes(copy_, old_);
    testing::WriteFileText(copy_ + ".sha256",
                           Sha256Hex(old_) + "  " + fs::path(copy_).filename().string() + "\r\n");
    testing::WriteFileText(copy_ + ".target", "velkor.dat\r\n");
  }

  // Moves `path` outside ROOT and puts a link to it in its place; false
  // where no links can be made.
  bool ReplaceWithLink(const std::string& path, bool directory) {
    const fs::path away = outside_.Path() / fs::path(path).filename();
    fs::rename(path, away);
    std::error_code error;
    if (directory) {
      fs::create_directory_symlink(away, path, error);
    } else {
      fs::create_symlink(away, path, error);
    }
    return !error;
  }

  // Plan, apply and preview are refused with `message`, and nothing below
  // ROOT changes.
  void ExpectEveryFormRefused(const std::string& message) {
    const testing::Tree before = testing::SnapshotTree(install_.Root());
    for (const bool apply : {false, true}) {
      Arguments args = {"restore", install_.Root(), copy_};
      if (apply) args.push_back("--apply");
      const CommandResult result = testing::RunInProcess(args);
      EXPECT_EQ(result.status, 2);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, testing::ErrorLine(message));
    }
    const CommandResult preview = testing::RunEntry([&](Output& out, Output& err) {
      return RunPreviewProgram({"restore", install_.Root(), copy_}, out, err);
    });
    EXPECT_EQ(preview.out, "");
    EXPECT_EQ(preview.err, "corvane-preview: " + message + "\r\n");
    testing::ExpectSameTree(before, testing::SnapshotTree(install_.Root()));
    EXPECT_EQ(install_.ReadFile("velkor.dat"), install_.Config());
  }

  static inline const std::string kId = "00000000-0000-4000-8000-0000000000AA";
  testing::Installation install_;
  std::string root_ = ResolveRoot(install_.Root());
  testing::TempDir outside_;
  Bytes old_;
  std::string copy_;
};

TEST_F(RestoreLinksTest, ACopyOrASidecarThatIsALinkIsNeverFollowed) {
  for (const char* suffix : {"", ".sha256", ".target"}) {
    SCOPED_TRACE(suffix);
    if (!ReplaceWithLink(copy_ + suffix, false)) GTEST_SKIP() << "no file links here";
    ExpectEveryFormRefused("Backup file must not be a reparse point.");
    fs::remove(copy_ + suffix);
    fs::rename(outside_.Path() / fs::path(copy_ + suffix).filename(), copy_ + suffix);
  }
  // Once the files are back the set restores.
  EXPECT_EQ(testing::RunInProcess({"restore", install_.Root(), copy_}).status, 0);
}

TEST_F(RestoreLinksTest, ABackupsDirectoryThatIsALinkRefusesThePlanToo) {
  const std::string backups = platform::JoinPath(root_, "backups");
  if (!ReplaceWithLink(backups, true)) GTEST_SKIP() << "no directory links here";
  ExpectEveryFormRefused("Backup directory must not be a reparse point.");
}

// ROOT and BACKUP named through the same link to ROOT resolve alike.
TEST_F(RestoreLinksTest, ARootNamedThroughALinkTakesItsBackupThroughTheSameLink) {
  const std::string link = outside_.File("link-to-root");
  std::error_code error;
  fs::create_directory_symlink(root_, link, error);
  if (error) GTEST_SKIP() << "no directory links here: " << error.message();
  const std::string through_link =
      platform::JoinPath(platform::JoinPath(link, "backups"), fs::path(copy_).filename().string());
  const CommandResult plan = testing::RunInProcess({"restore", link, through_link});
  EXPECT_EQ(plan.err, "");
  EXPECT_TRUE(plan.out.starts_with("Action=Plan\r\n")) << plan.out;
  const CommandResult apply = testing::RunInProcess({"restore", link, through_link, "--apply"});
  EXPECT_EQ(apply.status, 0) << apply.err;
  EXPECT_EQ(install_.ReadFile("velkor.dat"), old_);
}

}  // namespace
}  // namespace corvane
