/*
 * Runs get-archive and set-archive on small installations and compares the output, the refusals
 * and the bytes left in archive.dat. The fixture writes a file of two records before each of its
 * tests, and a test then replaces the file, the configuration or the request to reach one rule.
 * Plans, reads and refusals go through helpers that also expect the installation to be untouched,
 * while applied writes are compared with a whole expected file. The tests at the start and end do
 * without the fixture because they need no installation or another release.
 */
#include <gtest/gtest.h>

#include "support/edit_request.h"
#include "support/record_bytes.h"

namespace corvane {
namespace {

using testing::ExpectApplied;
using testing::ExpectOutputAndUntouched;
using testing::ExpectRefusedAndUntouched;
using testing::Installation;
using testing::InstallationOptions;
using testing::Lines;

// Two records share one extension in different case and differ in type, 0 for Windows and 3 for
// All, so a lookup has to ignore case and still tell the types apart. The tab in the first
// description makes the escaping visible in the output. Tests that patch bytes rely on this order
// and on the second record starting at byte 281.
Bytes Archives() {
  return testing::Concatenate(
      {testing::ArchiveRecord({.os_type = 0,
                               .description = "Zip\tarchive",
                               .extension = "ZIP",
                               .pack = "zip -q",
                               .unpack = "unzip -o",
                               .view = "unzip -l"}),
       testing::ArchiveRecord(
           {.os_type = 3, .active = false, .description = "Zip anywhere", .extension = "zip"})});
}

InstallationOptions Options(const std::string& release, testing::Executable executable) {
  InstallationOptions options;
  options.release = release;
  options.executable = executable;
  return options;
}

// The default options stand for an A49 installation whose executable qualifies for writing, which
// the applying tests depend on.
class ArchiveCommand : public ::testing::Test {
 protected:
  explicit ArchiveCommand(InstallationOptions options = {}) : install_(options) {
    // Runs before the test body, so a test that needs other contents simply writes the file again.
    install_.WriteFile("data/archive.dat", Archives());
  }

  std::string Root() const { return install_.Root(); }
  std::string Request(const std::string& entries) {
    return testing::WriteRequest(install_, "archive.ini", entries);
  }

