/*
 * Checks the set and restore commands from their arguments to the bytes on disk. A test usually
 * runs a command in this process against its own Installation, then compares the status, the
 * report text and the files. Refusals go through ExpectRefused, which takes a Snapshot on both
 * sides of the command, so the backup set has to exist before that call. Backup paths come from
 * the report of an applied command, through ValueOf, or from MakeBackupSet. One test calls
 * RunRestoreWith directly to supply record sizes, and the last runs the real program as a child
 * process.
 */
#include "commands/restore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>

#include "hash/sha256.h"
#include "install/root.h"
#include "platform/path_text.h"
#include "platform/tool_error.h"
#include "support/background_program.h"
#include "support/command.h"
#include "support/installation.h"
#include "support/platform_facts.h"
#include "support/record_bytes.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::ErrorLine;
using testing::Installation;
using testing::Lines;
using testing::RunInProcess;

// The field starts with its length byte at 989 and its characters follow, so a capacity of 30 puts
// the last character at 989 + 30 = 1019.
constexpr std::int32_t kBBSNameOffset = 989;
constexpr std::int32_t kBBSNameSize = 30;

// Every file below ROOT with its bytes; the writer lock, which is always
// empty and may be held open without sharing, only by its presence.
std::map<std::string, Bytes> Snapshot(const std::string& root) {
  std::map<std::string, Bytes> files;
  // The iterator does not descend into directory symlinks by default, so files reached only
  // through a link are not part of a snapshot.
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // The name is tested before the file type, so the lock is never opened for reading, which
    // could fail while another process holds it. A lock file that appears or vanishes still makes
    // two snapshots differ.
    if (entry.path().filename() == ".corvane.lock") {
      files[entry.path().string()] = {};
    } else if (entry.is_regular_file()) {
      files[entry.path().string()] = testing::ReadFileBytesForTest(entry.path().string());
    }
  }
  return files;
}

// The value of KEY= in a report.
std::string ValueOf(const std::string& text, const std::string& key) {
  // The search includes the equals sign, so asking for Backup skips BackupRequired=true. A key
  // that does not occur gives an empty string.
  const std::size_t at = text.find(key + "=");
  if (at == std::string::npos) return "";
  const std::size_t start = at + key.size() + 1;
  // For "Action=Plan\r\n" the value starts at 7 and the line end is at 11, which yields the four
  // characters of Plan. Without a line end the count becomes huge and substr stops at the end of
  // the text.
  return text.substr(start, text.find("\r\n", start) - start);
}

// GoogleTest constructs a new fixture object for each test, so a record changed or a backup made
// in one test does not carry over through install_ to the next.
class SetRestoreTest : public ::testing::Test {
 protected:
  // Paths in the reports start with the resolved root, which may be spelled differently from
  // install_.Root(). Expected paths are therefore built from this one.
  std::string Root() const { return ResolveRoot(install_.Root()); }
  std::string BackupsPath(const std::string& name) const {
    return platform::JoinPath(platform::JoinPath(Root(), "backups"), name);
  }

  // A refused command: status 2, nothing on standard output, the one error
  // line, and every byte of the installation as it was.
  void ExpectRefused(const Arguments& args, const std::string& message) {
    // Arguments are evaluated before the call, so a backup set made inside the argument list is
    // already part of this snapshot and does not count as a change.
    const auto before = Snapshot(install_.Root());
    const testing::CommandResult result = RunInProcess(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, ErrorLine(message));
    // Compared with == inside EXPECT_TRUE, so a failure prints the short message and not the full
    // bytes of both maps.
    EXPECT_TRUE(Snapshot(install_.Root()) == before) << "files changed";
  }

  // Writes a backup set by hand: the copy, its digest sidecar and, when
  // `target` is not empty, its target sidecar.
  std::string MakeBackupSet(const std::string& name, const Bytes& copy, const std::string& target) {
    const std::string path = BackupsPath(name);
    // The backups directory may not exist yet, and a name such as kept/old.dat needs its own
    // subdirectory too.
    fs::create_directories(fs::path(path).parent_path());
    testing::WriteFileBytes(path, copy);
    // The digest is taken from the copy as passed in, so the set is valid on return. Tests that
    // need a broken set overwrite or remove one of its files afterwards.
    testing::WriteFileText(path + ".sha256", Sha256Hex(copy) + "  " + name + "\r\n");
    if (!target.empty()) testing::WriteFileText(path + ".target", target + "\r\n");
    return path;
  }

