#include <gtest/gtest.h>

#include "layout/leaf_fields.h"
#include "layout/leaf_walk.h"
#include "layout/parser.h"
#include "layout/record_type.h"
#include "support/parsed_records.h"

namespace corvane {
namespace {

using testing::DescribeLeaves;
using testing::ParseRecordsText;

// Declarations whose leaves nest through named and anonymous records,
// arrays of one and several dimensions, negative and multi-digit bounds.
const char* const kNested =
    "Const N = 12;\n"
    "Type TAddr = record Zone, Net: Word; Name: String[20] end;\n"
    "  TFlags = set of 0..31;\n"
    "  TNode = record Addr: TAddr; Flags: array[-2..1] of TFlags; Pass: String[8] end;\n"
    "  TTable = array[1..N, 0..2] of TNode;\n"
    "  TConfig = packed record Id: LongInt; Nodes: TTable;\n"
    "    Grid: array[9..11] of array[-11..-9] of record A, B: Byte; C: array[1..2] of Char end;\n"
    "    Last: Boolean end;\n";

// What the leaves of `type` take, counted from the made leaves themselves.
std::uint64_t CountedLeafMemory(const TRecordType& type) {
  std::uint64_t bytes = 0;
  for (const TLeaf& leaf : type.Leaves) bytes += LeafMemory(leaf);
  return bytes;
}

// The parser's leaf budget is charged from the counts of leaves not yet
// made; they must be exactly what the made leaves take, or a file near the
// limit would be refused or admitted differently.
TEST(RecordParts, CountsBeforeFlatteningAreThoseOfTheMadeLeaves) {
  const auto catalog = ParseRecordsText(kNested);
  for (const char* name : {"TAddr", "TFlags", "TNode", "TTable", "TConfig"}) {
    SCOPED_TRACE(name);
    const std::shared_ptr<const TRecordType> before = catalog->ShareType(name);
    ASSERT_TRUE(before);
    const std::uint64_t count = before->LeafCount();
    const std::uint64_t memory = LeafMemory(*before);
    const TRecordType* made = catalog->FindType(name);
    EXPECT_TRUE(made->Parts.empty());
    EXPECT_EQ(made->Leaves.size(), count);
    EXPECT_EQ(CountedLeafMemory(*made), memory);
    EXPECT_EQ(LeafMemory(*made), memory);
  }
}

// The leaves made from parts: every path joined once, in declaration order,
// the last dimension of an array varying fastest.
TEST(RecordParts, MadeLeavesKeepOrderPathsAndOffsets) {
  const auto catalog = ParseRecordsText(kNested);
  const std::vector<std::string> node = DescribeLeaves(*catalog->FindType("TNode"));
  const std::vector<std::string> expected_node = {
      "Addr.Zone=0,2,unsigned",  "Addr.Net=2,2,unsigned",   "Addr.Name=4,21,string,20",
      "Flags[-2]=25,4,set,0-31", "Flags[-1]=29,4,set,0-31", "Flags[0]=33,4,set,0-31",
      "Flags[1]=37,4,set,0-31",  "Pass=41,9,string,8"};
  EXPECT_EQ(node, expected_node);

  const TRecordType* config = catalog->FindType("TConfig");
  ASSERT_EQ(config->Leaves.size(), 1 + 12 * 3 * 8 + 9 * 4 + 1u);
  const std::vector<std::string> leaves = DescribeLeaves(*config);
  EXPECT_EQ(leaves[1], "Nodes[1][0].Addr.Zone=4,2,unsigned");
  EXPECT_EQ(leaves[9], "Nodes[1][1].Addr.Zone=54,2,unsigned");
  EXPECT_EQ(leaves[1 + 12 * 3 * 8 - 1], "Nodes[12][2].Pass=1795,9,string,8");
  EXPECT_EQ(leaves[1 + 12 * 3 * 8], "Grid[9][-11].A=1804,1,unsigned");
  EXPECT_EQ(leaves[1 + 12 * 3 * 8 + 3], "Grid[9][-11].C[2]=1807,1,char");
  EXPECT_EQ(leaves[1 + 12 * 3 * 8 + 4], "Grid[9][-10].A=1808,1,unsigned");
  EXPECT_EQ(leaves.back(), "Last=1840,1,boolean");
  EXPECT_EQ(config->Size, 1841);
}

// Looking up one type makes its leaves alone: the others keep their parts.
TEST(RecordParts, OnlyTheTypeLookedUpIsFlattened) {
  const auto catalog = ParseRecordsText(kNested);
  ASSERT_NE(catalog->FindType("TNode"), nullptr);
  EXPECT_FALSE(catalog->ShareType("TConfig")->Parts.empty());
  EXPECT_TRUE(catalog->ShareType("TConfig")->Leaves.empty());
  EXPECT_FALSE(catalog->ShareType("TTable")->Parts.empty());
  // Every listed type has its leaves.
  for (const TRecordType* type : catalog->DeclaredTypes()) {
    EXPECT_TRUE(type->Parts.empty()) << type->Name;
    EXPECT_EQ(type->Leaves.size(), type->LeafCount()) << type->Name;
  }
}

// The walk of a type hands over the leaves the catalog would make, in the
// same order, and makes none.
TEST(RecordParts, AWalkSeesTheLeavesWithoutMakingThem) {
  const auto catalog = ParseRecordsText(kNested);
  const std::shared_ptr<const TRecordType> config = catalog->ShareType("TConfig");
  std::vector<std::string> walked;
  config->ForEachLeaf([&](const TLeaf& leaf) {
    TRecordType one("", leaf.Size, leaf.Kind);
    one.Leaves.front() = leaf;
    walked.push_back(DescribeLeaves(one).front());
  });
  EXPECT_TRUE(config->Leaves.empty());
  EXPECT_FALSE(config->Parts.empty());
  EXPECT_EQ(walked, DescribeLeaves(*catalog->FindType("TConfig")));
  // A made type is walked through its leaves.
  std::size_t count = 0;
  catalog->FindType("TConfig")->ForEachLeaf([&](const TLeaf&) { ++count; });
  EXPECT_EQ(count, walked.size());
}

// The walk judges credentials from the names as it joins them; that must be
// what the check of each full path finds, wherever the credential name
// stands: a scalar, an array of them, a record below one, an index after it.
TEST(RecordParts, AWalkJudgesCredentialsAsTheirFullPaths) {
  const auto catalog = ParseRecordsText(
      "Type TKey = record CryptKey: Word; Pass: Byte; Note: String[4] end;\n"
      "  TUser = record Name: String[8]; UserPass: array[1..2, 0..1] of Char;\n"
      "    Password: array[1..2] of TKey; Keys: array[1..2] of TKey; Xpw: TKey end;\n"
      "  TRoot = record Users: array[0..1] of TUser; AdminPW: Byte; SysopPass: TKey end;\n");
  for (const char* name : {"TKey", "TUser", "TRoot"}) {
    SCOPED_TRACE(name);
    const std::shared_ptr<const TRecordType> type = catalog->ShareType(name);
    std::size_t leaves = 0;
    std::size_t credentials = 0;
    WalkLeaves(*type, [&](const TLeaf& leaf, bool credential) {
      EXPECT_EQ(credential, IsCredentialField(leaf.Path)) << leaf.Path;
      ++leaves;
      credentials += credential;
    });
    EXPECT_EQ(leaves, type->LeafCount());
    EXPECT_GT(credentials, 0u);
    EXPECT_LT(credentials, leaves);
  }
}

// A later declaration of a name replaces the type in the catalog; the types
// built on the earlier one keep its layout.
TEST(RecordParts, ATypeBuiltOnAReplacedOneKeepsItsLeaves) {
  const auto catalog = ParseRecordsText(
      "Type A = record X: Byte end; B = record Inner: A; Tail: array[1..2] of A end;\n"
      "  A = record Y: Word; Z: Word end;");
  const std::vector<std::string> expected = {"Inner.X=0,1,unsigned", "Tail[1].X=1,1,unsigned",
                                             "Tail[2].X=2,1,unsigned"};
  EXPECT_EQ(DescribeLeaves(*catalog->FindType("B")), expected);
  EXPECT_EQ(DescribeLeaves(*catalog->FindType("A")).size(), 2u);
}

// A flattened copy and the original stay independent.
TEST(RecordParts, ACloneMakesTheSameLeavesOnItsOwn) {
  const auto catalog = ParseRecordsText(kNested);
  std::unique_ptr<TRecordType> copy = catalog->ShareType("TTable")->Clone();
  copy->Flatten();
  EXPECT_FALSE(catalog->ShareType("TTable")->Parts.empty());
  EXPECT_EQ(DescribeLeaves(*copy), DescribeLeaves(*catalog->FindType("TTable")));
}

}  // namespace
}  // namespace corvane
