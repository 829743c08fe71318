/*
 * Runs against a fixture installation on disk, in two parts. The size tests resolve its root and
 * compare the sizes or refusal messages that come back for a file name. The restore tests obtain a
 * backup, either by letting set-record change a data file or by writing one by hand, and hand its
 * path to restore. Restore runs first without --apply, which must leave the installation as it
 * was, and then with --apply, which must write the backup or refuse with the same message.
 */
#include "layout/record_size.h"

#include <gtest/gtest.h>

#include <string>

#include "hash/sha256.h"
#include "install/root.h"
#include "support/errors.h"
#include "support/record_fixtures.h"

namespace corvane {
namespace {

using testing::AppliedWrite;
using testing::ErrorOf;
using testing::ExpectApplied;
using testing::ExpectOutputAndUntouched;
using testing::ExpectRefusedAndUntouched;
using testing::Lines;
using testing::PutString;
using testing::records::Protocols;
using testing::records::RecordFiles;
using testing::records::SecurityLevels;

using RecordSize = RecordFiles;

// The names come in both cases, protocol.dat in lower and SECURITY.DAT in upper, so the lookup has
// to accept either. A size here is the length of one record, whatever number of records the file
// holds.
TEST_F(RecordSize, IsTheSizeOfTheRecordTypeOfTheFile) {
  const struct {
    const char* file;
    std::int32_t size;
  } cases[] = {
      {"protocol.dat", 187}, {"SECURITY.DAT", 116}, {"mbases.dat", 711},   {"fbases.dat", 598},
      {"groups_g.dat", 111}, {"groups_f.dat", 111}, {"echonode.dat", 167}, {"echogroup.dat", 83},
      {"qwknet.dat", 279},   {"history.dat", 152},  {"velkor.dat", 8192},
  };
  const std::string root = ResolveRoot(Root());
  for (const auto& c : cases) EXPECT_EQ(RecordSizeOf(root, c.file), c.size) << c.file;
}

TEST_F(RecordSize, RefusesWhatTheCatalogRefuses) {
  const std::string root = ResolveRoot(Root());
  EXPECT_EQ(ErrorOf([&] { RecordSizeOf(root, "users.dat"); }),
            "users.dat holds personal data and is not accessible.");
  EXPECT_EQ(ErrorOf([&] { RecordSizeOf(root, "notes.dat"); }),
            "Unknown Velkor DAT file; see --help.");
  // RecordSizeOf is given only the root path, so the edit has to be saved to disk before it can be
  // seen. protocol.dat yields 187 in the test above, so the refusal comes from the marker alone,
  // although the size itself is declared in records.112.
  install_.Config()[1] = '0';  // the data-version marker
  install_.SaveConfig();
  EXPECT_EQ(ErrorOf([&] { RecordSizeOf(root, "protocol.dat"); }),
            "DAT data-version marker does not match its developer records.");
}

// Restores of backups that set-record made of catalogued files other than
// the four with built-in layouts.
class RestoreRecords : public RecordFiles {
 protected:
  // Applies `request` to `file` and returns the backup copy path.
  std::string ApplySetRecord(const std::string& file, const std::string& request,
                             const Bytes& before, const Bytes& after, const std::string& record) {
    // The record number counts from zero: "0" is the first record, and "2" a third one just
    // appended.
    return ExpectApplied(
        install_, {"set-record", Root(), file, Request(request), "--apply"},
        AppliedWrite{
            "set-record", "data/" + file, before, after, {"Record=" + record}, "DataSHA256"});
  }

  // The hash is that of the target file as it stands before the restore, not of the backup copy.
  // The key is ConfigSHA256 even when the target is a data file, where set-record reports
  // DataSHA256.
  std::string RestorePlan(const Bytes& current) {
    return Lines({"Action=Plan", "Operation=restore", "Profile=1.12 A49",
                  "ConfigSHA256=" + Sha256Hex(current), "BackupRequired=true",
                  "RequiresStopped=true"});
  }

  AppliedWrite RestoreWrite(const std::string& target, const Bytes& inspected,
                            const Bytes& written) {
    return {"restore", target, inspected, written, {}, "ConfigSHA256"};
  }

