/*
 * Runs inspect, get, profile and check-offline on generated installations and checks status,
 * output and refusal text. Most tests damage or replace one part, such as the records file, the
 * configuration or the executable, and expect the one message that belongs to it. Where two things
 * are wrong at once, the message shows which check comes first. The last test uses real child
 * processes, because it needs a lock held by another process.
 */
#include <gtest/gtest.h>

#include "hash/sha256.h"
#include "install/root.h"
#include "platform/path_text.h"
#include "support/background_program.h"
#include "support/command.h"
#include "support/installation.h"
#include "support/platform_facts.h"

namespace corvane {
namespace {

using testing::ErrorLine;
using testing::Executable;
using testing::Installation;
using testing::InstallationOptions;
using testing::Lines;
using testing::RecordsPlace;
using testing::RunInProcess;

InstallationOptions Release(const std::string& release) {
  InstallationOptions options;
  options.release = release;
  return options;
}

// A refusal has status 2 and leaves the output empty, so a command that printed some lines before
// failing would not pass.
void ExpectRefusal(const Arguments& args, const std::string& message) {
  auto result = RunInProcess(args);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, ErrorLine(message));
}

// A48 is used because its data carries the marker of A47, so Profile and DataVersion differ and a
// mix-up of the two would show.
TEST(Inspect, PrintsTheProfileAndTheConfigDigest) {
  Installation install(Release("A48"));
  auto result = RunInProcess({"inspect", install.Root()});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            Lines({"Profile=1.12 A48", "DataVersion=1.12 A47", "RecordBytes=8192",
                   "RecordsSHA256=" + Sha256Hex(install.ReadFile("docs/records.112")),
                   "ConfigSHA256=" + Sha256Hex(install.Config()), "WritesEnabled=false"}));
}

TEST(Inspect, FindsRecordsInRootWhenDocsHasNone) {
  InstallationOptions options = Release("A44");
  options.records = RecordsPlace::kRoot;
  Installation install(options);
  // A directory named records.112 inside docs does not count.
  std::filesystem::create_directories(install.PathOf("docs/records.112"));
  auto result = RunInProcess({"inspect", install.Root()});
  EXPECT_EQ(result.status, 0) << result.err;
  // The 35 characters are "Profile=1.12 A44" with its line ending (18) and "DataVersion=1.12 "
  // (17); the comparison stops before the data version's release.
  EXPECT_EQ(result.out.substr(0, 35), "Profile=1.12 A44\r\nDataVersion=1.12 ");
}

TEST(Inspect, WithoutRecordsNamesTheFallbackPlace) {
  InstallationOptions options;
  options.records = RecordsPlace::kNone;
  Installation install(options);
  // With no records in either place the error names the one in the root, which is tried last.
  // inspect only expands the root, so the expected path comes from ExpandPath and not from
  // ResolveRoot.
  const std::string path = platform::JoinPath(ExpandPath(install.Root()), "records.112");
  ExpectRefusal({"inspect", install.Root()},
                "Unable to open file \"" + path + "\": " + testing::MissingFileText());
}

TEST(Inspect, RefusesRecordsThatDifferByOneByte) {
  Installation install;
  Bytes records = install.ReadFile("docs/records.112");
  // Flipping one bit of the last byte keeps the size, so only a comparison of the contents can
  // notice it.
  records.back() ^= 0x01;
  install.WriteFile("docs/records.112", records);
  ExpectRefusal({"inspect", install.Root()},
                "Unknown developer records; no field offsets were used.");
}

struct ConfigCase {
  const char* name;
  std::string release;
  // Changes a valid configuration in place; the test then writes the result over velkor.dat.
  std::function<void(Bytes&)> damage;
  const char* message;
  // GoogleTest finds this by argument lookup and prints the case's name in a failure message.
  friend void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }
};

class BadConfig : public ::testing::TestWithParam<ConfigCase> {};

// Both commands have to give the same refusal, since get reads the configuration under the same
// checks as inspect.
TEST_P(BadConfig, IsRefusedBeforeAnyLine) {
  Installation install(Release(GetParam().release));
  Bytes config = install.Config();
  GetParam().damage(config);
  install.WriteFile("velkor.dat", config);
  ExpectRefusal({"inspect", install.Root()}, GetParam().message);
  ExpectRefusal({"get", install.Root(), "BBSName"}, GetParam().message);
}

const char* const kSize = "DAT size does not match the measured profile.";