  // Config() is the record held in memory and can be edited in place; SaveConfig() puts it on
  // disk. Commands change only the disk, so Config() still gives the original bytes after an
  // applied set.
  Installation install_;
};

TEST_F(SetRestoreTest, SetPlansTheChangeAndTouchesNothing) {
  const auto before = Snapshot(install_.Root());
  const testing::CommandResult result = RunInProcess({"set", install_.Root(), "BBSName", "New"});

  EXPECT_EQ(result.status, 0) << result.err;
  // A plan reports the digest of the record as it is now. Only the applied report, in the next
  // test, carries the digest of the new bytes.
  EXPECT_EQ(result.out, Lines({"Action=Plan", "Operation=set", "Profile=1.12 A49",
                               "ConfigSHA256=" + Sha256Hex(install_.Config()),
                               "BackupRequired=true", "RequiresStopped=true"}));
  EXPECT_TRUE(Snapshot(install_.Root()) == before);
}

TEST_F(SetRestoreTest, SetAppliesTheFieldWithZeroFillerAndABackup) {
  // The command and field names are given in other letter cases on purpose: both are matched
  // without regard to case, unlike --apply, which is refused in capitals further down.
  const testing::CommandResult result =
      RunInProcess({"SET", install_.Root(), "bbsname", "New", "--apply"});

  ASSERT_EQ(result.status, 0) << result.err;
  const Bytes expected = install_.ConfigWithName("New");
  // The test fixes only the start of the backup's file name, so the full path is taken from the
  // report, put back into the expected text, and then checked for its prefix and directory.
  const std::string backup = ValueOf(result.out, "Backup");
  EXPECT_EQ(result.out, Lines({"Action=Applied", "Operation=set", "Backup=" + backup,
                               "ConfigSHA256=" + Sha256Hex(expected)}));
  EXPECT_TRUE(platform::FileNameOf(backup).starts_with("corvane-velkor-")) << backup;
  EXPECT_EQ(platform::DirectoryOf(backup), platform::JoinPath(Root(), "backups"));
  EXPECT_EQ(install_.ReadFile("velkor.dat"), expected);
  // The backup has to hold the bytes from before the write, since it is what restore would bring
  // back.
  EXPECT_EQ(testing::ReadFileBytesForTest(backup), install_.Config());
}

TEST_F(SetRestoreTest, SetToTheStoredTextIsUnchangedOnlyWithoutStaleBytes) {
  for (const char* mode : {"plan", "--apply"}) {
    Arguments args = {"set", install_.Root(), "BBSName", "Harbour Light BBS"};
    // The word plan only labels a failure. It is not passed on, because a plan is the command
    // without a fifth argument.
    if (std::string(mode) == "--apply") args.push_back(mode);
    const testing::CommandResult result = RunInProcess(args);
    EXPECT_EQ(result.out, Lines({"Action=Unchanged"})) << mode;
  }
  // An unchanged value must not leave a backup behind even with --apply, so the directory is not
  // created at all.
  EXPECT_FALSE(fs::exists(fs::path(install_.Root()) / "backups"));

  // A stale byte behind the text makes the same value a real change.
  install_.Config()[kBBSNameOffset + kBBSNameSize] = 'x';
  install_.SaveConfig();
  const testing::CommandResult result =
      RunInProcess({"set", install_.Root(), "BBSName", "Harbour Light BBS"});
  EXPECT_EQ(ValueOf(result.out, "Action"), "Plan") << result.out;
}

