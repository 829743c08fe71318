#include <gtest/gtest.h>

#include "layout/parser.h"
#include "support/parsed_records.h"

namespace corvane {
namespace {

using testing::ParseRecordsText;
using testing::RecordsTextFailure;

std::string Repeat(const std::string& part, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += part;
  return text;
}

const std::string kTooLarge = "type size exceeds 2147483647 bytes";
const std::string kTooDeep = "declarations nest more than 256 levels deep";
constexpr std::uint64_t kOneMiB = 1 << 20;

struct Case {
  std::string text;
  std::string message;
};

// Each of these would need far more bytes or leaves than a layout can hold;
// every one is refused before the leaves of the offending type are copied.
TEST(ParserLimits, RefusesDeclarationsTooLargeToHold) {
  const Case cases[] = {
      {"Type A = array[1..100000] of array[1..100000] of Byte;",
       "records.112 line 1: " + kTooLarge},
      {"Type A = array[1..100000, 1..100000] of Byte;", "records.112 line 1: " + kTooLarge},
      {"Type A = array[0..1000000, 0..1000000, 0..1000000] of Byte;",
       "records.112 line 1: " + kTooLarge},
      {"Type A = array[1..1000000] of String[255];\n  B = array[1..10] of A;",
       "records.112 line 2: " + kTooLarge},
      // Within the size limit, but 2.1 billion leaves.
      {"Type A = array[1..46000] of array[1..46000] of Byte;",
       "records.112 line 1: field layouts exceed 512 MiB"},
      {"Type A = array[1..1000000] of Byte;\n  B = array[1..10] of A;",
       "records.112 line 2: field layouts exceed 512 MiB"},
      {"Type A = array[1..1000000] of Byte;\n  R = record X, Y, Z, W, V, U, T, S, Q: A end;",
       "records.112 line 2: field layouts exceed 512 MiB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RecordsTextFailure(c.text), c.message) << c.text;
  }

  // With leaves to spare, a field list is still measured whole: the ninth
  // copy would pass the size limit, and nothing of the list is copied.
  EXPECT_EQ(RecordsTextFailure("Type A = array[1..1000000] of String[255];\n"
                               "  R = record X, Y, Z, W, V, U, T, S, Q: A end;",
                               std::uint64_t{1} << 40),
            "records.112 line 2: " + kTooLarge);
}

TEST(ParserLimits, EmptyRecordsMultiplyToNothing) {
  const auto catalog = ParseRecordsText(
      "Type E = record end; A = array[1..1000000] of array[1..1000000] of E;\n"
      "B = record X: A; Y: Byte; Z: Boolean end; C = array[1..2] of B;");
  EXPECT_EQ(catalog->FindType("A")->Size, 0);
  EXPECT_EQ(catalog->FindType("C")->Size, 4);
  EXPECT_EQ(catalog->FindType("C")->Leaves.size(), 4u);
}

// The leaf budget covers the whole catalog: the declarations, the clones of
// named types and the copies of every field list, while a redeclaration
// gives back what the replaced type held.
TEST(ParserLimits, CountsTheLeavesOfTheWholeCatalog) {
  const std::string big = "Type A = array[1..5000] of Byte;\n";
  const Case cases[] = {
      {big + "B = A; C = A;\nD = A;", "records.112 line 3: field layouts exceed 1 MiB"},
      {big + "R = record\n X, Y, Z, W: A end;", "records.112 line 3: field layouts exceed 1 MiB"},
      {big + "R = record X: A; Y: A;\n Z: A; W: A end;",
       "records.112 line 3: field layouts exceed 1 MiB"},
      {big + "R = array[1..4] of\n A;", "records.112 line 3: field layouts exceed 1 MiB"},
      {big + "B = A; B = A; B = A; B = A; B = A; B = A; C = Byte;", ""},
  };
  for (const Case& c : cases) {
    if (c.message.empty()) {
      EXPECT_NE(ParseRecordsText(c.text, kOneMiB)->FindType("C"), nullptr) << c.text;
    } else {
      EXPECT_EQ(RecordsTextFailure(c.text, kOneMiB), c.message) << c.text;
    }
  }
}

TEST(ParserLimits, RefusesNestingDeeperThanTheStackAllows) {
  const Case cases[] = {
      {"Type A = " + Repeat("array[1..1] of ", 300) + "Byte;", "records.112 line 1: " + kTooDeep},
      {"Type R = " + Repeat("record a: ", 300) + "Byte" + Repeat(" end", 300) + ";",
       "records.112 line 1: " + kTooDeep},
      {"Type A = array[" + Repeat("1..1, ", 300) + "1..1] of Byte;",
       "records.112 line 1: " + kTooDeep},
      {"Type A = array[1.." + Repeat("(", 100000) + "1" + Repeat(")", 100000) + "] of Byte;",
       "records.112 line 1: " + kTooDeep},
      {"Type A = array[1.." + Repeat("-", 500000) + "1] of Byte;",
       "records.112 line 1: " + kTooDeep},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RecordsTextFailure(c.text), c.message) << c.text.substr(0, 40);
  }

  // A constant that nests too deeply is skipped like any other bad constant.
  const auto skipped =
      ParseRecordsText("Const X = " + Repeat("(", 100000) + "1" + Repeat(")", 100000) + "; Y = 2;");
  EXPECT_FALSE(skipped->GetConst("X").has_value());
  EXPECT_EQ(skipped->GetConst("Y"), 2);

  const auto nested =
      ParseRecordsText("Const X = " + Repeat("(", 100) + "1" + Repeat(")", 100) + ";\n" +
                       "Type A = " + Repeat("array[1..1] of ", 100) + "Byte;\n" +
                       "R = " + Repeat("record a: ", 100) + "Byte" + Repeat(" end", 100) + ";");
  EXPECT_EQ(nested->GetConst("X"), 1);
  EXPECT_EQ(nested->FindType("A")->Leaves.at(0).Path, Repeat("[1]", 100));
  EXPECT_EQ(nested->FindType("R")->Leaves.at(0).Path.size(), 199u);
}

}  // namespace
}  // namespace corvane