  // A backup set written by hand below ROOT\backups.
  std::string WriteBackup(const std::string& name, const Bytes& copy, const std::string& target) {
    // A set is three files that share one name: the copy, its hash line and the path of the file
    // it belongs to.
    const std::string relative = "backups/" + name;
    install_.WriteFile(relative, copy);
    // The hash is computed from the copy actually written, so a refusal of such a set is not due
    // to a hash mismatch.
    install_.WriteFile(relative + ".sha256", BytesOf(Sha256Hex(copy) + "  " + name + "\r\n"));
    install_.WriteFile(relative + ".target", BytesOf(target + "\r\n"));
    return install_.PathOf(relative);
  }
};

TEST_F(RestoreRecords, PutsBackAChangedProtocolRecord) {
  Bytes changed = Protocols();
  // Offset 4 lies in the first record, which is why the backup step below expects record 0.
  PutString(changed, 4, 40, "Zmodem (8k)");
  const std::string backup =
      ApplySetRecord("protocol.dat", "[Match]\nKey=Z\n[Fields]\nDescription=Zmodem (8k)\n",
                     Protocols(), changed, "0");
  // A fatal assertion, because the steps below would otherwise run restore with an empty path.
  ASSERT_FALSE(backup.empty());
  // The disk now holds the changed bytes, so the plan must show their hash.
  ExpectOutputAndUntouched(install_, {"restore", Root(), backup}, RestorePlan(changed));
  ExpectApplied(install_, {"restore", Root(), backup, "--apply"},
                RestoreWrite("data/protocol.dat", changed, Protocols()));
  EXPECT_EQ(install_.ReadFile("data/protocol.dat"), Protocols());
}

TEST_F(RestoreRecords, RemovesAnAppendedSecurityLevel) {
  Bytes grown = SecurityLevels();
  // A record is 116 bytes and the file starts with two, so it grows from 232 to 348 bytes. The new
  // record begins at 2 * 116 = 232 and has number 2. The zero fill stands for the fields the
  // request leaves out and agrees with Time=0.
  grown.resize(grown.size() + 116, 0);
  PutString(grown, 2 * 116, 30, "Guest");
  const std::string backup = ApplySetRecord(
      "security.dat", "[Match]\nDescription=Guest\n[Fields]\nTime=0\n[Options]\nCreate=true\n",
      SecurityLevels(), grown, "2");
  ASSERT_FALSE(backup.empty());
  ExpectOutputAndUntouched(install_, {"restore", Root(), backup}, RestorePlan(grown));
  // Putting the backup back must also shorten the file to 232 bytes; overwriting its beginning
  // alone would leave the third record behind.
  ExpectApplied(install_, {"restore", Root(), backup, "--apply"},
                RestoreWrite("data/security.dat", grown, SecurityLevels()));
}

TEST_F(RestoreRecords, RefusesACopyThatIsNotWholeRecordsOfItsFile) {
  const std::string target = (std::filesystem::path("data") / "protocol.dat").string();
  // One byte less than whole records of 187 bytes, so the length no longer divides evenly.
  Bytes partial = Protocols();
  partial.pop_back();
  // The last two copies are empty. Zero bytes are a whole number of records of any size, so those
  // cases are refused for the target's name and not for the length.
  const struct {
    const char* name;
    Bytes copy;
    std::string target;
    const char* message;
  } cases[] = {
      {"corvane-protocol-1.dat", partial, target, "Unknown backup layout."},
      {"corvane-users-1.dat",
       {},
       (std::filesystem::path("data") / "users.dat").string(),
       "users.dat holds personal data and is not accessible."},
      {"corvane-notes-1.dat",
       {},
       (std::filesystem::path("data") / "notes.dat").string(),
       "Unknown Velkor DAT file; see --help."},
  };
  // Both targets exist, so the refusals cannot come from a missing file.
  install_.WriteFile("data/users.dat", Bytes(10, 0));
  install_.WriteFile("data/notes.dat", Bytes(10, 0));
  for (const auto& c : cases) {
    const std::string backup = WriteBackup(c.name, c.copy, c.target);
    ExpectRefusedAndUntouched(install_, {"restore", Root(), backup}, c.message);
    ExpectRefusedAndUntouched(install_, {"restore", Root(), backup, "--apply"}, c.message);
  }
}

}  // namespace
}  // namespace corvane
