/*
 * Checks the releases' real records.112 files, kept in the source tree under qualification/,
 * against the tables compiled into the program. One set of tests parses such a file into a catalog
 * and compares the sizes and leaves of its types with the profile rows, the data file rows and
 * hand-written field lists. Another sets up a test installation and checks which profile is
 * detected for it, or which path and type a data file name resolves to. The tests share no state;
 * each loads its own catalogs, so a changed layout has to agree in the records file, the tables
 * and the numbers written here.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "install/profiles.h"
#include "install/root.h"
#include "layout/dat_catalog.h"
#include "layout/leaf_fields.h"
#include "layout/load_catalog.h"
#include "layout/record_catalog.h"
#include "layout/records_file.h"
#include "platform/path_text.h"
#include "support/installation.h"
#include "support/source_tree.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<TRecordCatalog> ReferenceCatalog(const std::string& release) {
  return LoadRecordsFile(testing::SourceTreePath("qualification/" + release + "/records.112"));
}

TEST(QualificationRecords, EachReleaseDeclaresItsConfigurationRecord) {
  // These sizes are written out so that the parsed size meets two expectations, this number and
  // the profile's RecordBytes. An error shared by the parser and the profile table would still
  // show against the number.
  const std::pair<std::string, std::int32_t> releases[] = {
      {"A44", 5282}, {"A46", 5282}, {"A47", 8192}, {"A48", 8192}, {"A49", 8192}};
  for (const auto& [release, size] : releases) {
    const auto catalog = ReferenceCatalog(release);
    const TRecordType* config = catalog->FindType("RecConfig");
    ASSERT_NE(config, nullptr) << release;
    EXPECT_TRUE(config->Storable) << release;
    EXPECT_EQ(config->Size, size) << release;
    EXPECT_EQ(config->Size, Profile(testing::ReleaseIndex(release)).RecordBytes) << release;

    // Every path and name field of the profile lies where the profile says.
    const DataProfile& profile = Profile(testing::ReleaseIndex(release));
    for (std::int32_t i = 0; i < profile.FieldCount; ++i) {
      const ProfileField& field = profile.Fields[i];
      const std::optional<TLeaf> leaf = FindLeaf(*config, field.Name);
      ASSERT_TRUE(leaf.has_value()) << release << " " << field.Name;
      // FindLeaf has already accepted the name; comparing the path as well pins its exact
      // spelling, letter case included.
      EXPECT_EQ(leaf->Path, field.Name) << release;
      EXPECT_EQ(leaf->Offset, field.Offset) << release << " " << field.Name;
      EXPECT_EQ(leaf->Kind, lkString) << release << " " << field.Name;
      // A profile field's Size is held against the leaf's capacity, not its bytes. The two differ
      // by one for strings: WebRoot further down has capacity 80 and takes 81 bytes.
      EXPECT_EQ(leaf->Capacity, field.Size) << release << " " << field.Name;
    }
  }
}

// The text of the constant DataVersionTag = '...'; of a records text.
std::string DeclaredDataVersion(const std::string& text) {
  const std::size_t name = text.find("DataVersionTag");
  const std::size_t open = text.find('\'', name);
  const std::size_t close = text.find('\'', open + 1);
  // The name has to be tested too: when it is absent, open is npos and open + 1 wraps to 0, so
  // close may be the first quote anywhere in the text.
  if (name == std::string::npos || close == std::string::npos) return "";
  return text.substr(open + 1, close - open - 1);
}

// Each release folder under qualification/ is recognised by one profile row
// of its own, named for the release, whose data-version marker is the one its
// records.112 declares (A48 keeps A47's) and whose size is its RecConfig's;
// each row has the path and name fields the manual names for `get`.
TEST(QualificationRecords, EachReleaseIsRecognisedByARowOfItsName) {
  std::set<ProfileIndex> recognised;
  // Every entry here is taken for a release folder, its name being the release, so anything
  // without a records.112 that declares the tag fails the test. The order of entries doesn't
  // matter, as the rows are gathered in a set.
  for (const auto& entry : fs::directory_iterator(testing::SourceTreePath("qualification"))) {
    const std::string release = entry.path().filename().string();
    const std::string text = testing::ReadFileTextForTest((entry.path() / "records.112").string());
    const std::string declared = DeclaredDataVersion(text);
    ASSERT_FALSE(declared.empty()) << release;
    const testing::Installation install({.release = release});
    const ProfileIndex index = DetectProfile(install.Root());
    recognised.insert(index);
    const DataProfile& profile = Profile(index);
    // A47 and A48 share both the marker and the size 8192, so the two comparisons after this one
    // cannot tell them apart; the name does.
    EXPECT_EQ(profile.Name, "1.12 " + release);
    EXPECT_EQ(profile.DataVersion, declared) << release;
    EXPECT_EQ(profile.RecordBytes, ReferenceCatalog(release)->FindType("RecConfig")->Size)
        << release;
    for (const char* name : {"SystemPath", "DataPath", "BBSName", "SysopName"}) {
      bool found = false;
      for (std::int32_t i = 0; i < profile.FieldCount; ++i) found |= profile.Fields[i].Name == name;
      EXPECT_TRUE(found) << release << " " << name;
    }
  }
  // Holds only if the folders lead to as many different rows as the table has: two releases
  // landing on one row, or a row without a folder, leave the set too small.
  EXPECT_EQ(recognised.size(), static_cast<std::size_t>(kProfileCount));
}

TEST(QualificationRecords, A49DeclaresEveryCatalogedTypeAsStorable) {
  const auto catalog = ReferenceCatalog("A49");
  for (const TDataFile& row : DataFiles()) {
    const TRecordType* type = catalog->FindType(row.RecordTypeName);
    ASSERT_NE(type, nullptr) << row.RecordTypeName;
    EXPECT_TRUE(type->Storable) << row.RecordTypeName;
    // A record without fields parses to size 0, so a type can be present and still describe no
    // data.
    EXPECT_GE(type->Size, 1) << row.RecordTypeName;
  }
}

struct BuiltInField {
  std::string path;
  std::int32_t offset;
  std::int32_t size;
  std::int32_t kind;  // -1 where the built-in layout fixes only the place
  // Compared only where kind is lkString; the 0 in other rows is a filler.
  std::int32_t capacity;
};

// Checks the total size and the listed fields only, so a list may leave gaps. A failed ASSERT
// returns from this helper alone: the remaining fields of that type are skipped, but the calling
// test goes on to its next type.
void ExpectFields(const TRecordCatalog& catalog, const std::string& type_name, std::int32_t size,
                  const std::vector<BuiltInField>& fields) {
  const TRecordType* type = catalog.FindType(type_name);
  ASSERT_NE(type, nullptr) << type_name;
  EXPECT_EQ(type->Size, size) << type_name;
  for (const BuiltInField& field : fields) {
    const std::optional<TLeaf> leaf = FindLeaf(*type, field.path);
    ASSERT_TRUE(leaf.has_value()) << type_name << "." << field.path;
    EXPECT_EQ(leaf->Offset, field.offset) << type_name << "." << field.path;
    EXPECT_EQ(leaf->Size, field.size) << type_name << "." << field.path;
    if (field.kind >= 0) {
      EXPECT_EQ(leaf->Kind, field.kind) << type_name << "." << field.path;
    }
    if (field.kind == lkString) {
      EXPECT_EQ(leaf->Capacity, field.capacity) << type_name << "." << field.path;
    }
  }
}

// The server, event and archive commands read these files with layouts of
// their own; the A49 records file must place the same fields.
TEST(QualificationRecords, A49MatchesTheBuiltInServerEventAndArchiveLayouts) {
  const auto catalog = ReferenceCatalog("A49");
  // Bytes 62 to 65, between AdapterType and Protocol, belong to no listed field; a change there
  // shows only if it moves a later field or the total.
  ExpectFields(*catalog, "ServerInfoRecord", 384,
               {
                   {"Active", 0, 1, lkBoolean, 0},
                   {"IPv4Adapter", 1, 20, lkString, 19},
                   {"IPv6Adapter", 21, 40, lkString, 39},
                   {"AdapterType", 61, 1, lkUnsigned, 0},
                   {"Protocol", 66, 9, lkString, 8},
                   {"Port", 75, 2, lkUnsigned, 0},
                   {"MaxAllowed", 77, 2, lkUnsigned, 0},
                   {"MaxIPs", 79, 1, lkUnsigned, 0},
                   {"BanIP", 80, 1, lkUnsigned, 0},
                   {"BanSecs", 81, 2, lkUnsigned, 0},
                   {"TimeOut", 83, 2, lkUnsigned, 0},
                   {"CountryBlock", 85, 1, lkBoolean, 0},
                   {"SendBlocked", 86, 1, lkBoolean, 0},
                   {"WebRoot", 96, 81, lkString, 80},
                   {"SSLPort", 178, 2, lkUnsigned, 0},
               });
  ExpectFields(*catalog, "RecEvent", 640,
               {
                   {"UID", 0, 4, lkUnsigned, 0},
                   {"Active", 4, 1, lkBoolean, 0},
                   {"Name", 6, 41, lkString, 40},
                   {"EventType", 47, 1, -1, 0},
                   {"Shell", 57, 161, lkString, 160},
                   {"Options", 552, 4, lkUnsigned, 0},
               });
  // This list covers the record without a gap: each offset is the previous offset plus size, as in
  // 2 + 31 = 33, and the last field ends at 200 + 81 = 281.
  ExpectFields(*catalog, "RecArchive", 281,
               {
                   {"OSType", 0, 1, -1, 0},
                   {"Active", 1, 1, -1, 0},
                   {"Description", 2, 31, lkString, 30},
                   {"Extension", 33, 5, lkString, 4},
                   {"Pack", 38, 81, lkString, 80},
                   {"Unpack", 119, 81, lkString, 80},
                   {"View", 200, 81, lkString, 80},
               });
}

TEST(QualificationRecords, AnA49InstallationResolvesItsDatFiles) {
  testing::Installation install;
  const auto catalog = LoadRecordCatalog(install.Root());
  // The name is given in capitals while the path expected below ends in "event.dat", so the lookup
  // must not depend on the case of this name.
  const TResolvedDat event = ResolveDat(install.Root(), "EVENT.DAT", *catalog, install.Config());
  EXPECT_STREQ(event.Row.RecordTypeName, "RecEvent");
  // Compares pointers: the resolved type must be the catalog's own object, not a clone with equal
  // contents.
  EXPECT_EQ(event.Type, catalog->FindType("RecEvent"));
  EXPECT_EQ(event.Path, platform::JoinPath(ResolveRoot(install.DataDir()), "event.dat"));
}

}  // namespace
}  // namespace corvane
