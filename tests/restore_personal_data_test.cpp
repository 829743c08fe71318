// A backup whose target sidecar names a file of personal data is refused by
// that name before anything opens the file, by restore, its preview and the
// inventory of corvane-backups alike.

#include <gtest/gtest.h>

#include <filesystem>

#include "backups/backups_tool.h"
#include "hash/sha256.h"
#include "install/root.h"
#include "platform/path_text.h"
#include "preview/preview_program.h"
#include "support/command.h"
#include "support/installation.h"
#include "support/installation_checks.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

TEST(RestorePersonalData, ATargetOfPersonalDataIsRefusedByItsNameBeforeAnyOpen) {
  for (const std::string name : {"users.dat", "callers.dat"}) {
    SCOPED_TRACE(name);
    testing::Installation install;
    const std::string root = ResolveRoot(install.Root());
    // A directory where the file would be: any open of it would fail with
    // the platform's message, not the catalog's.
    fs::create_directories(install.PathOf("data/" + name));
    const Bytes copy(100, 0);
    const std::string copy_name = "corvane-history-00000000-0000-4000-8000-0000000000BB.dat";
    const std::string backup = platform::JoinPath(platform::JoinPath(root, "backups"), copy_name);
    install.WriteFile("backups/" + copy_name, copy);
    install.WriteFile("backups/" + copy_name + ".sha256",
                      BytesOf(Sha256Hex(copy) + "  " + copy_name + "\r\n"));
    install.WriteFile("backups/" + copy_name + ".target",
                      BytesOf(platform::JoinPath("data", name) + "\r\n"));
    const std::string message = name + " holds personal data and is not accessible.";
    const testing::Tree before = testing::SnapshotTree(install.Root());

    for (const bool apply : {false, true}) {
      Arguments args = {"restore", install.Root(), backup};
      if (apply) args.push_back("--apply");
      const testing::CommandResult result = testing::RunInProcess(args);
      EXPECT_EQ(result.status, 2);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, testing::ErrorLine(message));
    }
    const testing::CommandResult preview = testing::RunEntry([&](Output& out, Output& err) {
      return RunPreviewProgram({"restore", install.Root(), backup}, out, err);
    });
    EXPECT_EQ(preview.err, "corvane-preview: " + message + "\r\n");
    const testing::CommandResult inventory = testing::RunEntry(
        [&](Output& out, Output& err) { return RunBackupsTool({install.Root()}, out, err); });
    EXPECT_NE(inventory.out.find("\r\n1.Verified=false\r\n1.Problem=" + message + "\r\n"),
              std::string::npos)
        << inventory.out;
    testing::ExpectSameTree(before, testing::SnapshotTree(install.Root()));
  }
}

}  // namespace
}  // namespace corvane
