#include "backups/backups_tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "install/root.h"
#include "support/background_program.h"
#include "support/backup_set_files.h"
#include "support/build_facts.h"
#include "support/fault_disk.h"
#include "support/installation.h"
#include "support/installation_checks.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::BackupsErrorLine;
using testing::CommandResult;
using testing::RunBackupsInProcess;
using testing::TestId;
using testing::WriteBackupSet;
using testing::WrittenSet;

constexpr std::size_t kServerRecord = 384;

Bytes Filled(std::size_t size, std::uint8_t value) { return Bytes(size, value); }

// Applies `set ROOT SysopName NAME` for each name and returns the backup
// copies the commits report, the first dated kBaseSeconds + 1 and each
// next one a second later; it stops at the first that fails.
std::vector<std::string> SetSysopNames(const testing::Installation& install,
                                       std::initializer_list<const char*> names) {
  std::vector<std::string> copies;
  for (const char* sysop : names) {
    const CommandResult set =
        testing::RunInProcess({"set", install.Root(), "SysopName", sysop, "--apply"});
    EXPECT_EQ(set.status, 0) << set.err;
    if (set.status != 0) break;
    const std::size_t at = set.out.find("Backup=") + 7;
    copies.push_back(set.out.substr(at, set.out.find("\r\n", at) - at));
    testing::SetModificationTime(copies.back(),
                                 testing::kBaseSeconds + static_cast<std::int64_t>(copies.size()));
  }
  return copies;
}

// An installation with the sets of several targets and each kind of trouble
// an inventory meets once:
//
//   at    set            target            state
//   3000  velkor_new     velkor.dat        verified, current
//   2500  servers_new    data/servers.dat  verified, current
//   2200  tampered       velkor.dat        its digest sidecar is of other bytes
//   2000  velkor_middle  velkor.dat        verified
//   1800  velkor_again   velkor.dat        verified, the bytes of velkor_middle
//   1500  servers_old    data/servers.dat  verified
//   1200  no_target      velkor.dat        verified, no target sidecar
//   1000  velkor_old     velkor.dat        verified
//    500  personal       data/users.dat    refused by the catalog
//
// plus a copy without sidecars, a set whose target sidecar was created but
// never written, one whose digest sidecar was cut short, a stale temporary
// file and files of other names (other stems among them), which are ignored.
struct Scene {
  Scene() {
    install.WriteFile("data/servers.dat", Filled(2 * kServerRecord, 0x11));
    // A directory where users.dat would be: opening it would fail with
    // another message than the catalog's refusal.
    fs::create_directories(install.PathOf("data/users.dat"));
    const std::string servers = platform::JoinPath("data", "servers.dat");
    velkor_new = WriteBackupSet(root, "velkor", TestId(1), install.Config(), "velkor.dat", 3000);
    servers_new =
        WriteBackupSet(root, "servers", TestId(2), Filled(2 * kServerRecord, 0x11), servers, 2500);
    tampered =
        WriteBackupSet(root, "velkor", TestId(3), ConfigWith("Tampered"), "velkor.dat", 2200);
    testing::WriteFileText(tampered.Digest(),
                           Sha256Hex(BytesOf("other")) + "  " + tampered.copy_name + "\r\n");
    velkor_middle =
        WriteBackupSet(root, "velkor", TestId(4), ConfigWith("Middle"), "velkor.dat", 2000);
    velkor_again =
        WriteBackupSet(root, "velkor", TestId(10), ConfigWith("Middle"), "velkor.dat", 1800);
    servers_old =
        WriteBackupSet(root, "servers", TestId(5), Filled(2 * kServerRecord, 0x22), servers, 1500);
    no_target = WriteBackupSet(root, "velkor", TestId(11), ConfigWith("Bare"), "", 1200);
    velkor_old = WriteBackupSet(root, "velkor", TestId(6), ConfigWith("Old"), "velkor.dat", 1000);
    // No commit writes a set of users.dat; a target sidecar edited by hand
    // can name it all the same.
    personal = WriteBackupSet(root, "history", TestId(7), Filled(100, 0),
                              platform::JoinPath("data", "users.dat"), 500);
    lone_copy = platform::JoinPath("backups", "corvane-velkor-" + TestId(8) + ".dat");
    install.WriteFile(lone_copy, install.Config());
    // Killed between creating a sidecar and writing it.
    const WrittenSet empty_target =
        WriteBackupSet(root, "velkor", TestId(12), ConfigWith("Killed"), "velkor.dat", 2800);
    testing::WriteFileText(empty_target.Target(), "");
    const WrittenSet short_digest =
        WriteBackupSet(root, "servers", TestId(13), Filled(2 * kServerRecord, 0x33), servers, 2700);
    testing::WriteFileText(short_digest.Digest(),
                           Sha256Hex(Filled(2 * kServerRecord, 0x33)).substr(0, 40));
    // In the order of the inventory: by copy name, each set digest first.
    incomplete = short_digest.Relative();
    incomplete.push_back(lone_copy);
    for (const std::string& path : empty_target.Relative()) incomplete.push_back(path);
    stale = ".corvane-" + TestId(9) + ".new";
    install.WriteFile(stale, BytesOf("new bytes of a killed commit"));
    for (const std::string& other :
         {std::string("notes.txt"), std::string("corvane-velkor-0000.dat"),
          "corvane-my-notes-" + TestId(14) + ".dat", "corvane--" + TestId(15) + ".dat",
          "corvane-users-" + TestId(16) + ".dat", "corvane-users-" + TestId(16) + ".dat.sha256",
          "corvane-VELKOR-" + TestId(17) + ".dat"}) {
      install.WriteFile(platform::JoinPath("backups", other), BytesOf("not a commit's name"));
    }
    install.WriteFile(".corvane-lowercase-id.new", BytesOf("not a commit's name"));
  }