TEST_F(SetRestoreTest, SetRefusesWithoutTouchingAnything) {
  const std::string root = install_.Root();
  const std::string thirty(30, 'v');
  // Thirty characters are planned without error, and the next call adds one more to step just over
  // the limit.
  EXPECT_EQ(RunInProcess({"set", root, "BBSName", thirty}).status, 0);  // exactly the capacity
  ExpectRefused({"set", root, "BBSName", thirty + "v", "--apply"},
                "Value exceeds the native Pascal string capacity.");
  ExpectRefused({"set", root, "Password", "x", "--apply"},
                "Field is not in the public configuration allowlist.");
  ExpectRefused({"set", root, "BBSName", "tab\there", "--apply"},
                "Current string writes accept printable ASCII only; no code-page conversion is "
                "guessed.");
  ExpectRefused({"set", root, "BBSName", "x", "--APPLY"}, "Use set ROOT FIELD VALUE [--apply].");
  ExpectRefused({"set", root, "BBSName"}, "Use set ROOT FIELD VALUE [--apply].");
  ExpectRefused({"restore", root}, "Use restore ROOT BACKUP [--apply].");
  // The wording is the usage message and not a complaint about the backup: with four arguments the
  // last one must be --apply, and this is settled before "a" is looked at as a path.
  ExpectRefused({"restore", root, "a", "b"}, "Use restore ROOT BACKUP [--apply].");
}

TEST(SetRestore, AnUnqualifiedExecutableRefusesEvenThePlan) {
  // The fixture's installation has a qualified executable, so this test stands outside it and
  // builds its own.
  Installation install({.executable = testing::Executable::kUnqualified});
  for (const Arguments& args :
       {Arguments{"set", install.Root(), "BBSName", "New"},
        Arguments{"restore", install.Root(), install.PathOf("backups/x.dat")}}) {
    // No backup was written at the path given to restore, yet the expected error is about the
    // executable. Qualification therefore has to come before the backup is opened, and it applies
    // without --apply as well.
    const testing::CommandResult result = RunInProcess(args);
    EXPECT_EQ(result.err,
              ErrorLine("Native binary is not qualified for writing this record profile."));
    EXPECT_EQ(result.out, "");
  }
}

TEST_F(SetRestoreTest, RestoreOfAFreshBackupPlansAndAppliesTheReverseChange) {
  const testing::CommandResult set =
      RunInProcess({"set", install_.Root(), "BBSName", "New", "--apply"});
  ASSERT_EQ(set.status, 0) << set.err;
  const std::string backup = ValueOf(set.out, "Backup");
  // Read back from disk, because these bytes serve twice: as the current state that the plan
  // reports and as the content expected in the second backup.
  const Bytes changed = install_.ReadFile("velkor.dat");

  const testing::CommandResult plan = RunInProcess({"restore", install_.Root(), backup});
  EXPECT_EQ(plan.out, Lines({"Action=Plan", "Operation=restore", "Profile=1.12 A49",
                             "ConfigSHA256=" + Sha256Hex(changed), "BackupRequired=true",
                             "RequiresStopped=true"}));
  EXPECT_EQ(install_.ReadFile("velkor.dat"), changed);

  const testing::CommandResult applied =
      RunInProcess({"Restore", install_.Root(), backup, "--apply"});
  ASSERT_EQ(applied.status, 0) << applied.err;
  const std::string second = ValueOf(applied.out, "Backup");
  // The digest is now that of the restored record, equal to the installation's original Config().
  EXPECT_EQ(applied.out, Lines({"Action=Applied", "Operation=restore", "Backup=" + second,
                                "ConfigSHA256=" + Sha256Hex(install_.Config())}));
  EXPECT_EQ(install_.ReadFile("velkor.dat"), install_.Config());
  EXPECT_NE(second, backup);
  // Restore backs up what it overwrites, so the undo can itself be undone. The second backup needs
  // a different name, or it would replace the copy being restored.
  EXPECT_EQ(testing::ReadFileBytesForTest(second), changed);

  // Restoring the same copy again changes nothing.
  EXPECT_EQ(RunInProcess({"restore", install_.Root(), backup, "--apply"}).out,
            Lines({"Action=Unchanged"}));
}

TEST_F(SetRestoreTest, ABackupWithoutATargetSidecarRestoresVelkorDat) {
  // The empty target makes the helper leave out the target sidecar, so restore has to fall back to
  // velkor.dat.
  const std::string backup = MakeBackupSet("manual.dat", install_.ConfigWithName("Old Name"), "");

  const testing::CommandResult result =
      RunInProcess({"restore", install_.Root(), backup, "--apply"});

  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(install_.ReadFile("velkor.dat"), install_.ConfigWithName("Old Name"));
}

