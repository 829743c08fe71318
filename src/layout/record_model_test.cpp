/*
 * Checks the layout model on types built by hand, with no declarations parsed, against literal
 * sizes, offsets and names. The type tests follow leaves from the scalar constructor through
 * AppendLeaves and Clone. The catalog tests start from a new TRecordCatalog of a given pointer
 * size, add types or constants, and read back its lists, whose order is part of what is checked.
 * The last test looks up data file rows, which takes no catalog object.
 */
#include <gtest/gtest.h>

#include "layout/dat_catalog.h"
#include "layout/record_catalog.h"
#include "layout/record_type.h"

namespace corvane {
namespace {

TEST(RecordType, ScalarHasOneLeafCoveringTheValue) {
  const TRecordType word("Word", 2, lkUnsigned);
  EXPECT_EQ(word.Size, 2);
  EXPECT_TRUE(word.Storable);
  ASSERT_EQ(word.Leaves.size(), 1u);
  EXPECT_EQ(word.Leaves[0].Path, "");
  EXPECT_EQ(word.Leaves[0].Offset, 0);
  EXPECT_EQ(word.Leaves[0].Size, 2);
  EXPECT_EQ(word.Leaves[0].Kind, lkUnsigned);
  EXPECT_EQ(word.Leaves[0].Capacity, 0);

  // Storable follows from the kind alone: the constructor clears it for lkPointer.
  EXPECT_FALSE(TRecordType("Pointer", 8, lkPointer).Storable);
}

TEST(RecordType, AppendLeavesJoinsPathsAndMovesOffsets) {
  struct Case {
    std::string leaf_path;
    std::string prefix;
    std::string joined;
  };
  // The joining rule depends on the first character of the leaf path, not on the prefix: "[3]"
  // under "Flags" gets no dot, while "Address" under "[2]" does.
  const Case cases[] = {
      {"", "Port", "Port"},               // a scalar member takes the field name
      {"[3]", "Flags", "Flags[3]"},       // an index joins without a separator
      {"[1][2]", "Line", "Line[1][2]"},   //
      {"Address", "[2]", "[2].Address"},  // an element of an array of records
      {"Node[2].Address", "Net", "Net.Node[2].Address"},
      {"Address", "", "Address"},  // no prefix: unchanged
      {"", "", ""},
  };
  for (const Case& c : cases) {
    // Empty starts without leaves, whereas the public constructor would already add one with an
    // empty path, and the count of one below would fail.
    std::unique_ptr<TRecordType> source = TRecordType::Empty(true);
    TLeaf leaf;
    leaf.Path = c.leaf_path;
    leaf.Offset = 3;
    leaf.Size = 1;
    source->Leaves.push_back(leaf);
    std::unique_ptr<TRecordType> target = TRecordType::Empty(true);
    target->Size = 10;
    AppendLeaves(*target, *source, c.prefix, 10);
    ASSERT_EQ(target->Leaves.size(), 1u);
    EXPECT_EQ(target->Leaves[0].Path, c.joined) << c.leaf_path << " / " << c.prefix;
    // The leaf's own offset 3 plus the 10 passed in.
    EXPECT_EQ(target->Leaves[0].Offset, 13);
    EXPECT_EQ(target->Size, 10) << "the caller grows the size";
  }
}

// The copy holds its own leaf vector, so shortening the string to 5 characters (6 bytes with the
// length byte) must not reach the original's 20 and 21.
TEST(RecordType, CloneIsIndependent) {
  TRecordType original("Name", 21, lkString);
  original.Leaves[0].Capacity = 20;
  std::unique_ptr<TRecordType> copy = original.Clone();
  copy->Leaves[0].Capacity = 5;
  copy->Size = 6;
  EXPECT_EQ(original.Leaves[0].Capacity, 20);
  EXPECT_EQ(original.Size, 21);
  EXPECT_EQ(copy->Name, "Name");
}

TEST(RecordCatalog, RegistersTheSeventeenBuiltInScalarsInOrder) {
  struct BuiltIn {
    const char* name;
    std::int32_t size;
    std::int32_t kind;
  };
  const BuiltIn expected[] = {
      {"Byte", 1, lkUnsigned},      {"ShortInt", 1, lkSigned}, {"Boolean", 1, lkBoolean},
      {"Char", 1, lkChar},          {"AnsiChar", 1, lkChar},   {"Word", 2, lkUnsigned},
      {"SmallInt", 2, lkSigned},    {"LongInt", 4, lkSigned},  {"Cardinal", 4, lkUnsigned},
      {"LongWord", 4, lkUnsigned},  {"DWord", 4, lkUnsigned},  {"Int64", 8, lkSigned},
      {"UInt64", 8, lkUnsigned},    {"QWord", 8, lkUnsigned},  {"System.Word", 2, lkUnsigned},
      {"AnsiString", 8, lkPointer}, {"Pointer", 8, lkPointer},
  };
  const TRecordCatalog catalog(8);
  const std::vector<const TRecordType*> types = catalog.Types();
  // Stops the test on a different count, since the loop indexes `expected` by position in `types`.
  ASSERT_EQ(types.size(), std::size(expected));
  for (std::size_t i = 0; i < types.size(); ++i) {
    EXPECT_EQ(types[i]->Name, expected[i].name);
    EXPECT_EQ(types[i]->Size, expected[i].size) << expected[i].name;
    ASSERT_EQ(types[i]->Leaves.size(), 1u);
    EXPECT_EQ(types[i]->Leaves[0].Kind, expected[i].kind) << expected[i].name;
    EXPECT_EQ(types[i]->Storable, expected[i].kind != lkPointer) << expected[i].name;
  }
  EXPECT_TRUE(catalog.DeclaredTypes().empty());
  EXPECT_EQ(catalog.PointerSize(), 8);
  // The size is read within this one expression, while the temporary catalog still exists.
  EXPECT_EQ(TRecordCatalog(4).FindType("Pointer")->Size, 4);
}

TEST(RecordCatalog, FindsTypesWithoutRegardToCase) {
  const TRecordCatalog catalog(8);
  // Compares pointers: both spellings must lead to the same type object, not to equal ones.
  EXPECT_EQ(catalog.FindType("longint"), catalog.FindType("LongInt"));
  EXPECT_NE(catalog.FindType("SYSTEM.WORD"), nullptr);
  for (const char* unknown : {"Integer", "Real", "Double", "LongBool", "Word2"}) {
    EXPECT_EQ(catalog.FindType(unknown), nullptr) << unknown;
  }
}

// The types are made nameless and take the spelling given to AddType. Their sizes 1, 2 and 4 tell
// them apart, so size 4 at the end shows that the later RECEVENT won.
TEST(RecordCatalog, AddTypeReplacesAnEarlierTypeOfTheNameAndAppends) {
  TRecordCatalog catalog(8);
  catalog.AddType("RecEvent", std::make_unique<TRecordType>("", 1, lkUnsigned));
  catalog.AddType("Other", std::make_unique<TRecordType>("", 2, lkUnsigned));
  catalog.AddType("RECEVENT", std::make_unique<TRecordType>("", 4, lkUnsigned));
  const std::vector<const TRecordType*> declared = catalog.DeclaredTypes();
  ASSERT_EQ(declared.size(), 2u);
  EXPECT_EQ(declared[0]->Name, "Other");
  EXPECT_EQ(declared[1]->Name, "RECEVENT");
  EXPECT_EQ(catalog.FindType("recevent")->Size, 4);

  // A redeclared built-in counts as declared and moves behind the others.
  catalog.AddType("byte", std::make_unique<TRecordType>("", 2, lkUnsigned));
  EXPECT_EQ(catalog.DeclaredTypes().back()->Name, "byte");
  // Replacing Byte leaves 16 built-ins, and Other, RECEVENT and byte bring the total to 19.
  EXPECT_EQ(catalog.Types().size(), 17u + 2u);
}

TEST(RecordCatalog, ConstantsAreCaseInsensitiveAndUpdatedInPlace) {
  TRecordCatalog catalog(8);
  EXPECT_FALSE(catalog.GetConst("MaxNodes").has_value());
  catalog.SetConst("MaxNodes", 12);
  catalog.SetConst("Neg", -5);
  // Unlike a type, a constant set again keeps its place and first spelling. INT64_MIN has no
  // positive counterpart in 64 bits, so its text cannot be made by negating it first.
  catalog.SetConst("MAXNODES", INT64_MIN);
  EXPECT_EQ(catalog.GetConst("maxnodes"), INT64_MIN);
  EXPECT_EQ(catalog.Constants(),
            (std::vector<std::string>{"MaxNodes=-9223372036854775808", "Neg=-5"}));
}

TEST(DatCatalog, FindDataFileIgnoresCaseAndKnowsOnlyTheCatalog) {
  for (const char* name : {"event.dat", "EVENT.DAT", "Event.Dat"}) {
    const std::optional<TDataFile> row = FindDataFile(name);
    ASSERT_TRUE(row.has_value()) << name;
    EXPECT_STREQ(row->FileName, "event.dat");
  }
  EXPECT_STREQ(FindDataFile("groups_f.dat")->FileName, "groups_f.dat");
  // Near misses: a missing extension, a trailing space, an added suffix and a cut-off name show
  // that the whole name must match.
  for (const char* name : {"", "event", "event.dat ", "servers.dat.bak", "users.da"}) {
    EXPECT_FALSE(FindDataFile(name).has_value()) << name;
  }
}

}  // namespace
}  // namespace corvane