  // The configuration record with another SysopName; velkor.dat keeps its own.
  Bytes ConfigWith(const std::string& sysop) {
    const Bytes saved = install.Config();
    install.SetConfigField("SysopName", sysop);
    Bytes changed = install.Config();
    install.Config() = saved;
    return changed;
  }

  // What each KEEP removes of the sets. The current sets never count, and
  // velkor_again holds the bytes of the newer velkor_middle, which stays.
  std::vector<const WrittenSet*> RemovedSets(const std::string& keep) const {
    if (keep == "1") return {&velkor_again, &no_target, &velkor_old};
    if (keep == "2") return {&velkor_again, &velkor_old};
    return {&velkor_again};
  }

  // The paths below ROOT that a prune with `keep` removes, in order.
  std::vector<std::string> RemovedFiles(const std::string& keep) const {
    std::vector<std::string> files;
    for (const WrittenSet* set : RemovedSets(keep)) {
      for (const std::string& path : set->Relative()) files.push_back(path);
    }
    files.insert(files.end(), incomplete.begin(), incomplete.end());
    files.push_back(stale);
    return files;
  }

  // The Remove.N lines and the bytes line of a plan or an apply.
  std::string RemovalLines(const std::string& keep, const std::string& bytes_key) const {
    std::string lines;
    std::uint64_t bytes = 0;
    int n = 0;
    for (const std::string& path : RemovedFiles(keep)) {
      lines += "Remove." + std::to_string(++n) + "=" + path + "\r\n";
      bytes += fs::file_size(install.PathOf(path));
    }
    return lines + bytes_key + "=" + std::to_string(bytes) + "\r\n";
  }