TEST_F(SetRestoreTest, ABackupInASubdirectoryOfTheBackupsDirectoryIsAccepted) {
  const std::string backup = MakeBackupSet(platform::JoinPath("kept", "old.dat"),
                                           install_.ConfigWithName("Kept"), "velkor.dat");

  // A plan is enough here, since it is reported only after the location of the backup has been
  // accepted.
  EXPECT_EQ(ValueOf(RunInProcess({"restore", install_.Root(), backup}).out, "Action"), "Plan");
}

TEST_F(SetRestoreTest, RestoreOfADataFileUsesItsTargetSidecar) {
  // Both versions hold the same two protocols in the same order and differ in their ports, so the
  // copy has the length of the current file, which servers.dat requires.
  const Bytes current = testing::Concatenate(
      {testing::ServerRecord({.protocol = "TELNET"}), testing::ServerRecord({.protocol = "SSH"})});
  const Bytes old = testing::Concatenate({testing::ServerRecord({.protocol = "TELNET", .port = 23}),
                                          testing::ServerRecord({.protocol = "SSH", .port = 22})});
  install_.WriteFile("data/servers.dat", current);
  const std::string backup =
      MakeBackupSet("servers.dat", old, platform::JoinPath("data", "servers.dat"));

  const testing::CommandResult plan = RunInProcess({"restore", install_.Root(), backup});
  // The key is still called ConfigSHA256, but the digest is of the file named by the target
  // sidecar and not of velkor.dat.
  EXPECT_EQ(ValueOf(plan.out, "ConfigSHA256"), Sha256Hex(current)) << plan.err;

  const testing::CommandResult applied =
      RunInProcess({"restore", install_.Root(), backup, "--apply"});
  ASSERT_EQ(applied.status, 0) << applied.err;
  EXPECT_EQ(install_.ReadFile("data/servers.dat"), old);
  EXPECT_EQ(ValueOf(applied.out, "ConfigSHA256"), Sha256Hex(old));
  // The middle part of the new backup's name follows the target: servers.dat gives
  // corvane-servers-, where velkor.dat gives corvane-velkor-.
  EXPECT_TRUE(platform::FileNameOf(ValueOf(applied.out, "Backup")).starts_with("corvane-servers-"));
}

TEST_F(SetRestoreTest, RestoreRefusesABackupItCannotProve) {
  const std::string root = install_.Root();
  const Bytes old = install_.ConfigWithName("Old");

  std::string backup = MakeBackupSet("upper.dat", old, "velkor.dat");
  std::string digest = Sha256Hex(old);
  // The digest comparison is exact, so the right value in capital letters fails. The cast to
  // unsigned char is needed because toupper is undefined for negative values other than EOF.
  for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  testing::WriteFileText(backup + ".sha256", digest + "  upper.dat\r\n");
  ExpectRefused({"restore", root, backup, "--apply"}, "Backup checksum verification failed.");

  backup = MakeBackupSet("tampered.dat", old, "velkor.dat");
  // Only the copy is replaced, so the sidecar still describes the old bytes. The new bytes are a
  // well-formed record, which leaves the digest as the one reason to refuse.
  testing::WriteFileBytes(backup, install_.ConfigWithName("Tampered"));
  ExpectRefused({"restore", root, backup, "--apply"}, "Backup checksum verification failed.");

  backup = MakeBackupSet("nosidecar.dat", old, "velkor.dat");
  fs::remove(backup + ".sha256");
  // A missing digest sidecar is no permission to go without one: the failure to open it ends the
  // command, and the message names the sidecar, not the backup.
  ExpectRefused({"restore", root, backup, "--apply"},
                "Unable to open file \"" + backup + ".sha256\": " + testing::MissingFileText());
}