  Installation install_;
};

// ROOT is a directory that does not exist, so a refusal about anything else proves that the check
// ran before the root was resolved.
TEST(ArchiveCommandArguments, ShapeExtensionAndTypeComeBeforeRoot) {
  const char* const get = "Use get-archive ROOT EXT OSTYPE.";
  const char* const set = "Use set-archive ROOT EXT OSTYPE REQUEST [--apply].";
  // "tar.gz" breaks both the length and the character rule and gets the length message, so length
  // is checked first; "t.z" has three characters and reaches the character check. The flag has to
  // be lower case, although the command word may have any case. The last row passes all argument
  // checks, with "linux" accepted in lower case, and so fails on the directory.
  const struct {
    Arguments args;
    const char* message;
  } cases[] = {
      {{"get-archive", "nowhere", "ZIP"}, get},
      {{"get-archive", "nowhere", "ZIP", "All", "--apply"}, get},
      {{"set-archive", "nowhere", "ZIP", "All"}, set},
      {{"set-archive", "nowhere", "ZIP", "All", "r.ini", "--APPLY"}, set},
      {{"SET-ARCHIVE", "nowhere", "ZIP", "All", "r.ini", "--apply", "x"}, set},
      {{"get-archive", "nowhere", "tar.gz", "All"},
       "Archive extensions have one to four characters."},
      {{"set-archive", "nowhere", "", "All", "r.ini"},
       "Archive extensions have one to four characters."},
      {{"get-archive", "nowhere", "t.z", "All"},
       "Archive extensions accept letters and digits only."},
      {{"get-archive", "nowhere", "zip", "Unix"}, "Use OSType Windows, Linux, macOS or All."},
      {{"get-archive", "nowhere", "zip", "linux"}, "Cannot resolve the existing directory."},
  };
  for (const auto& c : cases) {
    const testing::CommandResult result = testing::RunInProcess(c.args);
    EXPECT_EQ(result.status, 2) << c.args[0];
    EXPECT_EQ(result.out, "");
    // Indexing args[2] is valid because even the shortest row holds three arguments.
    EXPECT_EQ(result.err, testing::ErrorLine(c.message)) << c.args[2];
  }
}

// Record numbers count from 1. The output shows the stored spelling of the extension and the
// standard spelling of the type, whatever the command line used: "zip windows" prints ZIP and
// Windows.
TEST_F(ArchiveCommand, GetPrintsTheRecordOfTheExactType) {
  ExpectOutputAndUntouched(
      install_, {"get-archive", Root(), "zip", "windows"},
      Lines({"Found=true", "Record=1", "OSType=Windows", "Extension=ZIP", "Active=true",
             "Description=Zip\\x09archive", "Pack=zip -q", "Unpack=unzip -o", "View=unzip -l"}));
  ExpectOutputAndUntouched(
      install_, {"Get-Archive", Root(), "ZIP", "ALL"},
      Lines({"Found=true", "Record=2", "OSType=All", "Extension=zip", "Active=false",
             "Description=Zip anywhere", "Pack=", "Unpack=", "View="}));
  // The record for All is no fallback: asking for Linux finds nothing although an All record with
  // this extension exists.
  ExpectOutputAndUntouched(install_, {"get-archive", Root(), "ZIP", "Linux"},
                           Lines({"Found=false"}));
}

// Zero bytes are a valid file of zero records, so the answer is Found=false and not a refusal of
// the size.
TEST_F(ArchiveCommand, GetOnAnEmptyFileFindsNothing) {
  install_.WriteFile("data/archive.dat", {});
  ExpectOutputAndUntouched(install_, {"get-archive", Root(), "ZIP", "Windows"},
                           Lines({"Found=false"}));
}

TEST_F(ArchiveCommand, GetRefusesDamagedFiles) {
  // The third record repeats an existing key once case is ignored ("Zip" and "ZIP"). The read is
  // refused rather than answered with the first match.
  install_.WriteFile(
      "data/archive.dat",
      testing::Concatenate({Archives(), testing::ArchiveRecord({.extension = "Zip"})}));
  ExpectRefusedAndUntouched(install_, {"get-archive", Root(), "ZIP", "Windows"},
                            "Ambiguous native archive record.");
  // 300 bytes are one record of 281 and 19 bytes left over, so the size fits no whole number of
  // records.
  install_.WriteFile("data/archive.dat", Bytes(300, 0));
  ExpectRefusedAndUntouched(install_, {"get-archive", Root(), "ZIP", "Windows"},
                            "Unknown archive record size.");
}

TEST_F(ArchiveCommand, SetPlansAndAppliesANewRecord) {
  const std::string request =
      Request("Active=true\r\nDescription=Zip for macOS\r\nPack=zip -r\r\n");
  // Without --apply the command only reports its plan, and archive.dat has to stay as it was.
  ExpectOutputAndUntouched(
      install_, {"set-archive", Root(), "zip", "macOS", request},
      Lines({"Action=Plan", "Operation=set-archive", "Record=New", "RequiresStopped=true"}));
  // A new record goes behind the existing ones, at byte 562 (2 * 281). Its extension is stored in
  // upper case although the command line says "zip", and the fields the request leaves out stay
  // empty.
  const Bytes expected = testing::Concatenate(
      {Archives(),
       testing::ArchiveRecord(
           {.os_type = 2, .description = "Zip for macOS", .extension = "ZIP", .pack = "zip -r"})});
  ExpectApplied(install_, {"set-archive", Root(), "zip", "macOS", request, "--apply"},
                {.operation = "set-archive",
                 .target = "data/archive.dat",
                 .inspected = Archives(),
                 .written = expected,
                 .digest_key = "ArchiveSHA256"});
  // Repeating the applied request produces the bytes that are already there, so even with --apply
  // nothing is written.
  ExpectOutputAndUntouched(install_, {"set-archive", Root(), "zip", "macOS", request, "--apply"},
                           Lines({"Action=Unchanged"}));
}

TEST_F(ArchiveCommand, SetChangesAnExistingRecord) {
  const std::string request = Request("Active=true\r\n");
  ExpectOutputAndUntouched(
      install_, {"set-archive", Root(), "ZIP", "All", request},
      Lines({"Action=Plan", "Operation=set-archive", "Record=Existing", "RequiresStopped=true"}));
  // Only one byte may differ: the second record starts at 281 and its Active byte is at offset 1,
  // hence 282. The stored "zip" keeps its lower case although the command line says "ZIP".
  Bytes expected = Archives();
  expected[281 + 1] = 1;
  ExpectApplied(install_, {"SET-ARCHIVE", Root(), "ZIP", "All", request, "--apply"},
                {.operation = "set-archive",
                 .target = "data/archive.dat",
                 .inspected = Archives(),
                 .written = expected,
                 .digest_key = "ArchiveSHA256"});
}

TEST_F(ArchiveCommand, SetRefusals) {
  Bytes invalid_active = Archives();
  // Active is stored as 0 or 1, so 2 is neither false nor true.
  invalid_active[281 + 1] = 2;
  // No ARJ record exists, so that row is treated as a new record and lacks required fields.
  // Extension is part of the key and cannot be set by a request. The long description has 31
  // characters. All rows pass --apply, which shows that a refusal comes before any write.
  const struct {
    const char* ext;
    const char* os_type;
    const char* entries;
    const char* message;
  } cases[] = {
      {"ARJ", "Windows", "Pack=arj a\r\n", "A new archive record needs Active and Description."},
      {"ZIP", "Windows", "Extension=ZAP\r\n", "Unqualified native archive field."},
      {"ZIP", "Windows", "Active=yes\r\n", "Boolean fields require true or false."},
      {"ZIP", "Windows", "Description=A description far beyond thirty\r\n",
       "Value exceeds the native Pascal string capacity."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries);
    ExpectRefusedAndUntouched(
        install_, {"set-archive", Root(), c.ext, c.os_type, Request(c.entries), "--apply"},
        c.message);
  }
  install_.WriteFile("data/archive.dat", invalid_active);
  // The request touches only Description, yet the bad Active byte of the stored record still stops
  // the edit.
  ExpectRefusedAndUntouched(install_,
                            {"set-archive", Root(), "zip", "all", Request("Description=x\r\n")},
                            "Invalid native archive Active value.");
  // The damaged file is still in place here, so this message shows that an empty request is
  // refused before the record is examined.
  ExpectRefusedAndUntouched(install_, {"set-archive", Root(), "zip", "all", Request("")},
                            "Request has no fields.");
}

TEST_F(ArchiveCommand, RelativeDataPathIsRefused) {
  // SetConfigField changes the configuration held by the helper; the command sees it only after
  // SaveConfig has written it.
  install_.SetConfigField("DataPath", "data");
  install_.SaveConfig();
  ExpectRefusedAndUntouched(install_, {"get-archive", Root(), "ZIP", "Windows"},
                            "Native data directory must be absolute.");
}

TEST(ArchiveCommandQualification, GetNeedsA49AndSetAlsoAQualifiedBuild) {
  {
    Installation install(Options("A49", testing::Executable::kUnqualified));
    install.WriteFile("data/archive.dat", Archives());
    // Reading works with an unqualified executable; only the write below needs a qualified one.
    ExpectOutputAndUntouched(
        install, {"get-archive", install.Root(), "zip", "all"},
        Lines({"Found=true", "Record=2", "OSType=All", "Extension=zip", "Active=false",
               "Description=Zip anywhere", "Pack=", "Unpack=", "View="}));
    const std::string request = testing::WriteRequest(install, "r.ini", "Active=true\r\n");
    ExpectRefusedAndUntouched(install, {"set-archive", install.Root(), "zip", "all", request},
                              "Native binary is not qualified for writing this record profile.");
  }
  // kBuild1 qualifies on A49, but here both commands give the release message, so for set-archive
  // the profile check comes ahead of the executable's refusal.
  for (const char* release : {"A44", "A48"}) {
    SCOPED_TRACE(release);
    Installation install(Options(release, testing::Executable::kBuild1));
    install.WriteFile("data/archive.dat", Archives());
    const std::string request = testing::WriteRequest(install, "r.ini", "Active=true\r\n");
    const char* const message = "Archive records are qualified for A49 only.";
    ExpectRefusedAndUntouched(install, {"get-archive", install.Root(), "zip", "all"}, message);
    ExpectRefusedAndUntouched(install, {"set-archive", install.Root(), "zip", "all", request},
                              message);
  }
}

}  // namespace
}  // namespace corvane