// The header is a length byte followed by text such as "1.12 A47", so b[0] is the length 8, b[6]
// the letter A and b[8] the last digit. Writing '8' into an A48 file makes it name its own
// release, which is refused because that release's records expect the A47 marker. Lower case in
// the marker is refused as well.
INSTANTIATE_TEST_SUITE_P(
    Inspect, BadConfig,
    ::testing::Values(ConfigCase{"OneByteShort", "A49", [](Bytes& b) { b.pop_back(); }, kSize},
                      // The size is proven before the header is looked at.
                      ConfigCase{"OneByteLong", "A49",
                                 [](Bytes& b) {
                                   b.push_back(0);
                                   b[0] = 9;
                                 },
                                 kSize},
                      ConfigCase{"A44SizedAsA49", "A44", [](Bytes& b) { b.resize(8192); }, kSize},
                      ConfigCase{"HeaderLengthNine", "A49", [](Bytes& b) { b[0] = 9; },
                                 "Unknown DAT data-version header."},
                      ConfigCase{"A48WithItsOwnName", "A48", [](Bytes& b) { b[8] = '8'; },
                                 "DAT data-version marker does not match its developer records."},
                      ConfigCase{"MarkerInLowerCase", "A49", [](Bytes& b) { b[6] = 'a'; },
                                 "DAT data-version marker does not match its developer records."}),
    [](const auto& test_case) { return test_case.param.name; });

TEST(Get, ReadsProfileFieldsAtTheReleasesOffsets) {
  for (const char* release : {"A44", "A49"}) {
    Installation install(Release(release));
    install.SetConfigField("SysopName", "Ada\tWren");
    install.SaveConfig();
    auto result = RunInProcess({"get", install.Root(), "sysopname"});
    EXPECT_EQ(result.out, "Ada\\x09Wren\r\n") << release;
    // The same field lies at different offsets in the two releases. The byte there is the length
    // of the stored string: "Ada", a tab and "Wren" make 8, although the output shows the tab as
    // four characters.
    const std::size_t offset = std::string(release) == "A44" ? 1020 : 1051;
    EXPECT_EQ(install.Config()[offset], 8) << release;
    auto name = RunInProcess({"get", install.Root(), "bbsname"});
    EXPECT_EQ(name.out, "Harbour Light BBS\r\n");
  }
}

TEST(Get, ReadsTheA49CodePageAndLogFields) {
  Installation install;
  // Each code page field has its own numbering: 1 means UTF8 for LocalCodePage at 1247, while
  // AskCodePage at 2007 uses 3 for it.
  install.Config()[1247] = 1;
  install.Config()[2007] = 3;
  // The log blocks start 35 bytes apart, at 4573, 4608 and 4643, with the file count at offset 2
  // and the date format at offset 9. Counts are two bytes, low byte first: 0x00 and 0x01 in the
  // second block give 256, which a reader of one byte or of the other order would miss.
  install.Config()[4573 + 2] = 0x0A;
  install.Config()[4608 + 2] = 0x00;
  install.Config()[4608 + 3] = 0x01;
  install.SetConfigString(4643 + 9, 25, "yyyy-mm-dd");
  install.SaveConfig();
  const std::pair<const char*, const char*> cases[] = {{"LocalCodePage", "UTF8"},
                                                       {"startcodepage", "CP437"},
                                                       {"AskCodePage", "UTF8"},
                                                       {"VISLogFiles", "10"},
                                                       {"NodeLogFiles", "256"},
                                                       {"QWKLogFiles", "0"},
                                                       {"PollLogDateFormat", "yyyy-mm-dd"},
                                                       {"VISLogDateFormat", ""}};
  for (auto [field, value] : cases) {
    auto result = RunInProcess({"get", install.Root(), field});
    EXPECT_EQ(result.status, 0) << field << result.err;
    EXPECT_EQ(result.out, std::string(value) + "\r\n") << field;
  }
  // The value that stands for UTF8 in AskCodePage is unknown to LocalCodePage and has to be
  // refused, not mapped to a name.
  install.Config()[1247] = 3;
  install.SaveConfig();
  ExpectRefusal({"get", install.Root(), "LocalCodePage"}, "Unknown native codepage value.");
}

TEST(Get, RefusesNamesOutsideTheAllowlist) {
  const char* const refusal = "Field is not in the public configuration allowlist.";
  // These names exist for A49 only, so on A47 they get the same refusal as an unknown name.
  Installation a47(Release("A47"));
  for (const char* name : {"LocalCodePage", "VISLogFiles", "QWKLogDateFormat"}) {
    ExpectRefusal({"get", a47.Root(), name}, refusal);
  }
  Installation a49;
  // The empty name is refused like any other name that is not listed.
  for (const char* name : {"Password", "VISLogLevel", "DataVersion", ""}) {
    ExpectRefusal({"get", a49.Root(), name}, refusal);
  }
}