// Of a digest sidecar restore reads its first 64 characters, of a target
// sidecar its text without blanks and controls at either end, and nothing of
// their line ends: a set written by hand or by sha256sum, or one whose CR LF
// became LF on a copy, restores. A sidecar that a killed commit left empty,
// or a digest sidecar cut short of 64 characters, is refused by those same
// rules, with their messages.
TEST_F(SetRestoreTest, RestoreReadsTheSidecarsByItsRulesAlone) {
  const std::string root = install_.Root();
  const Bytes old = install_.ConfigWithName("Old");
  const std::string digest = Sha256Hex(old);
  struct Case {
    const char* what;
    std::string digest_text;
    // No value and an empty string differ: the first leaves the file out and selects velkor.dat,
    // the second writes an empty file, which is refused.
    std::optional<std::string> target_text;  // none: no target sidecar
    const char* refusal;                     // null: restored
  };
  const Case cases[] = {
      {"LF line ends", digest + "  lf.dat\n", "velkor.dat\n", nullptr},
      {"sha256sum, text mode", digest + "  sum.dat\n", std::nullopt, nullptr},
      {"sha256sum, binary mode", digest + " *sum.dat\n", "velkor.dat\n", nullptr},
      {"the digest alone", digest, std::nullopt, nullptr},
      {"no line ends", digest + "  bare.dat", "velkor.dat", nullptr},
      {"any text after the digest", digest + "\tnot a file name\r\nmore", " velkor.dat \t\r\n",
       nullptr},
      {"a digest of 63 characters", digest.substr(0, 63), "velkor.dat\r\n",
       "Backup checksum verification failed."},
      {"an empty digest sidecar", "", "velkor.dat\r\n", "Backup checksum verification failed."},
      {"an empty target sidecar", digest + "  x.dat\r\n", "", "Invalid relative backup target."},
      {"a target sidecar of its line end alone", digest + "  x.dat\r\n", "\r\n",
       "Invalid relative backup target."},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The counter gives each case a new file name, and the empty target keeps the helper from
    // writing a target sidecar that a case without one would then inherit.
    const std::string backup = MakeBackupSet("case" + std::to_string(++n) + ".dat", old, "");
    testing::WriteFileText(backup + ".sha256", c.digest_text);
    if (c.target_text) testing::WriteFileText(backup + ".target", *c.target_text);
    if (c.refusal != nullptr) {
      ExpectRefused({"restore", root, backup}, c.refusal);
      // Run with and without --apply, because a plan must not promise a restore that the real run
      // would refuse.
      ExpectRefused({"restore", root, backup, "--apply"}, c.refusal);
      continue;
    }
    const testing::CommandResult plan = RunInProcess({"restore", root, backup});
    EXPECT_EQ(plan.out, Lines({"Action=Plan", "Operation=restore", "Profile=1.12 A49",
                               "ConfigSHA256=" + Sha256Hex(install_.Config()),
                               "BackupRequired=true", "RequiresStopped=true"}))
        << plan.err;
    const testing::CommandResult applied = RunInProcess({"restore", root, backup, "--apply"});
    EXPECT_EQ(applied.out,
              Lines({"Action=Applied", "Operation=restore",
                     "Backup=" + ValueOf(applied.out, "Backup"), "ConfigSHA256=" + digest}))
        << applied.err;
    // The record on disk now equals the copy, so without the reset below the next plan would
    // report Unchanged.
    EXPECT_EQ(install_.ReadFile("velkor.dat"), old);
    install_.SaveConfig();  // the next case starts from the installation's own record
  }
}

TEST_F(SetRestoreTest, RestoreRefusesATargetSidecarThatLeavesItsPlace) {
  const std::string root = install_.Root();
  const Bytes old = install_.ConfigWithName("Old");
  // The first path climbs only back to where it started and is refused all the same, so a parent
  // step is rejected wherever it occurs. Three blanks are trimmed to nothing. The last path is
  // well formed and fails only when its directory is looked up.
  struct {
    const char* name;
    std::string target;
    const char* message;
  } cases[] = {
      {"climb.dat", platform::JoinPath(platform::JoinPath("sub", ".."), "velkor.dat"),
       "Invalid relative backup target."},
      {"up.dat", platform::JoinPath("..", "velkor.dat"), "Invalid relative backup target."},
      {"blank.dat", "   ", "Invalid relative backup target."},
      {"nowhere.dat", platform::JoinPath("missing", "velkor.dat"),
       "Cannot resolve the existing directory."},
  };
  for (const auto& c : cases) {
    const std::string backup = MakeBackupSet(c.name, old, "");
    testing::WriteFileText(backup + ".target", c.target + "\r\n");
    ExpectRefused({"restore", root, backup, "--apply"}, c.message);
  }
}

