/*
 * Checks that leaf values convert between stored bytes and value text in both directions, and that
 * bad input is refused with its exact message. Most tests build an image with the field's bytes
 * set between filler bytes, call the function on it, then compare text, bytes or error. Tables of
 * cases pin single results; the round-trip tests print a field, parse the text into a second image
 * and compare whole images, filler included. The last three tests sweep over lengths and edge
 * characters, to reach both the word-at-a-time shortcuts and the byte-by-byte code. The tests
 * share only constant leaves, so they may run in any order.
 */
#include "layout/leaf_value.h"

#include <gtest/gtest.h>

#include <charconv>
#include <functional>
#include <string>

#include "platform/tool_error.h"
#include "support/errors.h"

namespace corvane {
namespace {

// Leaves sit at offset 1 of a record that starts at byte 3 of the image, so
// that both parts of the address are exercised.
constexpr std::int64_t kBase = 3;
constexpr std::int32_t kOffset = 1;

// The path is "F", so refusals that name the field start with "F". Capacity matters only to
// strings and the two bounds only to sets; other leaves leave them at 0.
TLeaf Leaf(std::int32_t kind, std::int32_t size, std::int32_t capacity = 0, std::int32_t low = 0,
           std::int32_t high = 0) {
  TLeaf leaf;
  leaf.Path = "F";
  leaf.Offset = kOffset;
  leaf.Size = size;
  leaf.Kind = kind;
  leaf.Capacity = capacity;
  leaf.SetLow = low;
  leaf.SetHigh = high;
  return leaf;
}

// The size is always the stored size: a string has one byte more than its capacity, for the length
// in front, so kString5 takes 6. kSet250 has 32 bytes, thus 256 bits, but a range of 1..250, which
// leaves bits 0 and 251 to 255 outside it for the tests of stray bits.
const TLeaf kByte = Leaf(lkUnsigned, 1);
const TLeaf kWord = Leaf(lkUnsigned, 2);
const TLeaf kLongWord = Leaf(lkUnsigned, 4);
const TLeaf kQWord = Leaf(lkUnsigned, 8);
const TLeaf kShortInt = Leaf(lkSigned, 1);
const TLeaf kSmallInt = Leaf(lkSigned, 2);
const TLeaf kLongInt = Leaf(lkSigned, 4);
const TLeaf kInt64 = Leaf(lkSigned, 8);
const TLeaf kBoolean = Leaf(lkBoolean, 1);
const TLeaf kChar = Leaf(lkChar, 1);
const TLeaf kString5 = Leaf(lkString, 6, 5);
const TLeaf kString20 = Leaf(lkString, 21, 20);
const TLeaf kSet31 = Leaf(lkSet, 4, 0, 0, 31);
const TLeaf kSet250 = Leaf(lkSet, 32, 0, 1, 250);
const TLeaf kSetChar = Leaf(lkSet, 32, 0, 0, 255);

// An image with `field` as the leaf's bytes, filler of 0xAA around it.
Bytes ImageWith(const TLeaf& leaf, const Bytes& field) {
  // Two filler bytes follow the field. For kWord that makes 3 + 1 + 2 + 2 = 8 bytes, with the
  // field at 4 and 5. An empty `field` leaves the leaf itself at 0xAA; one longer than the leaf
  // would overwrite the filler behind it, so callers pass at most leaf.Size bytes.
  Bytes image(static_cast<std::size_t>(kBase + leaf.Offset + leaf.Size + 2), 0xAA);
  std::copy(field.begin(), field.end(), image.begin() + kBase + leaf.Offset);
  return image;
}

Bytes FieldOf(const Bytes& image, const TLeaf& leaf) {
  const auto start = image.begin() + kBase + leaf.Offset;
  return Bytes(start, start + leaf.Size);
}

Bytes Repeat(std::uint8_t byte, std::size_t count) { return Bytes(count, byte); }

using testing::ErrorOf;

TEST(FormatLeafValue, PrintsEachKind) {
  struct Case {
    TLeaf leaf;
    Bytes field;
    std::string text;
  };
  // Numbers are little-endian: 0x34, 0x12 is 0x1234, which is 4660. For signed leaves the top bit
  // of the field is extended, so 0x00, 0x80 in two bytes gives -32768. A set member v is bit v % 8
  // of byte v / 8, so 0x0A in the first byte is 1 and 3. In the string with two backslashes before
  // an x only the second is escaped, as only that one would read back as the start of an escape.
  const Case cases[] = {
      {kByte, {0xFF}, "255"},
      {kWord, {0x34, 0x12}, "4660"},
      {kLongWord, Repeat(0xFF, 4), "4294967295"},
      {kQWord, Repeat(0xFF, 8), "18446744073709551615"},
      {kShortInt, {0xFF}, "-1"},
      {kShortInt, {0x80}, "-128"},
      {kShortInt, {0x7F}, "127"},
      {kSmallInt, {0x00, 0x80}, "-32768"},
      {kLongInt, Repeat(0xFF, 4), "-1"},
      {kLongInt, {0xFF, 0xFF, 0xFF, 0x7F}, "2147483647"},
      {kInt64, {0, 0, 0, 0, 0, 0, 0, 0x80}, "-9223372036854775808"},
      {kBoolean, {0}, "false"},
      {kBoolean, {1}, "true"},
      {kBoolean, {2}, "2"},
      {kBoolean, {255}, "255"},
      {kChar, {'A'}, "A"},
      {kChar, {0x0D}, "\\x0D"},
      {kChar, {0xE9}, "\\xE9"},
      {kChar, {0x7F}, "\\x7F"},
      {kChar, {'\\'}, "\\"},
      {kString5, {3, 'A', 0x0D, 0x0A, 0, 0}, "A\\x0D\\x0A"},
      {kString5, {0, 'z', 'z', 'z', 'z', 'z'}, ""},
      {kString5, {5, 'a', 'b', 'c', 'd', 'e'}, "abcde"},
      {kString5, {2, '\\', 'x', 0, 0, 0}, "\\x5Cx"},
      {kString5, {3, '\\', '\\', 'x', 0, 0}, "\\\\x5Cx"},
      {kString5, {2, 'a', '\\', 0, 0, 0}, "a\\"},
      {kString5, {2, '\\', 'a', 0, 0, 0}, "\\a"},
      {kString5, {2, '\\', 'X', 0, 0, 0}, "\\X"},
      {kString5, {1, '\\', 'x', 0, 0, 0}, "\\"},  // bytes behind the length are not consulted
      {kSet31, {0x0A, 0, 0, 0}, "1,3"},
      {kSet31, {0, 0, 0, 0x80}, "31"},
      {kSet31, {0, 0, 0, 0}, ""},
      // Bits 0 and 251 lie outside 1..250 and are not printed.
      {kSet250,
       {0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x08},
       ""},
  };
  for (const Case& c : cases) {
    const Bytes image = ImageWith(c.leaf, c.field);
    EXPECT_EQ(FormatLeafValue(image, kBase, c.leaf), c.text) << c.text;
    // A writer of many values appends the same text behind what it holds.
    std::string line = "F=";
    AppendLeafValue(line, image, kBase, c.leaf);
    EXPECT_EQ(line, "F=" + c.text);
  }
}

TEST(FormatLeafValue, SetsPrintOnlyMembersOfTheirRange) {
  // All 256 bits are set, yet bit 0 and bits 251 to 255 must not show up in the text, as the range
  // decides what is printed.
  std::string all;
  for (int v = 1; v <= 250; ++v) all += (v > 1 ? "," : "") + std::to_string(v);
  EXPECT_EQ(FormatLeafValue(ImageWith(kSet250, Repeat(0xFF, 32)), kBase, kSet250), all);

  // Here the range fills the 32 bytes exactly, so the last bit of the last byte, 255, has to be
  // printed too.
  std::string every;
  for (int v = 0; v <= 255; ++v) every += (v > 0 ? "," : "") + std::to_string(v);
  EXPECT_EQ(FormatLeafValue(ImageWith(kSetChar, Repeat(0xFF, 32)), kBase, kSetChar), every);
}

TEST(FormatLeafValue, RefusesWhatCannotBePrinted) {
  // A length of 6 is one more than the capacity; printing it would read a byte behind the field.
  EXPECT_EQ(ErrorOf([] {
              FormatLeafValue(ImageWith(kString5, {6, 'a', 'b', 'c', 'd', 'e'}), kBase, kString5);
            }),
            "Invalid Pascal short-string length in F.");
  // The field would start at 3 + 1 = 4, just behind the four bytes of the image.
  EXPECT_EQ(ErrorOf([] { FormatLeafValue(Bytes(4, 0), kBase, kWord); }),
            "Field lies outside the record.");
  // Twenty bytes hold the leaf at 1 to 8, so its kind alone causes the refusal. Bounds are looked
  // at first, and a pointer outside the image would get the other message.
  EXPECT_EQ(ErrorOf([] { FormatLeafValue(Bytes(20, 0), 0, Leaf(lkPointer, 8)); }),
            "Pointer fields are not stored in DAT files.");
  // An appended value that is refused leaves the text as it was.
  std::string line = "F=";
  EXPECT_EQ(
      ErrorOf([&] {
        AppendLeafValue(line, ImageWith(kString5, {6, 'a', 'b', 'c', 'd', 'e'}), kBase, kString5);
      }),
      "Invalid Pascal short-string length in F.");
  EXPECT_EQ(line, "F=");
}

TEST(ParseLeafValue, StoresEachKindOrRefusesWithItsMessage) {
  struct Case {
    TLeaf leaf;
    std::string text;
    Bytes field;          // the stored bytes after success
    std::string message;  // or the refusal
  };
  const std::string kRange = "F is outside its native range.";
  const std::string kUnsigned = "F needs an unsigned number.";
  const std::string kSigned = "F needs a number.";
  const std::string kBool = "F needs true or false.";
  const std::string kOneChar = "F needs exactly one character.";
  // This text names no field, because it is thrown while the characters are decoded, where the
  // leaf is not known. It also comes before any check of length: a lone byte 0xE9 for a char leaf
  // is refused with it.
  const std::string kPrintable = "Values are printable ASCII; write other bytes as \\xNN.";
  const std::string kMembers31 = "F holds members 0..31 only.";
  // Range limits follow from the size: one unsigned byte accepts values below 1 << 8 = 256, one
  // signed byte -128 to 127. So "$FF" is 255 and too large for kShortInt, while sixteen F digits
  // fill kInt64 with ones. Leading blanks are accepted before a number but trailing ones are not,
  // except in sets, whose parts are trimmed on both sides. "C:\xfer" shows why a backslash before
  // an x needs an escape: \xfe is taken as one byte, leaving four in all.
  const Case cases[] = {
      {kByte, "255", {0xFF}, ""},
      {kByte, "256", {}, kRange},
      {kByte, "-1", {}, kUnsigned},
      {kByte, "-0", {}, kUnsigned},
      {kByte, "$FF", {0xFF}, ""},
      {kByte, "0xff", {0xFF}, ""},
      {kByte, "0X1f", {0x1F}, ""},
      {kByte, "x1F", {0x1F}, ""},
      {kByte, "X1f", {0x1F}, ""},
      {kByte, "%101", {5}, ""},
      {kByte, "&17", {15}, ""},
      {kByte, "+7", {7}, ""},
      {kByte, " 7", {7}, ""},
      {kByte, "\t 7", {7}, ""},
      {kByte, "7 ", {}, kUnsigned},
      {kByte, "", {}, kUnsigned},
      {kByte, "$", {}, kUnsigned},
      {kByte, "0x", {}, kUnsigned},
      {kByte, "%102", {}, kUnsigned},
      {kByte, "&8", {}, kUnsigned},
      {kByte, "1_0", {}, kUnsigned},
      {kByte, "+-1", {}, kUnsigned},
      {kWord, "65535", {0xFF, 0xFF}, ""},
      {kWord, "65536", {}, kRange},
      {kLongWord, "4294967296", {}, kRange},
      {kQWord, "18446744073709551615", Repeat(0xFF, 8), ""},
      {kQWord, "$FFFFFFFFFFFFFFFF", Repeat(0xFF, 8), ""},
      {kQWord, "18446744073709551616", {}, kUnsigned},
      {kQWord, "$10000000000000000", {}, kUnsigned},
      {kShortInt, "-128", {0x80}, ""},
      {kShortInt, "127", {0x7F}, ""},
      {kShortInt, "128", {}, kRange},
      {kShortInt, "-129", {}, kRange},
      {kShortInt, "$FF", {}, kRange},
      {kShortInt, "-$80", {0x80}, ""},
      {kShortInt, "abc", {}, kSigned},
      {kShortInt, "", {}, kSigned},
      {kSmallInt, "-32768", {0x00, 0x80}, ""},
      {kSmallInt, "32768", {}, kRange},
      {kLongInt, "-2147483648", {0, 0, 0, 0x80}, ""},
      {kLongInt, "2147483648", {}, kRange},
      {kLongInt, "$FFFFFFFF", {}, kRange},
      {kInt64, "$FFFFFFFFFFFFFFFF", Repeat(0xFF, 8), ""},
      {kInt64, "-9223372036854775808", {0, 0, 0, 0, 0, 0, 0, 0x80}, ""},
      {kInt64, "$8000000000000000", {0, 0, 0, 0, 0, 0, 0, 0x80}, ""},
      {kInt64, "9223372036854775808", {}, kSigned},
      {kInt64, "-9223372036854775809", {}, kSigned},
      {kBoolean, "true", {1}, ""},
      {kBoolean, "TRUE", {1}, ""},
      {kBoolean, "1", {1}, ""},
      {kBoolean, "False", {0}, ""},
      {kBoolean, "0", {0}, ""},
      {kBoolean, "yes", {}, kBool},
      {kBoolean, "2", {}, kBool},
      {kBoolean, " 1", {}, kBool},
      {kBoolean, "", {}, kBool},
      {kChar, "A", {'A'}, ""},
      {kChar, "\\x0D", {0x0D}, ""},
      {kChar, "\\x0d", {0x0D}, ""},
      {kChar, "\\x5C", {'\\'}, ""},
      {kChar, "\\", {'\\'}, ""},
      {kChar, "AB", {}, kOneChar},
      {kChar, "", {}, kOneChar},
      {kChar, "\xE9", {}, kPrintable},
      {kString5, "A\\x0D\\x0A", {3, 'A', 0x0D, 0x0A, 0, 0}, ""},
      {kString5, "abcde", {5, 'a', 'b', 'c', 'd', 'e'}, ""},
      {kString5, "", {0, 0, 0, 0, 0, 0}, ""},
      {kString5, "\\X41", {4, '\\', 'X', '4', '1', 0}, ""},
      {kString5, "\\x4", {3, '\\', 'x', '4', 0, 0}, ""},
      {kString5, "\\xG1", {4, '\\', 'x', 'G', '1', 0}, ""},
      {kString5, "abcdef", {}, "F exceeds its native Pascal string capacity."},
      {kString5, "a\tb", {}, kPrintable},
      {kString5, "a\x7F", {}, kPrintable},
      {kString20,
       "C:\\x5Cxfer",
       {7, 'C', ':', '\\', 'x', 'f', 'e', 'r', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       ""},
      {kString20,
       "C:\\xfer",
       {4, 'C', ':', 0xFE, 'r', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       ""},
      {kSet31, "1,3", {0x0A, 0, 0, 0}, ""},
      {kSet31, "3 , 1", {0x0A, 0, 0, 0}, ""},
      {kSet31, "\t31,0 ", {0x01, 0, 0, 0x80}, ""},
      {kSet31, "$1F,0x2", {0x04, 0, 0, 0x80}, ""},
      {kSet31, "", {0, 0, 0, 0}, ""},
      {kSet31, " \t ", {0, 0, 0, 0}, ""},
      {kSet31, "32", {}, kMembers31},
      {kSet31, "-1", {}, kMembers31},
      {kSet31, "1,,2", {}, kMembers31},
      {kSet31, "1,", {}, kMembers31},
      {kSet31, "a", {}, kMembers31},
      {kSet31, "99999999999999999999", {}, kMembers31},
      {kSet250, "0", {}, "F holds members 1..250 only."},
      {kSet250, "251", {}, "F holds members 1..250 only."},
  };
  for (const Case& c : cases) {
    // The field starts as 0x55 rather than zero, so the zeros expected behind a short string or in
    // an empty set must have been written by the parse.
    Bytes image = ImageWith(c.leaf, Repeat(0x55, static_cast<std::size_t>(c.leaf.Size)));
    const Bytes before = image;
    const std::string failure = ErrorOf([&] { ParseLeafValue(image, kBase, c.leaf, c.text); });
    if (c.message.empty()) {
      EXPECT_EQ(failure, "") << c.text;
      EXPECT_EQ(FieldOf(image, c.leaf), c.field) << c.text;
      // Nothing outside the field changes.
      Bytes outside = image;
      // Puts the old field bytes back into the copy; a difference that remains was written outside
      // the leaf.
      std::copy_n(before.begin() + kBase + c.leaf.Offset, c.leaf.Size,
                  outside.begin() + kBase + c.leaf.Offset);
      EXPECT_EQ(outside, before) << c.text;
    } else {
      EXPECT_EQ(failure, c.message) << c.text;
      // Sets are left out because their bytes are cleared before the first member is read, so a
      // refusal leaves them changed.
      if (c.leaf.Kind != lkSet) {
        EXPECT_EQ(image, before) << "refused " << c.text;
      }
    }
  }
}

TEST(ParseLeafValue, SetMembersBeforeARefusedOneStayWritten) {
  // All bits start set. The field is cleared, member 2 sets bit 2 (0x04), then 40 is refused as
  // above 31. The 0x04 that remains shows both the clearing and the member already written.
  Bytes image = ImageWith(kSet31, Repeat(0xFF, 4));
  EXPECT_EQ(ErrorOf([&] { ParseLeafValue(image, kBase, kSet31, "2,40"); }),
            "F holds members 0..31 only.");
  EXPECT_EQ(FieldOf(image, kSet31), (Bytes{0x04, 0, 0, 0}));
}

TEST(ParseLeafValue, SetMemberBitsCountFromTheStartWhateverTheLowBound) {
  Bytes image = ImageWith(kSet250, Repeat(0, 32));
  // The low bound of 1 is not subtracted: 8 is bit 0 of byte 1, and 250 = 31 * 8 + 2 is bit 2 of
  // byte 31, hence 0x04.
  ParseLeafValue(image, kBase, kSet250, "1,8,250");
  Bytes expected(32, 0);
  expected[0] = 0x02;
  expected[1] = 0x01;
  expected[31] = 0x04;
  EXPECT_EQ(FieldOf(image, kSet250), expected);
}

TEST(ParseLeafValue, RefusesFieldsOutsideTheImageBeforeLookingAtTheText) {
  Bytes image(4, 0);
  // "junk" is no number either, so the message tells which check came first.
  EXPECT_EQ(ErrorOf([&] { ParseLeafValue(image, 3, kWord, "junk"); }),
            "Field lies outside the record.");
  // With the leaf's offset of 1 the field would start at byte 0, inside the image; only the test
  // of the base itself refuses this.
  EXPECT_EQ(ErrorOf([&] { ParseLeafValue(image, -1, kByte, "1"); }),
            "Field lies outside the record.");
  Bytes pointers(16, 0);
  EXPECT_EQ(ErrorOf([&] { ParseLeafValue(pointers, 0, Leaf(lkPointer, 8), "1"); }),
            "Pointer fields are not stored in DAT files.");
  EXPECT_EQ(image, Bytes(4, 0));
}

TEST(UnescapeValue, DecodesOnlyCompleteLowerCaseEscapes) {
  // An escape needs a lower-case x and two hexadecimal digits; anything less stands for its own
  // characters. With two backslashes before x41, the first is followed by no x and is kept, and
  // the second starts the escape, giving a backslash and an A.
  const std::pair<std::string, Bytes> cases[] = {
      {"", {}},
      {"\\x41\\x4a\\x4A", {'A', 'J', 'J'}},
      {"\\X41", {'\\', 'X', '4', '1'}},
      {"\\x4", {'\\', 'x', '4'}},
      {"\\x", {'\\', 'x'}},
      {"\\", {'\\'}},
      {"\\x00\\xff", {0x00, 0xFF}},
      {"\\\\x41", {'\\', 'A'}},
      {"~ !", {'~', ' ', '!'}},
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(UnescapeValue(text), bytes) << text;
  // The NUL is built with an explicit length, since a string made from the literal alone would end
  // before it and be empty, which is a valid text.
  for (const std::string& bad :
       std::vector<std::string>{"\n", "a\r", std::string("\0", 1), "\x80", "\xFF"}) {
    EXPECT_EQ(ErrorOf([&] { UnescapeValue(bad); }),
              "Values are printable ASCII; write other bytes as \\xNN.");
  }
}

// Every stored value prints as a text that reads back to the same bytes.
TEST(ValueText, EveryStoredCharAndStringReadsBackUnchanged) {
  for (int b = 0; b < 256; ++b) {
    const Bytes image = ImageWith(kChar, {static_cast<std::uint8_t>(b)});
    Bytes copy = ImageWith(kChar, {0});
    ParseLeafValue(copy, kBase, kChar, FormatLeafValue(image, kBase, kChar));
    EXPECT_EQ(copy, image) << b;
  }
  // 255 characters are the most that a one-byte length can state, so this is the largest short
  // string.
  const TLeaf string = Leaf(lkString, 256, 255);
  std::vector<Bytes> contents = {
      {'\\', 'x', '4', '1'}, {'\\', '\\', 'x'}, {'\\', 'x'}, {'\\'}, {'x', '\\'}, {}};
  for (int start = 0; start < 256; start += 64) {
    Bytes chunk;
    for (int b = start; b < start + 64; ++b) {
      chunk.push_back(static_cast<std::uint8_t>(b));
      chunk.push_back('\\');
      chunk.push_back('x');
    }
    contents.push_back(Bytes(chunk.begin(), chunk.begin() + 255));
  }
  for (const Bytes& content : contents) {
    // The bytes behind the content have to be zero: parsing a string clears the rest of the field,
    // and the whole images are compared.
    Bytes field(256, 0);
    field[0] = static_cast<std::uint8_t>(content.size());
    std::copy(content.begin(), content.end(), field.begin() + 1);
    const Bytes image = ImageWith(string, field);
    Bytes copy = ImageWith(string, Bytes(256, 0));
    ParseLeafValue(copy, kBase, string, FormatLeafValue(image, kBase, string));
    EXPECT_EQ(copy, image) << FormatLeafValue(image, kBase, string);
  }
}

TEST(ValueText, IntegersAndSetsReadBackUnchanged) {
  const TLeaf integers[] = {kByte,     kWord,     kLongWord, kQWord,
                            kShortInt, kSmallInt, kLongInt,  kInt64};
  // Each leaf takes only the first leaf.Size bytes of a pattern. The 0x80 in front is therefore
  // the lowest value of a one-byte signed leaf but plain 128 in a wider one, and the 0x80 at the
  // end counts only for the eight-byte leaves, being the lowest value of kInt64.
  const Bytes patterns[] = {Repeat(0x00, 8),
                            Repeat(0xFF, 8),
                            {0x80, 0, 0, 0, 0, 0, 0, 0},
                            {0, 0, 0, 0, 0, 0, 0, 0x80},
                            {0x7F, 0xFF, 0x01, 0x80, 0x12, 0x34, 0x56, 0x78}};
  for (const TLeaf& leaf : integers) {
    for (const Bytes& pattern : patterns) {
      const Bytes field(pattern.begin(), pattern.begin() + leaf.Size);
      const Bytes image = ImageWith(leaf, field);
      // No pattern starts with 0x33, so a parse that wrote nothing would be noticed.
      Bytes copy = ImageWith(leaf, Bytes(static_cast<std::size_t>(leaf.Size), 0x33));
      ParseLeafValue(copy, kBase, leaf, FormatLeafValue(image, kBase, leaf));
      EXPECT_EQ(copy, image) << leaf.Kind << "/" << leaf.Size;
    }
  }
  // kSet250 is absent, as bits outside its range are not printed and could not come back. These
  // two sets have a member for each of their bits.
  for (const TLeaf& leaf : {kSet31, kSetChar}) {
    for (std::uint8_t seed : {0x00, 0xFF, 0xA5, 0x3C}) {
      Bytes field;
      for (std::int32_t i = 0; i < leaf.Size; ++i) {
        // Since 37 is odd, i * 37 differs modulo 256 for each byte of a field, which gives every
        // byte its own bits; a mix-up of bytes would show.
        field.push_back(static_cast<std::uint8_t>(seed ^ (i * 37)));
      }
      const Bytes image = ImageWith(leaf, field);
      Bytes copy = ImageWith(leaf, Bytes(static_cast<std::size_t>(leaf.Size), 0));
      ParseLeafValue(copy, kBase, leaf, FormatLeafValue(image, kBase, leaf));
      EXPECT_EQ(copy, image) << int{seed};
    }
  }
  // Other boolean bytes print as a number that the parser refuses, so only 0 and 1 can make the
  // round trip.
  for (std::uint8_t b : {0, 1}) {
    const Bytes image = ImageWith(kBoolean, {b});
    Bytes copy = ImageWith(kBoolean, {0x77});
    ParseLeafValue(copy, kBase, kBoolean, FormatLeafValue(image, kBase, kBoolean));
    EXPECT_EQ(copy, image);
  }
}

TEST(LeafValueMatches, ComparesTheParsedValueWithTheStoredField) {
  struct Case {
    TLeaf leaf;
    Bytes field;
    std::string text;
    bool matches;
  };
  // Strings are compared over the length byte and the characters it counts: "ab" looks at three
  // bytes and skips the filler, "abz" already differs in the length, and the empty text looks at
  // the length byte alone. Other kinds compare the whole field, so a boolean byte of 2 equals
  // neither true (1) nor false (0).
  const Case cases[] = {
      {kString5, {2, 'a', 'b', 'z', 'z', 'z'}, "ab", true},  // filler behind the length ignored
      {kString5, {2, 'a', 'b', 'z', 'z', 'z'}, "abz", false},
      {kString5, {2, 'a', 'b', 'z', 'z', 'z'}, "AB", false},
      {kString5, {0, 'a', 'b', 'z', 'z', 'z'}, "", true},
      {kString5, {3, 'A', 0x0D, 0x0A, 0, 0}, "A\\x0d\\x0A", true},
      {kByte, {7}, "7", true},
      {kByte, {7}, "$07", true},
      {kByte, {7}, "8", false},
      {kShortInt, {0xFF}, "-1", true},
      {kBoolean, {1}, "TRUE", true},
      {kBoolean, {2}, "true", false},
      {kBoolean, {2}, "false", false},
      {kSet31, {0x0A, 0, 0, 0}, "3,1", true},
      {kSet250, Repeat(0, 32), "", true},
      {kSet250,
       {0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       "",
       false},  // a bit outside the range still counts
      {kChar, {'q'}, "q", true},
  };
  for (const Case& c : cases) {
    const Bytes image = ImageWith(c.leaf, c.field);
    EXPECT_EQ(LeafValueMatches(image, kBase, c.leaf, c.text), c.matches) << c.text;
    EXPECT_EQ(image, ImageWith(c.leaf, c.field)) << "the stored image never changes";
  }
}

TEST(LeafValueMatches, AMalformedValueIsAnErrorNotAMismatch) {
  const Bytes image = ImageWith(kByte, {7});
  EXPECT_EQ(ErrorOf([&] { LeafValueMatches(image, kBase, kByte, "seven"); }),
            "F needs an unsigned number.");
  // The image was made for a one-byte leaf and has 7 bytes, while kString5 at 4 would need 10.
  EXPECT_EQ(ErrorOf([&] { LeafValueMatches(image, kBase, kString5, "x"); }),
            "Field lies outside the record.");
  // The bounds have to be checked before the record is copied for the comparison, as the copy
  // would otherwise start far behind the image.
  EXPECT_EQ(ErrorOf([&] { LeafValueMatches(image, 100, kByte, "7"); }),
            "Field lies outside the record.");
}

// A string value is stored as the bytes UnescapeValue reads from it, or
// refused as it refuses, whatever byte stands at whatever place: the bytes
// at the edges of the printable range and the backslash, in texts of every
// length up to the field's capacity (a plain text is taken as it stands,
// tested a word at a time).
TEST(ParseLeafValue, AStringIsStoredAsUnescapeValueReadsIt) {
  // These are the neighbours of each limit: 0x1F and blank, tilde and 0x7F, and the brackets on
  // both sides of the backslash. The sizes cover the three ways a text is tested: byte by byte
  // below 4, as two overlapping halves from 4 to 7, and by words of eight, the last overlapping,
  // from 8 on.
  const char edges[] = {'\x1f', ' ', '[', '\\', ']', '~', '\x7f', '\x80', '\xff'};
  for (std::size_t size = 1; size <= 20; ++size) {
    for (std::size_t at = 0; at < size; ++at) {
      for (const char edge : edges) {
        std::string text(size, 'a');
        text[at] = edge;
        // Turns the backslash into a complete escape where three characters follow it, keeping the
        // text's length: size 4 at place 0 becomes \x4A, a single J. Nearer the end the backslash
        // stays alone and is stored as itself.
        if (at + 3 < size && edge == '\\') text.replace(at + 1, 3, "x4A");
        SCOPED_TRACE(text);
        Bytes image = ImageWith(kString20, {});
        const std::string error = ErrorOf([&] { ParseLeafValue(image, kBase, kString20, text); });
        // UnescapeValue reads character by character without the shortcut for plain texts, which
        // makes it the measure here. No text is longer than the capacity of 20, so a refusal for
        // length cannot interfere.
        const std::string expected_error = ErrorOf([&] { UnescapeValue(text); });
        EXPECT_EQ(error, expected_error);
        if (!error.empty()) continue;
        const Bytes value = UnescapeValue(text);
        Bytes field(21, 0);
        field[0] = static_cast<std::uint8_t>(value.size());
        std::copy(value.begin(), value.end(), field.begin() + 1);
        EXPECT_EQ(FieldOf(image, kString20), field);
      }
    }
  }
}

// Decimal texts of every length: up to 19 digits no value overflows (the
// plain reading), from 20 on the bound of 64 bits decides.
TEST(ParseLeafValue, DecimalDigitsOfEveryLength) {
  for (std::size_t size = 1; size <= 21; ++size) {
    for (const char digit : {'0', '1', '9'}) {
      const std::string text(size, digit);
      SCOPED_TRACE(text);
      std::uint64_t expected = 0;
      // The library's own reading decides what fits. Twenty digits of 1 are below
      // 18446744073709551615 and fit, twenty of 9 do not, and zeros fit at any length.
      const auto read = std::from_chars(text.data(), text.data() + text.size(), expected);
      const bool fits = read.ec == std::errc();
      Bytes image = ImageWith(kQWord, {});
      const std::string error = ErrorOf([&] { ParseLeafValue(image, kBase, kQWord, text); });
      EXPECT_EQ(error, fits ? "" : "F needs an unsigned number.");
      if (fits) {
        // Compared with the number's own text, not with the input, because leading zeros are not
        // printed back: "000" gives "0".
        EXPECT_EQ(FormatLeafValue(image, kBase, kQWord), std::to_string(expected));
      }
      const std::string signed_error =
          ErrorOf([&] { ParseLeafValue(image, kBase, kInt64, "-" + text); });
      std::int64_t negative = 0;
      const std::string minus = "-" + text;
      // The signed bound is reached earlier: nineteen digits of 1 still fit behind the minus,
      // nineteen of 9 are beyond -9223372036854775808.
      const bool signed_fits =
          std::from_chars(minus.data(), minus.data() + minus.size(), negative).ec == std::errc();
      EXPECT_EQ(signed_error, signed_fits ? "" : "F needs a number.");
    }
  }
}

// A stored string prints each printable byte as itself and every other one,
// and a backslash before a lower-case x, as \xNN, whatever its place: the
// bytes at the edges of the printable range in strings of every length.
TEST(FormatLeafValue, AStringPrintsEachByteOrItsEscape) {
  const std::uint8_t edges[] = {0x00, 0x1F, ' ', '\\', 'x', '~', 0x7F, 0x80, 0xFF};
  for (std::size_t size = 1; size <= 20; ++size) {
    for (std::size_t at = 0; at < size; ++at) {
      for (const std::uint8_t edge : edges) {
        Bytes field(21, 0);
        field[0] = static_cast<std::uint8_t>(size);
        // Twenty letters from a reach only t, so neither an x nor a backslash appears except where
        // the next lines put one.
        for (std::size_t i = 0; i < size; ++i) field[1 + i] = static_cast<std::uint8_t>('a' + i);
        field[1 + at] = edge;
        // Makes the backslash one that has to be escaped. In the last place there is no room for
        // the x, and it must print as itself.
        if (edge == '\\' && at + 1 < size) field[2 + at] = 'x';
        std::string expected;
        for (std::size_t i = 0; i < size; ++i) {
          const std::uint8_t c = field[1 + i];
          // The bound on i keeps the byte behind the string's length out of the decision, as the
          // formatter does.
          const bool escaped =
              c < 32 || c > 126 || (c == '\\' && i + 1 < size && field[2 + i] == 'x');
          if (escaped) {
            // Upper-case digits, since the printed text is compared exactly, although the parser
            // reads either case.
            static const char kHex[] = "0123456789ABCDEF";
            expected += "\\x";
            expected += kHex[c >> 4];
            expected += kHex[c & 15];
          } else {
            expected += static_cast<char>(c);
          }
        }
        EXPECT_EQ(FormatLeafValue(ImageWith(kString20, field), kBase, kString20), expected)
            << size << " " << at << " " << int{edge};
      }
    }
  }
}

}  // namespace
}  // namespace corvane