  std::string ExpectedInventory() const {
    const std::string servers = platform::JoinPath("data", "servers.dat");
    const std::size_t config = config_bytes;
    const std::vector<std::vector<std::string>> parts = {
        testing::InventorySetLines(1, velkor_new, "velkor.dat", "2026-12-19T03:34:05Z", config,
                                   "current"),
        testing::InventorySetLines(2, servers_new, servers, "2026-12-19T03:25:45Z", 768, "current"),
        testing::InventorySetLines(3, tampered, "velkor.dat", "2026-12-19T03:20:45Z", config,
                                   "Backup checksum verification failed."),
        testing::InventorySetLines(4, velkor_middle, "velkor.dat", "2026-12-19T03:17:25Z", config,
                                   "old"),
        testing::InventorySetLines(5, velkor_again, "velkor.dat", "2026-12-19T03:14:05Z", config,
                                   "old"),
        testing::InventorySetLines(6, servers_old, servers, "2026-12-19T03:09:05Z", 768, "old"),
        testing::InventorySetLines(7, no_target, "velkor.dat", "2026-12-19T03:04:05Z", config,
                                   "old"),
        testing::InventorySetLines(8, velkor_old, "velkor.dat", "2026-12-19T03:00:45Z", config,
                                   "old"),
        testing::InventorySetLines(9, personal, platform::JoinPath("data", "users.dat"),
                                   "2026-12-19T02:52:25Z", 100,
                                   "users.dat holds personal data and is not accessible."),
    };
    std::string text;
    for (const auto& part : parts) {
      for (const std::string& line : part) text += line + "\r\n";
    }
    for (std::size_t i = 0; i < incomplete.size(); ++i) {
      text += "Incomplete." + std::to_string(i + 1) + "=" + incomplete[i] + "\r\n";
    }
    return text + testing::Lines({"Stale.1=" + stale, "Sets=9", "Verified=7",
                                  "Bytes=" + std::to_string(6 * config + 2 * 768 + 100)});
  }

  // The tree as it must be after a prune with `keep`.
  testing::Tree AfterPrune(testing::Tree tree, const std::string& keep) const {
    for (const std::string& path : RemovedFiles(keep)) tree.erase(fs::path(path).generic_string());
    tree[".corvane.lock"] = Bytes{};
    return tree;
  }

  testing::Installation install;
  std::string root = ResolveRoot(install.Root());
  std::size_t config_bytes = install.Config().size();
  WrittenSet velkor_new, servers_new, tampered, velkor_middle, velkor_again, servers_old, no_target,
      velkor_old, personal;
  std::string lone_copy, stale;
  std::vector<std::string> incomplete;  // paths below ROOT
};

TEST(BackupsInventoryTest, ListsEverySetNewestFirstAndChangesNothing) {
  Scene scene;
  const testing::Tree before = testing::SnapshotTree(scene.install.Root());
  const CommandResult result = RunBackupsInProcess({scene.install.Root()});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, scene.ExpectedInventory());
  testing::ExpectSameTree(before, testing::SnapshotTree(scene.install.Root()));
}

TEST(BackupsInventoryTest, TheRealProgramPrintsTheSameBytes) {
  Scene scene;
  const CommandResult child = testing::RunChild("corvane-backups", {scene.install.Root()});
  EXPECT_EQ(child.err, "");
  EXPECT_EQ(child.status, 0);
  EXPECT_EQ(child.out, scene.ExpectedInventory());
}

// Without a records file or with an executable nobody qualified, restore
// accepts no set; the inventory says so with restore's own message.
TEST(BackupsInventoryTest, AnInstallationThatRestoreRefusesVerifiesNoSet) {
  for (const bool unqualified : {false, true}) {
    Scene scene;
    if (unqualified) {
      scene.install.WriteFile("velkor.exe", BytesOf("MZ an executable nobody qualified\n"));
    } else {
      fs::remove(scene.install.PathOf("docs/records.112"));
    }
    const CommandResult restore =
        testing::RunInProcess({"restore", scene.install.Root(), scene.velkor_old.copy});
    ASSERT_EQ(restore.status, 2);
    const std::string message = restore.err.substr(9, restore.err.size() - 11);  // "corvane: "
    SCOPED_TRACE(message);
    const CommandResult result = RunBackupsInProcess({scene.install.Root()});
    EXPECT_EQ(result.status, 0);
    for (int n = 1; n <= 9; ++n) {
      const std::string i = std::to_string(n);
      EXPECT_NE(result.out.find(i + ".Verified=false\r\n" + i + ".Problem=" + message + "\r\n"),
                std::string::npos)
          << result.out;
    }
    EXPECT_NE(result.out.find("\r\nVerified=0\r\n"), std::string::npos) << result.out;
    // Nothing verified, so a prune removes only what is incomplete or stale:
    // what is incomplete does not depend on the installation.
    std::vector<std::string> lines = {"Action=Plan"};
    std::uint64_t bytes = 0;
    for (const std::string& path : scene.incomplete) {
      lines.push_back("Remove." + std::to_string(lines.size()) + "=" + path);
      bytes += fs::file_size(scene.install.PathOf(path));
    }
    lines.push_back("Remove." + std::to_string(lines.size()) + "=" + scene.stale);
    lines.push_back("RemoveBytes=" + std::to_string(bytes + 28));
    std::string plan;
    for (const std::string& line : lines) plan += line + "\r\n";
    EXPECT_EQ(RunBackupsInProcess({scene.install.Root(), "prune", "1"}).out, plan);
  }
}