TEST(Get, RefusesAnOverlongStoredString) {
  Installation install;
  // Byte 98 is the length byte of DataPath, and 81 is more than the field can hold. The file's
  // size and header are still valid, so the refusal comes from reading the string.
  install.Config()[98] = 81;
  install.SaveConfig();
  ExpectRefusal({"get", install.Root(), "DataPath"}, "Invalid Pascal short-string length.");
}

TEST(Profile, PrintsTheQualifiedProfile) {
  // Either of the two builds has to qualify, with the same output.
  for (Executable build : {Executable::kBuild1, Executable::kBuild2}) {
    InstallationOptions options;
    options.executable = build;
    Installation install(options);
    auto result = RunInProcess({"profile", install.Root()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, Lines({"Profile=1.12 A49",
                                 "RecordsSHA256=" + Sha256Hex(install.ReadFile("docs/records.112")),
                                 "RecordBytes=8192"}));
  }
}

TEST(Profile, RefusesWhatIsNotQualified) {
  const char* const refusal = "Native binary is not qualified for writing this record profile.";
  // Two ways to fail give one message: a release other than the writable one, and below it an
  // executable that is not recognized.
  Installation a47(Release("A47"));
  ExpectRefusal({"profile", a47.Root()}, refusal);
  ExpectRefusal({"check-offline", a47.Root()}, refusal);
  InstallationOptions options;
  options.executable = Executable::kUnqualified;
  Installation unqualified(options);
  ExpectRefusal({"profile", unqualified.Root()}, refusal);
  ExpectRefusal({"check-offline", unqualified.Root()}, refusal);
}

TEST(Profile, HashesTheExecutableBeforeLookingAtTheRelease) {
  InstallationOptions options = Release("A44");
  // Both the release and the executable would be refused here; the missing file is reported, so
  // hashing comes first. The path is built on ResolveRoot because profile resolves the root,
  // unlike inspect.
  options.executable = Executable::kNone;
  Installation install(options);
  const std::string exe = platform::JoinPath(ResolveRoot(install.Root()), "velkor.exe");
  ExpectRefusal({"profile", install.Root()},
                "Unable to open file \"" + exe + "\": " + testing::MissingFileText());
}

TEST(Profile, ResolvesRootFirst) {
  testing::TempDir dir;
  ExpectRefusal({"profile", dir.File("missing")}, "Cannot resolve the existing directory.");
  // A plain file can be resolved as a path but is no directory, so it gets a different message
  // from a missing one.
  testing::WriteFileText(dir.File("plain"), "x");
  ExpectRefusal({"check-offline", dir.File("plain")}, "Root directory does not exist.");
}

TEST(CheckOffline, ReportsStoppedWhenNothingRunsFromRoot) {
  Installation install;
  auto result = RunInProcess({"check-offline", install.Root()});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "State=Stopped\r\n");
}

// It looks at running programs only: a writer lock that another process
// holds, which refuses the write itself, still gives State=Stopped.
TEST(CheckOffline, DoesNotTryTheWriterLock) {
  Installation install;
  testing::BackgroundProgram holder("corvane_test_lock_holder", {install.Root()});
  // Waits until the holder reports the lock; without this the commands below could run before it
  // is taken. ASSERT ends the test if the lock was not obtained.
  ASSERT_EQ(holder.ReadLine(), "locked");

  // Both children run while the holder is alive, so the two results differ only because set needs
  // the lock and check-offline does not.
  const auto checked = testing::RunChild("corvane", {"check-offline", install.Root()});
  const auto written =
      testing::RunChild("corvane", {"set", install.Root(), "SysopName", "Kit Vane", "--apply"});

  EXPECT_EQ(checked.status, 0) << checked.err;
  EXPECT_EQ(checked.out, "State=Stopped\r\n");
  EXPECT_EQ(written.status, 2);
  EXPECT_EQ(written.err,
            ErrorLine("Another writer holds the root lock or the lock is unavailable."));
  // Stopped only after both commands have finished, since its end would free the lock; status 0
  // shows that it ended normally.
  EXPECT_EQ(holder.Stop(), 0);
}

}  // namespace
}  // namespace corvane
