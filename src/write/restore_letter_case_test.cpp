#include <gtest/gtest.h>

#include <filesystem>

#include "hash/sha256.h"
#include "install/root.h"
#include "platform/path_text.h"
#include "support/command.h"
#include "support/installation.h"
#include "support/record_bytes.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// A target sidecar that names one of the four fixed DAT files in another
// letter case names that very file on a file system that ignores case. Such
// a restore must not slip past the file's own layout rule as an "other"
// catalogued file: an empty copy would have replaced velkor.dat, leaving an
// installation that no command, restore included, can load any more.
TEST(RestoreLetterCase, AFixedFileNamedInAnotherCaseIsRefused) {
  struct Case {
    std::string target;  // relative to ROOT, "/" separated
    Bytes copy;
  };
  const Case cases[] = {
      {"VELKOR.DAT", {}},
      {"Velkor.dat", Bytes(16384, 8)},
      {"SERVERS.DAT", Bytes(384 * 7, 0)},
      {"data/EVENT.DAT", Bytes(640, 0)},
      {"data/Archive.Dat", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    testing::Installation install;
    install.WriteFile("data/servers.dat",
                      testing::ServerRecord({.protocol = "TELNET", .port = 23}));
    install.WriteFile("data/event.dat", testing::EventRecord({.name = "Nightly"}));
    install.WriteFile("data/archive.dat", testing::ArchiveRecord({.extension = "ZIP"}));
    const std::string root = ResolveRoot(install.Root());
    const std::string name = "corvane-velkor-00000000-0000-4000-8000-000000000001.dat";
    const std::string backup = platform::JoinPath(platform::JoinPath(root, "backups"), name);
    install.WriteFile("backups/" + name, c.copy);
    install.WriteFile("backups/" + name + ".sha256",
                      BytesOf(Sha256Hex(c.copy) + "  " + name + "\r\n"));
    install.WriteFile("backups/" + name + ".target",
                      BytesOf(fs::path(c.target).make_preferred().string() + "\r\n"));
    const Bytes config = install.ReadFile("velkor.dat");
    const Bytes servers = install.ReadFile("data/servers.dat");
    const Bytes events = install.ReadFile("data/event.dat");
    const Bytes archives = install.ReadFile("data/archive.dat");

    const testing::CommandResult result =
        testing::RunInProcess({"restore", root, backup, "--apply"});

    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, testing::ErrorLine("Unsupported DAT target."));
    EXPECT_EQ(install.ReadFile("velkor.dat"), config);
    EXPECT_EQ(install.ReadFile("data/servers.dat"), servers);
    EXPECT_EQ(install.ReadFile("data/event.dat"), events);
    EXPECT_EQ(install.ReadFile("data/archive.dat"), archives);
    EXPECT_FALSE(fs::exists(fs::path(root) / ".corvane.lock"));
  }
}

}  // namespace
}  // namespace corvane