TEST(BackupsInventoryTest, AnInstallationWithoutBackupsHasNoSets) {
  testing::Installation install;
  EXPECT_EQ(RunBackupsInProcess({install.Root()}).out,
            testing::Lines({"Sets=0", "Verified=0", "Bytes=0"}));
}

// Each KEEP: the plan, then the apply removes exactly what it planned and
// nothing else changes. The newest verified set of every target, the
// tampered set and the set that fails verification always stay, and what
// stays still restores.
class PruneKeepTest : public ::testing::TestWithParam<std::string> {};

TEST_P(PruneKeepTest, ThePlanIsWhatTheApplyRemoves) {
  Scene scene;
  const std::string& keep = GetParam();
  const std::string root = scene.install.Root();
  const testing::Tree before = testing::SnapshotTree(root);
  const std::string plan_lines = scene.RemovalLines(keep, "RemoveBytes");
  const std::string applied_lines = scene.RemovalLines(keep, "RemovedBytes");

  const CommandResult plan = RunBackupsInProcess({root, "prune", keep});
  EXPECT_EQ(plan.err, "");
  EXPECT_EQ(plan.out, "Action=Plan\r\n" + plan_lines);
  testing::ExpectSameTree(before, testing::SnapshotTree(root));

  const CommandResult apply = RunBackupsInProcess({root, "prune", keep, "--apply"});
  EXPECT_EQ(apply.err, "");
  EXPECT_EQ(apply.status, 0);
  EXPECT_EQ(apply.out, "Action=Applied\r\n" + applied_lines);
  testing::ExpectSameTree(scene.AfterPrune(before, keep), testing::SnapshotTree(root));

  for (const WrittenSet* set : {&scene.velkor_new, &scene.servers_new}) {
    EXPECT_EQ(testing::RunInProcess({"restore", root, set->copy}).out, "Action=Unchanged\r\n");
  }
  for (const WrittenSet* set : {&scene.velkor_middle, &scene.velkor_again, &scene.no_target,
                                &scene.velkor_old, &scene.servers_old}) {
    if (!fs::exists(set->copy)) continue;
    EXPECT_EQ(testing::RunInProcess({"restore", root, set->copy}).status, 0);
  }
  EXPECT_EQ(RunBackupsInProcess({root, "prune", keep}).out, "Action=Unchanged\r\n");
  EXPECT_EQ(RunBackupsInProcess({root, "prune", keep, "--apply"}).out, "Action=Unchanged\r\n");
}

INSTANTIATE_TEST_SUITE_P(OneTwoAndMoreThanThereAre, PruneKeepTest,
                         ::testing::Values("1", "2", "10", "99999999999999999999999"));

TEST(BackupsPruneTest, AHeldWriterLockMakesTheApplyFailWithNothingRemoved) {
  Scene scene;
  testing::Tree expected = testing::SnapshotTree(scene.install.Root());
  expected[".corvane.lock"] = Bytes{};  // the holder's
  testing::BackgroundProgram holder("corvane_test_lock_holder", {scene.root});
  ASSERT_EQ(holder.ReadLine(), "locked");
  const CommandResult result = RunBackupsInProcess({scene.install.Root(), "prune", "1", "--apply"});
  // The plan takes no lock.
  const CommandResult plan = RunBackupsInProcess({scene.install.Root(), "prune", "1"});
  EXPECT_EQ(holder.Stop(), 0);

  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            BackupsErrorLine("Another writer holds the root lock or the lock is unavailable."));
  EXPECT_EQ(plan.out, "Action=Plan\r\n" + scene.RemovalLines("1", "RemoveBytes"));
  // Read once the holder is gone: Windows lets no one read a held lock.
  testing::ExpectSameTree(expected, testing::SnapshotTree(scene.install.Root()));
}