TEST_F(SetRestoreTest, RestoreRefusesATargetThatEscapesTheRoot) {
  testing::TempDir outside;
  // The outside file exists and holds a valid record, so its location is all that can cause the
  // refusal.
  testing::WriteFileBytes(outside.File("velkor.dat"), install_.Config());
  std::error_code error;
  // The target link/velkor.dat has no parent step and passes the text rules. Only resolving the
  // link shows that it leads out of the root.
  fs::create_directory_symlink(outside.Path(), fs::path(install_.Root()) / "link", error);
  // Creating a link can need a privilege or a file system feature, so such a machine skips the
  // test and does not fail it.
  if (error) GTEST_SKIP() << "no directory links here: " << error.message();
  const std::string backup = MakeBackupSet("escape.dat", install_.ConfigWithName("Old"),
                                           platform::JoinPath("link", "velkor.dat"));

  ExpectRefused({"restore", install_.Root(), backup, "--apply"}, "Backup target escapes the root.");
  // Snapshot does not follow the link, so the file outside needs this check of its own.
  EXPECT_EQ(testing::ReadFileBytesForTest(outside.File("velkor.dat")), install_.Config());
}

TEST_F(SetRestoreTest, RestoreAcceptsOnlyABackupBelowThisRootsBackups) {
  const Bytes old = install_.ConfigWithName("Old");
  // The copy and its digest are valid and lie inside the root, which leaves only the place outside
  // the backups directory to object to.
  testing::WriteFileBytes(install_.PathOf("loose.dat"), old);
  testing::WriteFileText(install_.PathOf("loose.dat.sha256"), Sha256Hex(old) + "  loose.dat\r\n");
  const char* message = "Restore accepts only a backup below this root backups directory.";
  ExpectRefused({"restore", install_.Root(), install_.PathOf("loose.dat"), "--apply"}, message);
  ExpectRefused({"restore", install_.Root(), install_.PathOf("backups"), "--apply"}, message);
  // BACKUP is resolved as ROOT is: where file names ignore case, the backups
  // directory in other letters is the same directory; elsewhere it is none.
  const std::string backup = MakeBackupSet("case.dat", old, "velkor.dat");
  const std::string root = Root();
  // Past the root the path begins with a separator, so the seven letters of backups start at index
  // 1. The root keeps its spelling, and only that one directory name changes.
  const std::string other_case = root + backup.substr(root.size()).replace(1, 7, "BACKUPS");
#ifdef _WIN32
  EXPECT_EQ(ValueOf(RunInProcess({"restore", install_.Root(), other_case}).out, "Action"), "Plan");
#else
  ExpectRefused({"restore", install_.Root(), other_case, "--apply"}, message);
#endif
}

