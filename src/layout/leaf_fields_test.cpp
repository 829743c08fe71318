/*
 * Checks how leaf paths are classified, looked up and held to the bounds of an image. The naming
 * rules run over tables of paths and expected answers, while the lookups run against a small
 * record parsed from text. That record has a pointer and an array so that unstored leaves and
 * indexed paths are both covered.
 */
#include "layout/leaf_fields.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/tool_error.h"
#include "support/errors.h"
#include "support/parsed_records.h"

namespace corvane {
namespace {

using testing::ErrorOf;

// Every index of the last component goes, however many there are, and a path ending in a dot or
// holding only an index gives an empty name.
TEST(LeafFields, BaseNameIsTheLastComponentWithoutIndexes) {
  const std::pair<std::string, std::string> cases[] = {
      {"Node[2].UserPass", "UserPass"},
      {"Flags[3]", "Flags"},
      {"Line[1][2]", "Line"},
      {"Port", "Port"},
      {"A.B[1].C", "C"},
      {"[1]", ""},
      {"", ""},
      {"A.", ""},
  };
  for (const auto& [path, base] : cases) EXPECT_EQ(LeafBaseName(path), base) << path;
}

// The suffix rules need at least one character before them: APass and Xpw are the shortest
// matches, Pass and PW fall just short. Password.Len is judged by Len alone.
TEST(LeafFields, CredentialsAreKnownByTheirBaseName) {
  const std::pair<std::string, bool> cases[] = {
      {"Password", true},
      {"PASSWORD", true},
      {"SysPass", true},
      {"FtpPW", true},
      {"CryptKey", true},
      {"SysopPass", true},
      {"UserPW", true},
      {"FtpPass", true},
      {"Node[2].UserPass", true},
      {"Keys[1].cryptkey", true},
      {"Password[3]", true},
      {"APass", true},
      {"Xpw", true},
      {"Pass", false},
      {"PW", false},
      {"Passes", false},
      {"Pw", false},
      {"Password.Len", false},
      {"Passwords", false},
      {"CryptKeys", false},
      {"", false},
  };
  for (const auto& [path, credential] : cases) {
    EXPECT_EQ(IsCredentialField(path), credential) << path;
  }
}

// A component must match as a whole once its index is cut: Res[1] is reserved, Res1 is not. One
// match at any depth is enough, as in Res.Flag.
TEST(LeafFields, ReservedFillerIsAnyComponentNamedSo) {
  const std::pair<std::string, bool> cases[] = {
      {"Res[1]", true},           {"Reserved", true},     {"Info.unused", true}, {"Res.Flag", true},
      {"Node[2].RES[3].X", true}, {"reserved[10]", true}, {"Res1", false},       {"Reserve", false},
      {"Result", false},          {"Info.Resx", false},   {"", false},           {"A.B", false},
  };
  for (const auto& [path, reserved] : cases) EXPECT_EQ(IsReservedField(path), reserved) << path;
}

// Codes outside the known kinds, here -1 and 7, share the word of lkPointer.
TEST(LeafFields, KindNames) {
  const std::pair<std::int32_t, std::string> cases[] = {
      {lkUnsigned, "unsigned"}, {lkSigned, "signed"}, {lkBoolean, "boolean"},
      {lkChar, "char"},         {lkString, "string"}, {lkSet, "set"},
      {lkPointer, "pointer"},   {-1, "pointer"},      {7, "pointer"},
  };
  for (const auto& [kind, name] : cases) EXPECT_EQ(KindName(kind), name) << kind;
}

TEST(LeafFields, RequireLeafFindsByPathAndRefusesUnstoredLeaves) {
  const auto catalog = testing::ParseRecordsText(
      "Type ServerInfoRecord = record Port: Word; Next: Pointer; Node: array[1..2] of record "
      "Name: String[8] end; port2: Byte end;");
  const TRecordType& type = *catalog->FindType("ServerInfoRecord");
  EXPECT_EQ(RequireLeaf(type, "port").Path, "Port");
  // Port takes 2 bytes, Next 8 and Node[1].Name 9 (length byte and 8 characters), so Node[2].Name
  // starts at 19. The pointer takes up room in the layout though it cannot be read.
  EXPECT_EQ(RequireLeaf(type, "NODE[2].NAME").Offset, 19);
  EXPECT_FALSE(FindLeaf(type, "Node[3].Name").has_value());
  // An array has no leaf of its own, only its elements' fields do.
  EXPECT_FALSE(FindLeaf(type, "Node").has_value());
  EXPECT_EQ(ErrorOf([&] { RequireLeaf(type, "Porrt"); }),
            "Unknown field Porrt in ServerInfoRecord.");
  // The message repeats the caller's spelling, not the declared Next.
  EXPECT_EQ(ErrorOf([&] { RequireLeaf(type, "next"); }), "next is not stored in the file.");
}

// The table tries the leaf after the last one found first: in any order of
// names, in any case, it finds what FindLeaf finds.
TEST(LeafFields, LeafPathsFindsWhatFindLeafFindsInAnyOrder) {
  const auto catalog = testing::ParseRecordsText(
      "Type ServerInfoRecord = record Port: Word; Next: Pointer; Node: array[1..2] of record "
      "Name: String[8] end; port2: Byte end;");
  const TRecordType& type = *catalog->FindType("ServerInfoRecord");
  LeafPaths paths(type);
  // The first five names follow layout order, so the guess at the next leaf hits each time. PORT
  // then comes when the guess is past the last leaf and must go through the table, as must the
  // backward jumps. The three unknown names in a row check that a miss does not spoil the lookup
  // after it.
  const std::vector<std::string> names = {
      "Port", "Next",         "Node[1].Name", "Node[2].Name", "port2", "PORT", "port",
      "Port", "nODE[2].nAME", "Node[1].Name", "Node",         "Porrt", "",     "port2",
      "Next", "port2",        "Node[2].Name", "Node[1].Name", "Port"};
  for (const std::string& name : names) {
    const std::optional<TLeaf> found = FindLeaf(type, name);
    const std::size_t at = paths.Find(name);
    if (!found) {
      // A miss is reported as the leaf count, so the index must be checked before it is used.
      EXPECT_EQ(at, type.Leaves.size()) << name;
    } else {
      ASSERT_LT(at, type.Leaves.size()) << name;
      EXPECT_EQ(type.Leaves[at].Path, found->Path) << name;
      EXPECT_EQ(type.Leaves[at].Offset, found->Offset) << name;
    }
  }
}

TEST(LeafFields, CheckLeafBoundsKeepsTheFieldInsideTheImage) {
  const Bytes image(10, 0);
  TLeaf leaf;
  leaf.Path = "F";
  leaf.Offset = 2;
  leaf.Size = 4;
  struct Case {
    std::int64_t base;
    std::int32_t offset;
    std::int32_t kind;
    std::string message;
  };
  // The image has 10 bytes and the field 4. Base 4 ends at 4 + 2 + 4 = 10 and passes, base 5 ends
  // at 11 and fails. Base -1 would start the field at 1, inside the image, yet a negative base is
  // refused by itself. The last row is both a pointer and out of bounds, and shows that the bounds
  // are tested first.
  const Case cases[] = {
      {0, 2, lkUnsigned, ""},
      {4, 2, lkUnsigned, ""},  // ends exactly at the image's end
      {5, 2, lkUnsigned, "Field lies outside the record."},
      {-1, 2, lkUnsigned, "Field lies outside the record."},
      {2, -3, lkUnsigned, "Field lies outside the record."},
      {0, 2, lkPointer, "Pointer fields are not stored in DAT files."},
      {7, 2, lkPointer, "Field lies outside the record."},
  };
  for (const Case& c : cases) {
    leaf.Offset = c.offset;
    leaf.Kind = c.kind;
    const std::string failure = ErrorOf([&] { CheckLeafBounds(image, c.base, leaf); });
    EXPECT_EQ(failure, c.message) << c.base << "+" << c.offset;
  }
}

}  // namespace
}  // namespace corvane