// A removal or the flush that fails ends the prune with one error line that
// names the file or directory; nothing claims success, and the files the
// failed step did not reach are still there.
TEST(BackupsPruneTest, AFailedStepEndsThePruneWithItsErrorLineAlone) {
  struct Case {
    testing::DiskCall call;
    int occurrence;
    std::size_t removed;  // files of the removal list gone afterwards
  };
  for (const Case& c :
       {Case{testing::DiskCall::kRemoveFile, 1, 0}, Case{testing::DiskCall::kRemoveFile, 2, 1},
        Case{testing::DiskCall::kRemoveFile, 16, 15},
        Case{testing::DiskCall::kSyncDirectory, 1, 16}}) {
    Scene scene;
    const std::vector<std::string> list = scene.RemovedFiles("1");
    const std::string message =
        c.call == testing::DiskCall::kRemoveFile
            ? "Cannot remove \"" + platform::JoinPath(scene.root, list[c.removed]) + "\"."
            : "Cannot flush the directory \"" + platform::JoinPath(scene.root, "backups") + "\".";
    SCOPED_TRACE(message);
    testing::FaultDisk disk;
    disk.Fail(c.call, c.occurrence);
    const BackupsEnvironment environment{&disk, SystemBackupsEnvironment().record_size_of};

    const CommandResult result =
        RunBackupsInProcess({scene.install.Root(), "prune", "1", "--apply"}, environment);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, BackupsErrorLine(message));
    ASSERT_EQ(list.size(), 16u);
    for (std::size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(fs::exists(scene.install.PathOf(list[i])), i >= c.removed) << list[i];
    }
    // What was removed is flushed on this way out too: the backups
    // directory once, and no directory when nothing was removed.
    if (c.call == testing::DiskCall::kRemoveFile) {
      EXPECT_EQ(disk.Count(testing::DiskCall::kSyncDirectory), c.removed > 0 ? 1 : 0);
    }
  }
}

// Sets as the commit writes them (on Windows with its protected access
// list, which lets the owner delete them), pruned by the real program.
TEST(BackupsPruneTest, RemovesTheSetsThatCommitsWrote) {
  testing::Installation install;
  const std::vector<std::string> copies = SetSysopNames(install, {"First", "Second", "Third"});
  ASSERT_EQ(copies.size(), 3u);
  const CommandResult prune =
      testing::RunChild("corvane-backups", {install.Root(), "prune", "1", "--apply"});
  EXPECT_EQ(prune.err, "");
  EXPECT_EQ(prune.status, 0);
  EXPECT_TRUE(prune.out.starts_with("Action=Applied\r\nRemove.1=")) << prune.out;
  EXPECT_NE(prune.out.find("\r\nRemove.6="), std::string::npos) << prune.out;
  EXPECT_EQ(prune.out.find("\r\nRemove.7="), std::string::npos) << prune.out;
  EXPECT_FALSE(fs::exists(copies[0]));
  EXPECT_FALSE(fs::exists(copies[1] + ".sha256"));
  const std::string name = fs::path(copies[2]).filename().string();
  const CommandResult inventory = testing::RunChild("corvane-backups", {install.Root()});
  EXPECT_EQ(inventory.out,
            testing::Lines({"1.Backup=" + name, "1.Path=" + copies[2], "1.Target=velkor.dat",
                            "1.Created=2026-12-19T02:44:08Z", "1.Bytes=8192", "1.Verified=true",
                            "1.Current=false", "Sets=1", "Verified=1", "Bytes=8192"}));
  // The path as the inventory prints it is what restore takes.
  const std::size_t at = inventory.out.find("1.Path=") + 7;
  const std::string path = inventory.out.substr(at, inventory.out.find("\r\n", at) - at);
  const CommandResult restore = testing::RunInProcess({"restore", install.Root(), path, "--apply"});
  EXPECT_EQ(restore.status, 0) << restore.err;
  EXPECT_EQ(install.ReadFile("velkor.dat"), testing::ReadFileBytesForTest(copies[2]));
}