// The current files are set up first because a servers.dat copy is held to the existing length:
// 384 bytes are refused against 768. For event.dat and archive.dat, copies one byte off 640 and
// 281 are refused, while twice those sizes are accepted below.
TEST_F(SetRestoreTest, RestoreHoldsEachFixedFileToItsLayout) {
  const std::string root = install_.Root();
  install_.WriteFile("data/servers.dat", Bytes(768, 0));
  install_.WriteFile("data/event.dat", Bytes(640, 0));
  install_.WriteFile("data/archive.dat", Bytes(281, 0));
  Bytes marker = install_.Config();
  marker[8] = '8';  // "1.12 A48"
  Bytes header = install_.Config();
  // The version text fills bytes 1 to 8, and byte 0 is the length in front of it. A wrong length
  // is reported as a layout error, while a wrong character is reported as a version mismatch.
  header[0] = 9;
  struct {
    const char* name;
    Bytes copy;
    std::string target;
    const char* message;
  } cases[] = {
      {"short.dat", Bytes(8191, 0), "velkor.dat",
       "Backup layout does not match the qualified record."},
      {"header.dat", header, "velkor.dat", "Backup layout does not match the qualified record."},
      {"marker.dat", marker, "velkor.dat", "Backup data version does not match."},
      {"servers1.dat", Bytes(384, 0), platform::JoinPath("data", "servers.dat"),
       "Unknown server backup layout."},
      {"servers2.dat", Bytes(767, 0), platform::JoinPath("data", "servers.dat"),
       "Unknown server backup layout."},
      {"event.dat", Bytes(641, 0), platform::JoinPath("data", "event.dat"),
       "Unknown event backup layout."},
      {"archive.dat", Bytes(280, 0), platform::JoinPath("data", "archive.dat"),
       "Unknown archive backup layout."},
  };
  for (const auto& c : cases) {
    ExpectRefused({"restore", root, MakeBackupSet(c.name, c.copy, c.target), "--apply"}, c.message);
  }
  // event.dat and archive.dat copies may differ in length from the file.
  for (const auto& [name, copy] :
       {std::pair{"event", Bytes(1280, 1)}, {"archive", Bytes(562, 1)}}) {
    const std::string target = platform::JoinPath("data", std::string(name) + ".dat");
    const testing::CommandResult result = RunInProcess(
        {"restore", root, MakeBackupSet(std::string(name) + "-ok.dat", copy, target), "--apply"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(install_.ReadFile("data/" + std::string(name) + ".dat"), copy);
  }
}

TEST_F(SetRestoreTest, RestoreOfAnotherCatalogFileTakesItsRecordSize) {
  install_.WriteFile("data/users2.dat", Bytes(200, 0));
  const std::string backup =
      MakeBackupSet("users2.dat", Bytes(300, 7), platform::JoinPath("data", "users2.dat"));
  const auto run = [&](std::int32_t record_size, bool apply) {
    Arguments args = {"restore", install_.Root(), backup};
    if (apply) args.push_back("--apply");
    StringOutput out;
    // The callback stands in for the lookup of record sizes. It must receive the resolved root and
    // the bare file name, without the data directory.
    RunRestoreWith(args, out, [&](const std::string& root, const std::string& name) {
      EXPECT_EQ(root, Root());
      EXPECT_EQ(name, "users2.dat");
      return record_size;
    });
    return out.Text();
  };
  // Errors arrive here as exceptions, since the command runner that turns them into status 2 is
  // not involved. If nothing is thrown, the empty string fails the comparison.
  const auto failure = [&](std::int32_t record_size) {
    try {
      run(record_size, true);
    } catch (const ToolError& e) {
      return std::string(e.what());
    }
    return std::string();
  };

  EXPECT_EQ(failure(0), "Unknown record size.");
  EXPECT_EQ(failure(-5), "Unknown record size.");
  // 300 bytes hold 42 records of 7 and leave 6 over, so the copy is refused. With a size of 100 it
  // is three whole records and may replace the 200 bytes on disk.
  EXPECT_EQ(failure(7), "Unknown backup layout.");
  EXPECT_EQ(install_.ReadFile("data/users2.dat"), Bytes(200, 0));
  EXPECT_EQ(ValueOf(run(100, false), "Action"), "Plan");
  EXPECT_EQ(ValueOf(run(100, true), "Action"), "Applied");
  EXPECT_EQ(install_.ReadFile("data/users2.dat"), Bytes(300, 7));
}

TEST_F(SetRestoreTest, TheRealProgramIsRefusedWhileAnotherWriterHoldsTheLock) {
  testing::BackgroundProgram holder("corvane_test_lock_holder", {Root()});
  // Waiting for this line ensures that the lock is held before the command starts; without it the
  // two processes would race.
  ASSERT_EQ(holder.ReadLine(), "locked");
  const auto before = Snapshot(install_.Root());

  // The arguments are the ones that succeed in the other tests, so the lock held by the second
  // process is the only obstacle.
  const testing::CommandResult result =
      testing::RunChild("corvane", {"set", install_.Root(), "BBSName", "New", "--apply"});

  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            ErrorLine("Another writer holds the root lock or the lock is unavailable."));
  EXPECT_TRUE(Snapshot(install_.Root()) == before) << "files changed";
  EXPECT_EQ(holder.Stop(), 0);
}

}  // namespace
}  // namespace corvane
