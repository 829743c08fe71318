/*
 * Checks the way from declaration text to finished catalog: sizes and leaves of types, values of
 * constants, and the exact wording of refusals. Most tests are tables whose rows are each parsed
 * from a text of their own, and a failed check prints the row. Expected leaves are written as
 * path=offset,size,kind, followed by the capacity for a string or the member range for a set.
 */
#include <gtest/gtest.h>

#include "support/parsed_records.h"

namespace corvane {
namespace {

using testing::DescribeLeaves;
using testing::ParseRecordsText;
using testing::RecordsTextFailure;
using Leaves = std::vector<std::string>;

// `text` may declare several types; `type` names the one to compare, and `leaves` lists its leaves
// in the order of their offsets.
struct LayoutCase {
  std::string text;
  std::string type;
  std::int32_t size;
  Leaves leaves;
};

void ExpectLayouts(const std::vector<LayoutCase>& cases) {
  for (const LayoutCase& c : cases) {
    const auto catalog = ParseRecordsText(c.text);
    const TRecordType* type = catalog->FindType(c.type);
    // An ASSERT, because the checks below read through the pointer. It returns from this helper at
    // once, so the remaining rows are not run, and it requires the helper to return void.
    ASSERT_NE(type, nullptr) << c.text;
    EXPECT_EQ(type->Size, c.size) << c.text;
    EXPECT_EQ(DescribeLeaves(*type), c.leaves) << c.text;
  }
}

// The offsets show that nothing is padded. In RecA the Word lies at 1, right after the Boolean,
// and the String[20] at 3 takes 21 bytes, which makes 24. Node[2] of RecB repeats the same leaves
// 24 bytes further on, and Count follows at 48. Pointers and strings without a capacity take 8
// bytes each, and the target of ^RecLater is declared nowhere.
TEST(Parser, PacksRecordsAndFlattensTheirMembers) {
  const std::string rec_a =
      "Type RecA = Packed Record Flag: Boolean; Port: Word; Name: String[20]; End;\n";
  // A type that is a single leaf has an empty path, hence "=0,2,unsigned" for a plain Word.
  ExpectLayouts({
      {rec_a, "RecA", 24, {"Flag=0,1,boolean", "Port=1,2,unsigned", "Name=3,21,string,20"}},
      {rec_a + "RecB = Record Node: Array[1..2] of RecA; Count: Byte End;",
       "RecB",
       49,
       {"Node[1].Flag=0,1,boolean", "Node[1].Port=1,2,unsigned", "Node[1].Name=3,21,string,20",
        "Node[2].Flag=24,1,boolean", "Node[2].Port=25,2,unsigned", "Node[2].Name=27,21,string,20",
        "Count=48,1,unsigned"}},
      {"Type R = record A, B: Word; C: Char end;",
       "R",
       5,
       {"A=0,2,unsigned", "B=2,2,unsigned", "C=4,1,char"}},
      {"type r = PACKED RECORD x: BYTE; END;", "R", 1, {"x=0,1,unsigned"}},
      {"Type R = Record Inner: Record A: ShortInt; B: Int64 End; Tail: QWord End;",
       "R",
       17,
       {"Inner.A=0,1,signed", "Inner.B=1,8,signed", "Tail=9,8,unsigned"}},
      {"Type E = Record End;", "E", 0, {}},
      {"Type T = Word;", "T", 2, {"=0,2,unsigned"}},
      {"Type T = System.Word; U = system . word;", "U", 2, {"=0,2,unsigned"}},
      {"Type P = record Next: ^RecLater; Text: AnsiString; Dyn: String end;",
       "P",
       24,
       {"Next=0,8,pointer", "Text=8,8,pointer", "Dyn=16,8,pointer"}},
  });
}

// An element lies at its index less the low bound, times the element size: in -1..1 of SmallInt,
// index 0 lies at (0 + 1) * 2 = 2. A list of dimensions and an array of arrays give the same
// order. A million empty records add neither bytes nor leaves.
TEST(Parser, LaysOutArraysWithTheLastIndexFastest) {
  ExpectLayouts({
      {"Type G = Array[1..2, 0..1] of Byte;",
       "G",
       4,
       {"[1][0]=0,1,unsigned", "[1][1]=1,1,unsigned", "[2][0]=2,1,unsigned",
        "[2][1]=3,1,unsigned"}},
      {"Type R = record Line: Array[1..2] of Array[1..2] of Char end;",
       "R",
       4,
       {"Line[1][1]=0,1,char", "Line[1][2]=1,1,char", "Line[2][1]=2,1,char",
        "Line[2][2]=3,1,char"}},
      {"Type A = Array[-1..1] of SmallInt;",
       "A",
       6,
       {"[-1]=0,2,signed", "[0]=2,2,signed", "[1]=4,2,signed"}},
      {"Const MaxNodes = 2 * (1 + 1) - 1; Type A = array[1..MaxNodes] of byte;",
       "A",
       3,
       {"[1]=0,1,unsigned", "[2]=1,1,unsigned", "[3]=2,1,unsigned"}},
      {"Type A = Array[5..5] of Record X: Boolean End;", "A", 1, {"[5].X=0,1,boolean"}},
      {"Type E = Record End; A = Array[1..1000000] of E;", "A", 0, {}},
  });
}

// Both bounds stand exactly at the accepted limit, which gives 1000000 + 1 + 1000000 elements. The
// offset of the last one is therefore the size less one.
TEST(Parser, ArrayOfTwoMillionAndOneBytesIsAccepted) {
  const auto catalog = ParseRecordsText("Type A = Array[-1000000..1000000] of Byte;");
  const TRecordType* type = catalog->FindType("A");
  EXPECT_EQ(type->Size, 2000001);
  // Must hold before front() and back() are called, which are undefined on an empty vector.
  ASSERT_EQ(type->Leaves.size(), 2000001u);
  EXPECT_EQ(type->Leaves.front().Path, "[-1000000]");
  EXPECT_EQ(type->Leaves.back().Path, "[1000000]");
  EXPECT_EQ(type->Leaves.back().Offset, 2000000);
}

// The rows stand on both sides of each change of size, such as 255 and 256, or -128 and -129.
// Either bound can force the larger size: -1..2147483648 needs 8 bytes because of its high bound
// alone. Bounds may be computed, so "1 + 1..Hi * 1000" is 2..10000 and takes two bytes, and
// "-Hi..0" is -10..0 and takes one.
TEST(Parser, SizesSubrangesByTheirBounds) {
  struct Case {
    std::string range;
    std::int32_t size;
    std::int32_t kind;
  };
  const Case cases[] = {
      {"0..255", 1, lkUnsigned},
      {"0..256", 2, lkUnsigned},
      {"0..300", 2, lkUnsigned},
      {"0..65535", 2, lkUnsigned},
      {"0..65536", 4, lkUnsigned},
      {"0..4294967295", 4, lkUnsigned},
      {"0..4294967296", 8, lkUnsigned},
      {"5..-3", 1, lkUnsigned},  // a reversed range is not checked
      {"-1..1", 1, lkSigned},
      {"-128..127", 1, lkSigned},
      {"-128..128", 2, lkSigned},
      {"-129..0", 2, lkSigned},
      {"-32768..32767", 2, lkSigned},
      {"-32769..0", 4, lkSigned},
      {"-2147483648..2147483647", 4, lkSigned},
      {"-2147483649..0", 8, lkSigned},
      {"-1..2147483648", 8, lkSigned},
      {"Lo..Hi", 1, lkUnsigned},
      {"Neg..Hi", 1, lkSigned},
      {"1 + 1..Hi * 1000", 2, lkUnsigned},
      {"-Hi..0", 1, lkSigned},
  };
  for (const Case& c : cases) {
    // The constants come first in the text because a bound is evaluated as soon as it is read.
    const auto catalog =
        ParseRecordsText("Const Lo = 1; Hi = 10; Neg = -5;\nType T = " + c.range + ";");
    const TRecordType* type = catalog->FindType("T");
    EXPECT_EQ(type->Size, c.size) << c.range;
    EXPECT_EQ(type->Leaves.at(0).Kind, c.kind) << c.range;
  }
}

// Members up to 31 fit in 4 bytes, and a set with a higher one takes 32. The low bound saves
// nothing, as 200..255 shows. The leaf keeps the bounds as declared, so "Lo..Hi * 25" is recorded
// as 1-250.
TEST(Parser, SizesSetsByTheirHighestMember) {
  struct Case {
    std::string set;
    std::string leaf;
  };
  const Case cases[] = {
      {"Set of 1..31", "=0,4,set,1-31"},        {"Set of 0..32", "=0,32,set,0-32"},
      {"Set of Char", "=0,32,set,0-255"},       {"set of BYTE", "=0,32,set,0-255"},
      {"Set of 0..0", "=0,4,set,0-0"},          {"Set of Lo..Hi * 25", "=0,32,set,1-250"},
      {"Set of 200..255", "=0,32,set,200-255"},
  };
  for (const Case& c : cases) {
    const auto catalog = ParseRecordsText("Const Lo = 1; Hi = 10;\nType T = " + c.set + ";");
    // Comparing with a list of one also proves that a set is a single leaf, not one for each
    // member.
    EXPECT_EQ(DescribeLeaves(*catalog->FindType("T")), Leaves{c.leaf}) << c.set;
  }
}

// The size counts the length byte and the capacity in the leaf does not, so String[255] is 256
// bytes with capacity 255. "Len div 2" is 20, which gives 21 bytes.
TEST(Parser, StringsTakeTheirCapacityPlusTheLengthByte) {
  ExpectLayouts({
      {"Type S = String[1];", "S", 2, {"=0,2,string,1"}},
      {"Type S = String[255];", "S", 256, {"=0,256,string,255"}},
      {"Const Len = 40; Type S = String[Len div 2];", "S", 21, {"=0,21,string,20"}},
  });
}

// A pointer at any depth counts, here even inside an array within two records. An empty record is
// storable because records start out so and no member changes it.
TEST(Parser, MarksTypesWithPointerPartsAsNotStorable) {
  struct Case {
    std::string type;
    bool storable;
  };
  const Case cases[] = {
      {"record A: String[5]; B: Byte end", true},
      {"record A: AnsiString end", false},
      {"record A: String end", false},
      {"record A: ^Byte end", false},
      {"Pointer", false},
      {"array[1..2] of record B: Byte; P: Pointer end", false},
      {"record Outer: record Inner: array[1..1] of AnsiString end end", false},
      {"record end", true},
  };
  for (const Case& c : cases) {
    const auto catalog = ParseRecordsText("Type T = " + c.type + ";");
    EXPECT_EQ(catalog->FindType("T")->Storable, c.storable) << c.type;
  }
}

// A name means what it stands for when the declaration using it is read. B takes A as Byte and
// Integer as LongInt, 1 + 4 = 5 bytes, while C comes after the redeclaration and takes A as Word.
TEST(Parser, DeclaredNamesAreUsableAndRedeclarationsReplace) {
  const auto catalog = ParseRecordsText(
      "Type Integer = LongInt; A = Byte;\n"
      "B = record X: A; I: Integer end;\n"
      "A = Word;\n"
      "C = record X: A end;\n"
      "RecEvent = Byte; RecEvent = record Y: Word end;");
  EXPECT_EQ(catalog->FindType("B")->Size, 5) << "a declared type never changes afterwards";
  EXPECT_EQ(catalog->FindType("C")->Size, 2);
  EXPECT_EQ(DescribeLeaves(*catalog->FindType("RecEvent")), Leaves{"Y=0,2,unsigned"});
  // Lookup ignores case, but the type keeps the spelling of its declaration.
  EXPECT_EQ(catalog->FindType("integer")->Name, "Integer");
  std::vector<std::string> names;
  for (const TRecordType* t : catalog->DeclaredTypes()) names.push_back(t->Name);
  // A redeclared type is listed once, at the place of its latest declaration: A stands after B
  // although it was first declared before it.
  EXPECT_EQ(names, (std::vector<std::string>{"Integer", "B", "A", "C", "RecEvent"}));
}

// "10 - 2 - 3" gives 5 only when grouped from the left, and "BASE div 3 * base" is 3 * 10 because
// the division comes first and drops the remainder. "-7 div 2" is -3, not -4, as division
// truncates toward zero. On overflow the low 64 bits remain: $100000000 squared is 2^64 and leaves
// 0.
TEST(Parser, EvaluatesConstantExpressionsWithWrapAround) {
  struct Case {
    std::string expression;
    std::int64_t value;
  };
  const Case cases[] = {
      {"4 * (2 + 1)", 12},
      {"2 + 3 * 4", 14},
      {"10 - 2 - 3", 5},
      {"-5", -5},
      {"- - 5", 5},
      {"-(2 + 3) * 2", -10},
      {"7 div 2", 3},
      {"-7 div 2", -3},
      {"7 DIV -2", -3},
      {"$FF", 255},
      {"$ff + Base", 265},
      {"$FFFFFFFFFFFFFFFF", -1},
      {"$8000000000000000", INT64_MIN},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775807 + 1", INT64_MIN},
      {"-9223372036854775807 - 2", INT64_MAX},
      {"$7FFFFFFFFFFFFFFF * 2", -2},
      {"$100000000 * $100000000", 0},
      {"-(-9223372036854775807 - 1)", INT64_MIN},
      {"(-9223372036854775807 - 1) div -1", INT64_MIN},
      {"00012", 12},
      {"BASE div 3 * base", 30},
  };
  for (const Case& c : cases) {
    const auto catalog = ParseRecordsText("Const Base = 10; X = " + c.expression + ";");
    // GetConst returns an optional, so this also fails when X was skipped instead of evaluated.
    EXPECT_EQ(catalog->GetConst("X"), c.value) << c.expression;
  }
}

// The rows are given up at different points. A text or an undeclared name is found by the scan
// before evaluation, while "1 div 0", "12AB" and numbers out of range throw during it. "1 2"
// evaluates to 1, but no ";" follows.
TEST(Parser, SkipsConstantsThatAreNoIntegerExpressionsSilently) {
  const std::string skipped[] = {
      "'x'",
      "#13",
      "Undeclared + 1",
      "1 div 0",
      "9223372036854775808",
      "$10000000000000000",
      "12AB",
      "1 2",
      "(1",
      "1 +",
      "Base.Field",
      "Ord('A')",
      "Base + 'x'",
      "base * Other",
  };
  for (const std::string& value : skipped) {
    const auto catalog =
        ParseRecordsText("Const Base = 10; X = " + value + "; Next = 3;\nType T = Byte;");
    EXPECT_FALSE(catalog->GetConst("X").has_value()) << value;
    // Shows that parsing resumes right after the bad value. For "1 +" the evaluation has already
    // consumed the ";", so without the step back to the start of the value, Next would be skipped
    // too.
    EXPECT_EQ(catalog->GetConst("Next"), 3) << value;
    EXPECT_NE(catalog->FindType("T"), nullptr) << value;
  }
  // Limit is skipped for its type annotation alone, though its value 7 is an integer.
  const auto typed = ParseRecordsText("Const Limit: Word = 7; Title = 'x'; Next = 3;");
  EXPECT_FALSE(typed->GetConst("Limit").has_value());
  EXPECT_FALSE(typed->GetConst("Title").has_value());
  EXPECT_EQ(typed->GetConst("Next"), 3);
}

TEST(Parser, ReportsErrorsWithTheLineOfTheNextToken) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"Unit records;", "records.112 line 1: unexpected Unit"},
      {"Const A = 1;\n\nB", "records.112 line 3: unexpected B"},
      {"Type\n5 = Byte;", "records.112 line 2: unexpected 5"},
      {"Type\nT = Byte\nEnd", "records.112 line 3: expected ;, found End"},
      {"Type T = Byte", "records.112 line 1: expected ;, found "},
      {"Type R = Record\n  A: Byte\n  B: Byte\nEnd;", "records.112 line 3: expected ; or End"},
      {"Type R = Record A: Byte;", "records.112 line 1: expected an identifier, found "},
      {"Type R = record\n case K: Byte of end;",
       "records.112 line 2: variant records are not supported"},
      {"Type R = record A Byte end;", "records.112 line 1: expected :, found Byte"},
      {"Type R = record 1: Byte end;", "records.112 line 1: expected an identifier, found 1"},
      {"Type R = record A, : Byte end;", "records.112 line 1: expected an identifier, found :"},
      {"Type A = Array[1..2] Byte;", "records.112 line 1: expected of, found Byte"},
      {"Type A = Array[1..2;", "records.112 line 1: expected ], found ;"},
      {"Type A = Array 1..2;", "records.112 line 1: expected [, found 1"},
      {"Type A = Array[1, 2] of Byte;", "records.112 line 1: expected .., found ,"},
      {"Type A = Array[1..0] of Byte;", "records.112 line 1: empty array range"},
      {"Type A = Array[0..1000001] of Byte;", "records.112 line 1: array range too large"},
      {"Type A = Array[-1000001..0] of Byte;", "records.112 line 1: array range too large"},
      {"Type A = Array[1..2,\n 3..1] of Byte;", "records.112 line 2: empty array range"},
      {"Type S = Set of 0..256;", "records.112 line 1: unsupported set range"},
      {"Type S = Set of -1..3;", "records.112 line 1: unsupported set range"},
      {"Type S = Set of 5..4;", "records.112 line 1: unsupported set range"},
      {"Type S = Set 1..4;", "records.112 line 1: expected of, found 1"},
      {"Type S = String[0];", "records.112 line 1: invalid short-string capacity"},
      {"Type S = String[256];", "records.112 line 1: invalid short-string capacity"},
      {"Type S = String[20;", "records.112 line 1: expected ], found ;"},
      {"Type E = (Red, Green);", "records.112 line 1: enumerated types are not supported"},
      {"Type R = record A: Double\n end;", "records.112 line 2: unknown type Double"},
      {"Type R = record I: Integer; end;", "records.112 line 1: unknown type Integer"},
      {"Type R = Packed Packed Record end;", "records.112 line 1: unknown type Packed"},
      {"Type R = System.;", "records.112 line 1: unknown type System"},
      {"Type R = System.Dword;", "records.112 line 1: unknown type System.Dword"},
      {"Type P = ^;", "records.112 line 1: expected an identifier, found ;"},
      {"Type T = 1..;", "not an integer constant"},
      {"Type A = Array[1..Foo] of Byte;", "not an integer constant"},
      {"Type S = String['x'];", "not an integer constant"},
      {"Type S = Set of AnsiChar;", "not an integer constant"},
      {"Type A = Array[1..4 div 0] of Byte;", "Division by zero"},
      {"Type\n(* one\ntwo\nthree *)\nT = Integer;", "records.112 line 5: unknown type Integer"},
      {"Type\n{ a\n b }\n// c\nT = Word\n\nU = Byte;", "records.112 line 7: expected ;, found U"},
  };
  for (const Case& c : cases) {
    // Compares the whole message, so a change of wording or of the line number fails as well.
    EXPECT_EQ(RecordsTextFailure(c.text), c.message) << c.text;
  }
}

// A section ends at the first name that no "=" or, for constants, ":" follows. In "Const Type
// Const" each keyword therefore ends the section before it and opens the next. The last text adds
// a lower-case keyword and a carriage return, which must not become a token.
TEST(Parser, EmptyTextAndEmptySectionsDeclareNothing) {
  for (const std::string text : {"", "Const", "Type", "Const Type Const", "type\r\n"}) {
    EXPECT_TRUE(ParseRecordsText(text)->DeclaredTypes().empty()) << text;
  }
}

}  // namespace
}  // namespace corvane