// A link is never followed: a backups directory that is one is refused, a set
// with one is never verified nor removed, and a prune refuses to remove one.
TEST(BackupsPruneTest, LinksAreRefusedAndNeverFollowed) {
  {
    Scene scene;
    const std::string set_copy = scene.velkor_old.copy;
    fs::rename(set_copy, scene.install.PathOf("elsewhere.dat"));
    std::error_code error;
    fs::create_symlink(scene.install.PathOf("elsewhere.dat"), set_copy, error);
    if (error) GTEST_SKIP() << "no file links here: " << error.message();
    const CommandResult inventory = RunBackupsInProcess({scene.install.Root()});
    // The link's own time dates the set; where it stands does not matter.
    EXPECT_NE(inventory.out.find(".Problem=Backup file must not be a reparse point.\r\n"),
              std::string::npos)
        << inventory.out;
    EXPECT_EQ(RunBackupsInProcess({scene.install.Root(), "prune", "1", "--apply"}).status, 0);
    EXPECT_TRUE(fs::is_symlink(set_copy));
    EXPECT_TRUE(fs::exists(scene.velkor_old.Digest()));
  }
  {
    Scene scene;
    fs::remove(scene.install.PathOf(scene.stale));
    fs::create_symlink(scene.install.PathOf("velkor.dat"), scene.install.PathOf(scene.stale));
    const testing::Tree before = testing::SnapshotTree(scene.install.Root());
    const std::string message = "Cannot remove \"" + platform::JoinPath(scene.root, scene.stale) +
                                "\": it is a reparse point.";
    for (const Arguments& args : {Arguments{scene.install.Root(), "prune", "1"},
                                  Arguments{scene.install.Root(), "prune", "1", "--apply"}}) {
      EXPECT_EQ(RunBackupsInProcess(args).err, BackupsErrorLine(message));
    }
    testing::Tree expected = before;
    expected[".corvane.lock"] = Bytes{};
    testing::ExpectSameTree(expected, testing::SnapshotTree(scene.install.Root()));
  }
  {
    Scene scene;
    const std::string backups = scene.install.PathOf("backups");
    fs::rename(backups, scene.install.PathOf("elsewhere"));
    fs::create_directory_symlink(scene.install.PathOf("elsewhere"), backups);
    for (const Arguments& args : {Arguments{scene.install.Root()},
                                  Arguments{scene.install.Root(), "prune", "1", "--apply"}}) {
      const CommandResult result = RunBackupsInProcess(args);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, BackupsErrorLine("Backup directory must not be a reparse point."));
    }
    EXPECT_TRUE(fs::exists(scene.install.PathOf("elsewhere/" + scene.velkor_old.copy_name)));
  }
}

