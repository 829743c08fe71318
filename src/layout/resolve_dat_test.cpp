/*
 * Pins how ResolveDat turns a DAT file name into a row, a full path and a record type, and which
 * error it gives when it can't. The fixture joins an on-disk installation, whose configuration
 * bytes the tests overwrite to steer the data directory, with a small catalog parsed from text.
 * Tests call Resolve for the good cases and Failure for the error text. googletest builds a new
 * fixture for each test, so a changed configuration doesn't leak into the next one.
 */
#include <gtest/gtest.h>

#include <functional>

#include "install/root.h"
#include "layout/load_catalog.h"
#include "platform/path_text.h"
#include "platform/tool_error.h"
#include "support/errors.h"
#include "support/installation.h"
#include "support/parsed_records.h"
#include "support/record_bytes.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

using testing::Installation;

using testing::ErrorOf;

// Position of the data path's length byte in the configuration record; its up to 80 characters
// follow from offset 99.
constexpr std::size_t kDataPathOffset = 98;

// Declares the catalog's record types used below; RecEvent is not storable
// and RecHistory is empty.
const char* const kRecords =
    "Type RecConfig = record Head: array[1..8192] of Byte end;\n"
    "RecGroup = record Name: String[30] end;\n"
    "RecEvent = record Name: String[40]; Shell: AnsiString end;\n"
    "RecHistory = record end;\n"
    "RecArchive = record A: Byte end; RecArchive = record B: Word end;\n";

class ResolveDatTest : public ::testing::Test {
 protected:
  ResolveDatTest() : catalog_(testing::ParseRecordsText(kRecords)) {}

  TResolvedDat Resolve(const std::string& name) {
    return ResolveDat(install_.Root(), name, *catalog_, install_.Config());
  }
  std::string Failure(const std::string& name) {
    return ErrorOf([&] { Resolve(name); });
  }
  // Must run before Resolve, which reads the path out of the configuration bytes at the call.
  void SetDataPath(const std::string& text) {
    testing::PutString(install_.Config(), kDataPathOffset, 80, text);
  }

  Installation install_;
  std::unique_ptr<TRecordCatalog> catalog_;
};

TEST_F(ResolveDatTest, BindsANameToItsRowPathAndType) {
  // The expected directory goes through ResolveRoot too, so both sides of the path comparison have
  // the same form.
  const std::string data = ResolveRoot(install_.DataDir());
  for (const char* name : {"groups_g.dat", "GROUPS_G.DAT", "Groups_G.Dat"}) {
    const TResolvedDat dat = Resolve(name);
    EXPECT_STREQ(dat.Row.FileName, "groups_g.dat");
    EXPECT_EQ(dat.Path, platform::JoinPath(data, "groups_g.dat")) << name;
    EXPECT_EQ(dat.Type, catalog_->FindType("RecGroup"));
  }
  // Two files share one record type and stay two files.
  EXPECT_EQ(Resolve("groups_f.dat").Path, platform::JoinPath(data, "groups_f.dat"));
  EXPECT_EQ(Resolve("groups_f.dat").Type, catalog_->FindType("RecGroup"));
  // The second declaration is the one that counts.
  EXPECT_EQ(Resolve("archive.dat").Type->Size, 2);
}

TEST_F(ResolveDatTest, TheMainConfigurationLiesInRootWhateverDataPathSays) {
  // This value makes an ordinary data file fail, so success here shows that the path isn't
  // consulted for this row.
  SetDataPath("relative");
  const TResolvedDat dat = Resolve("Velkor.DAT");
  EXPECT_STREQ(dat.Row.FileName, "velkor.dat");
  EXPECT_TRUE(dat.Row.MainConfig);
  EXPECT_EQ(dat.Path, platform::JoinPath(install_.Root(), "velkor.dat"));
  EXPECT_EQ(dat.Type->Size, 8192);
}

TEST_F(ResolveDatTest, ChecksNameThenPrivacyThenLayoutThenDirectory) {
  SetDataPath("relative");  // would fail last
  struct Case {
    std::string name;
    std::string message;
  };
  // Most rows break more than one rule, and the message shows which is checked first: event.dat
  // has neither a storable type nor an absolute directory, yet the type is reported. Only
  // groups_g.dat gets as far as the directory.
  const Case cases[] = {
      {"unknown.dat", "Unknown Velkor DAT file; see --help."},
      {"event", "Unknown Velkor DAT file; see --help."},
      {"", "Unknown Velkor DAT file; see --help."},
      // Refused although records.112 lacks their types.
      {"users.dat", "users.dat holds personal data and is not accessible."},
      {"CALLERS.DAT", "callers.dat holds personal data and is not accessible."},
      {"event.dat", "records.112 has no storable RecEvent."},
      {"history.dat", "records.112 has no storable RecHistory."},
      {"servers.dat", "records.112 has no storable ServerInfoRecord."},
      {"groups_g.dat", "Native data directory must be absolute."},
  };
  for (const Case& c : cases) EXPECT_EQ(Failure(c.name), c.message) << c.name;
}

TEST_F(ResolveDatTest, RefusesADataDirectoryThatIsNotAbsoluteOrNotThere) {
  for (const std::string text : {"", "data", "data/sub", ".", "C"}) {
    SetDataPath(text);
    EXPECT_EQ(Failure("groups_g.dat"), "Native data directory must be absolute.") << text;
  }
  // An absolute path that doesn't exist passes the first check and must then give the same error
  // as ResolveRoot itself.
  const std::string absent = install_.PathOf("absent");
  SetDataPath(absent);
  EXPECT_EQ(Failure("groups_g.dat"), ErrorOf([&] { ResolveRoot(absent); }));

  install_.Config()[kDataPathOffset] = 81;  // a length above the capacity
  EXPECT_EQ(Failure("groups_g.dat"), "Invalid native string length.");
  // The string field takes bytes 98 to 178, so a record of 150 bytes ends inside it.
  Bytes short_config(150, 0);
  EXPECT_EQ(ErrorOf([&] { ResolveDat(install_.Root(), "groups_g.dat", *catalog_, short_config); }),
            "String lies outside the qualified record.");
}

}  // namespace
}  // namespace corvane