// Two commits, then the older set's sidecars with each CR LF turned into LF,
// as a copy through another system leaves them (sed -i 's/\r$//'): the set
// is sound by restore's rules, so the inventory verifies it, no prune
// removes this only copy of the first configuration, and restore puts it
// back.
TEST(BackupsSidecarTest, ASetWhoseSidecarsLostTheirCarriageReturnsStays) {
  testing::Installation install;
  const Bytes original = install.ReadFile("velkor.dat");
  const std::vector<std::string> copies = SetSysopNames(install, {"First", "Second"});
  ASSERT_EQ(copies.size(), 2u);
  for (const char* sidecar : {".sha256", ".target"}) {
    std::string text = testing::ReadFileTextForTest(copies[0] + sidecar);
    ASSERT_TRUE(text.ends_with("\r\n")) << text;
    text.replace(text.size() - 2, 2, "\n");
    testing::WriteFileText(copies[0] + sidecar, text);
  }
  const std::vector<std::string> names = {fs::path(copies[0]).filename().string(),
                                          fs::path(copies[1]).filename().string()};
  const testing::Tree before = testing::SnapshotTree(install.Root());

  EXPECT_EQ(RunBackupsInProcess({install.Root()}).out,
            testing::Lines({"1.Backup=" + names[1], "1.Path=" + copies[1], "1.Target=velkor.dat",
                            "1.Created=2026-12-19T02:44:07Z", "1.Bytes=8192", "1.Verified=true",
                            "1.Current=false", "2.Backup=" + names[0], "2.Path=" + copies[0],
                            "2.Target=velkor.dat", "2.Created=2026-12-19T02:44:06Z", "2.Bytes=8192",
                            "2.Verified=true", "2.Current=false", "Sets=2", "Verified=2",
                            "Bytes=16384"}));
  for (const char* keep : {"2", "5"}) {
    const CommandResult prune = RunBackupsInProcess({install.Root(), "prune", keep, "--apply"});
    EXPECT_EQ(prune.err, "");
    EXPECT_EQ(prune.out, "Action=Unchanged\r\n");
  }
  testing::ExpectSameTree(before, testing::SnapshotTree(install.Root()));

  const CommandResult restore =
      testing::RunInProcess({"restore", install.Root(), copies[0], "--apply"});
  EXPECT_EQ(restore.status, 0) << restore.err;
  EXPECT_EQ(install.ReadFile("velkor.dat"), original);
}

// The inventory and the prune ask of a set's sidecars what restore asks and
// no more. A set is incomplete only where restore refuses a sidecar that a
// killed commit leaves (created and never written, or a digest sidecar cut
// short of the digest), and prune removes it; every other form restores,
// verifies, and stays.
TEST(BackupsSidecarTest, OnlyWhatRestoreRefusesOfACutCommitIsIncomplete) {
  struct Case {
    const char* what;
    std::function<std::string(const std::string& digest, const std::string& name)> digest_text;
    std::optional<std::string> target_text;  // none: no target sidecar
    const char* refusal;                     // null: a sound set
  };
  const std::vector<Case> cases = {
      {"LF line ends",
       [](const std::string& digest, const std::string& name) {
         return digest + "  " + name + "\n";
       },
       "velkor.dat\n", nullptr},
      {"sha256sum's form, no target sidecar",
       [](const std::string& digest, const std::string& name) {
         return digest + " *" + name + "\n";
       },
       std::nullopt, nullptr},
      {"the digest alone", [](const std::string& digest, const std::string&) { return digest; },
       "velkor.dat", nullptr},
      {"an empty target sidecar",
       [](const std::string& digest, const std::string& name) {
         return digest + "  " + name + "\r\n";
       },
       "", "Invalid relative backup target."},
      {"a digest sidecar cut short",
       [](const std::string& digest, const std::string&) { return digest.substr(0, 40); },
       "velkor.dat\r\n", "Backup checksum verification failed."},
      {"an empty digest sidecar", [](const std::string&, const std::string&) { return ""; },
       std::nullopt, "Backup checksum verification failed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::Installation install;
    const std::string root = ResolveRoot(install.Root());
    const Bytes saved = install.Config();
    install.SetConfigField("SysopName", "Old");
    const Bytes old = install.Config();
    install.Config() = saved;
    const WrittenSet set = WriteBackupSet(root, "velkor", TestId(1), old, "velkor.dat", 0);
    testing::WriteFileText(set.Digest(), c.digest_text(Sha256Hex(old), set.copy_name));
    if (c.target_text) {
      testing::WriteFileText(set.Target(), *c.target_text);
    } else {
      fs::remove(set.Target());
    }
    const std::string base = platform::JoinPath("backups", set.copy_name);
    std::vector<std::string> files = {base + ".sha256"};
    if (c.target_text) files.push_back(base + ".target");
    files.push_back(base);
    const testing::Tree before = testing::SnapshotTree(install.Root());

    const CommandResult inventory = RunBackupsInProcess({install.Root()});
    if (c.refusal != nullptr) {
      testing::ExpectRefusedAndUntouched(install, {"restore", install.Root(), set.copy, "--apply"},
                                         c.refusal);
    }
    const CommandResult prune = RunBackupsInProcess({install.Root(), "prune", "1", "--apply"});
    EXPECT_EQ(prune.err, "");
    if (c.refusal == nullptr) {
      EXPECT_EQ(
          inventory.out,
          testing::Lines({"1.Backup=" + set.copy_name, "1.Path=" + set.copy, "1.Target=velkor.dat",
                          "1.Created=2026-12-19T02:44:05Z", "1.Bytes=8192", "1.Verified=true",
                          "1.Current=false", "Sets=1", "Verified=1", "Bytes=8192"}));
      EXPECT_EQ(prune.out, "Action=Unchanged\r\n");
      testing::Tree expected = before;
      expected[".corvane.lock"] = Bytes{};
      testing::ExpectSameTree(expected, testing::SnapshotTree(install.Root()));
      const CommandResult restore =
          testing::RunInProcess({"restore", install.Root(), set.copy, "--apply"});
      EXPECT_EQ(restore.status, 0) << restore.err;
      EXPECT_EQ(install.ReadFile("velkor.dat"), old);
      continue;
    }
    std::vector<std::string> listed, removed = {"Action=Applied"};
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
      listed.push_back("Incomplete." + std::to_string(i + 1) + "=" + files[i]);
      removed.push_back("Remove." + std::to_string(i + 1) + "=" + files[i]);
      bytes += before.at(fs::path(files[i]).generic_string()).size();
    }
    removed.push_back("RemovedBytes=" + std::to_string(bytes));
    for (const char* total : {"Sets=0", "Verified=0", "Bytes=0"}) listed.push_back(total);
    EXPECT_EQ(inventory.out, testing::Lines(listed));
    EXPECT_EQ(prune.out, testing::Lines(removed));
    testing::Tree expected = before;
    for (const std::string& file : files) expected.erase(fs::path(file).generic_string());
    expected[".corvane.lock"] = Bytes{};
    testing::ExpectSameTree(expected, testing::SnapshotTree(install.Root()));
  }
}

TEST(BackupsToolTest, ArgumentsOtherThanTheTwoFormsAreRefusedWithAUsageLine) {
  testing::Installation install;
  const std::string prune = "Use corvane-backups ROOT prune KEEP [--apply].";
  const std::string any =
      "Use corvane-backups ROOT [prune KEEP [--apply] | log [FILE.dat ...] | diff SET [SET | "
      "current]].";
  const std::vector<std::pair<Arguments, std::string>> cases = {
      {{install.Root(), "prune", "0"}, prune},
      {{install.Root(), "prune", "00"}, prune},
      {{install.Root(), "prune", "-1"}, prune},
      {{install.Root(), "prune", "+1"}, prune},
      {{install.Root(), "prune", " 1"}, prune},
      {{install.Root(), "prune", "1.0"}, prune},
      {{install.Root(), "prune", "one"}, prune},
      {{install.Root(), "prune", ""}, prune},
      {{install.Root(), "prune"}, prune},
      {{install.Root(), "prune", "1", "--Apply"}, prune},
      {{install.Root(), "prune", "1", "--apply", "x"}, prune},
      {{install.Root(), "list"}, any},
  };
  for (const auto& [args, usage] : cases) {
    SCOPED_TRACE(args.back());
    const testing::Tree before = testing::SnapshotTree(install.Root());
    const CommandResult result = RunBackupsInProcess(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, BackupsErrorLine(usage));
    testing::ExpectSameTree(before, testing::SnapshotTree(install.Root()));
  }
  EXPECT_EQ(RunBackupsInProcess({install.Root(), "PRUNE", "01"}).out, "Action=Unchanged\r\n");
  EXPECT_EQ(RunBackupsInProcess({install.PathOf("velkor.dat")}).err,
            BackupsErrorLine("Root directory does not exist."));
  const CommandResult usage = RunBackupsInProcess({});
  EXPECT_EQ(usage.status, 0);
  EXPECT_TRUE(usage.out.starts_with("corvane-backups " + testing::BuildVersion() + " - "))
      << usage.out;
}

}  // namespace
}  // namespace corvane
