/*
 * Checks the field codecs against tables of inputs, each row giving either the exact bytes or
 * value expected or the exact refusal text. ErrorOf turns a call into its error message, with an
 * empty string standing for success, so one loop can handle both outcomes. The write tables start
 * each row from an image filled with kFill and compare the whole image afterwards, which reveals
 * stray writes as well as wrong ones. Many rows come in pairs on either side of a limit, and rows
 * with two faults fix which one is reported first.
 */
#include "native/native_codecs.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "platform/tool_error.h"
#include "support/errors.h"

namespace corvane {
namespace {

// Adding a width or capacity to this offset would overflow 32 bits, so these rows fail if the sums
// are ever taken in the narrower type.
constexpr std::int32_t kMaxOffset = std::numeric_limits<std::int32_t>::max();
constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();
// Neither zero nor printable, so an untouched byte cannot be mistaken for filler or for a stored
// character.
constexpr std::uint8_t kFill = 0xAA;

using testing::ErrorOf;

// An image of `size` bytes of kFill with `head` over its first bytes.
Bytes Image(std::size_t size, std::initializer_list<std::uint8_t> head = {}) {
  // head must not be longer than size, because the copy does not check.
  Bytes image(size, kFill);
  std::copy(head.begin(), head.end(), image.begin());
  return image;
}

TEST(ParseNativeUnsigned, AcceptedTexts) {
  struct Case {
    std::string text;
    std::uint64_t value;
  };
  // The largest value appears in all four radixes; in octal it is a 1 and 21 sevens, 1 + 63 bits.
  // The hexadecimal row with 16 leading zeros shows that overflow depends on the value and not on
  // the number of digits.
  const Case cases[] = {
      {"0", 0},
      {"255", 255},
      {"007", 7},
      {"$FF", 255},
      {"$ff", 255},
      {"xFF", 255},
      {"XfF", 255},
      {"0x100", 256},
      {"0X100", 256},
      {"%101", 5},
      {"&17", 15},
      {"+7", 7},
      {" 7", 7},
      {"\t \t7", 7},
      {" +$10", 16},
      {"18446744073709551615", kMaxU64},
      {"$FFFFFFFFFFFFFFFF", kMaxU64},
      {"0x0000000000000000FFFFFFFFFFFFFFFF", kMaxU64},
      {"&1777777777777777777777", kMaxU64},
      {"%" + std::string(64, '1'), kMaxU64},
      {std::string(254, ' ') + "9", 9},  // 255 characters
  };
  for (const Case& c : cases) {
    const auto value = ParseNativeUnsigned(c.text);
    // Ends the test at an empty result, since reading its value on the next line would be
    // undefined.
    ASSERT_TRUE(value.has_value()) << "\"" << c.text << "\"";
    EXPECT_EQ(*value, c.value) << "\"" << c.text << "\"";
  }
}

TEST(ParseNativeUnsigned, RefusedTexts) {
  // Several rows lie just past a limit: 2^64 is written in each radix, and 256 zeros are refused
  // for their length alone. "0b1" fails because b counts as 11 in a decimal number. The last row
  // gives its length explicitly, as the NUL would otherwise end the string and leave a valid "7".
  const std::string cases[] = {
      "",
      " ",
      "+",
      "$",
      "x",
      "0x",
      "&",
      "%",
      "-0",
      "-1",
      "7 ",
      "7\t",
      " 7 ",
      "+ 7",
      "++7",
      "+-7",
      "$+7",
      "7a",
      "1e3",
      "0b1",
      "$G",
      "&8",
      "%2",
      "0x0x1",
      "18446744073709551616",
      "99999999999999999999",
      "$10000000000000000",
      "&2000000000000000000000",
      "%1" + std::string(64, '0'),
      std::string(255, ' ') + "9",  // 256 characters
      std::string(256, '0'),
      std::string("7\0", 2),
  };
  for (const std::string& text : cases) {
    EXPECT_FALSE(ParseNativeUnsigned(text).has_value()) << "\"" << text << "\"";
  }
}

TEST(WriteNativeNumber, StoresLittleEndianOrRefusesWithoutChanging) {
  // A row fills in either expected or error. The loop takes an empty error to mean that the number
  // is stored.
  struct Case {
    std::size_t size;
    std::int32_t offset;
    std::int32_t width;
    std::uint64_t largest;
    std::string text;
    bool boolean;
    Bytes expected;     // the whole image afterwards, when stored
    std::string error;  // the refusal, when refused
  };
  const std::string kRange = "Numeric field is outside its native storage range.";
  const std::string kInvalid = "Invalid unsigned numeric field.";
  const std::string kBoolean = "Boolean fields require true or false.";
  // The row with a largest of 1000 shows that the limit is the caller's and not the width's: 1001
  // would fit four bytes and is still refused. Offset -1 combined with a bad text expects the
  // text's message, which fixes the order of the tests.
  const Case cases[] = {
      {3, 1, 1, 255, "255", false, {kFill, 0xFF, kFill}, ""},
      {3, 1, 1, 255, "256", false, {}, kRange},
      {3, 0, 2, 65535, "$1234", false, {0x34, 0x12, kFill}, ""},
      {3, 0, 2, 65535, "65536", false, {}, kRange},
      {4, 0, 4, 4294967295u, "4294967295", false, {0xFF, 0xFF, 0xFF, 0xFF}, ""},
      {4, 0, 4, 4294967295u, "4294967296", false, {}, kRange},
      {4, 0, 4, 1000, "1001", false, {}, kRange},
      // Four bytes ending exactly at the image's end, and one byte further.
      {8, 4, 4, 4294967295u, "0x01020304", false,
       Image(8, {kFill, kFill, kFill, kFill, 4, 3, 2, 1}), ""},
      {8, 5, 4, 4294967295u, "1", false, {}, kRange},
      {8, -1, 4, 4294967295u, "1", false, {}, kRange},
      {8, kMaxOffset, 8, kMaxU64, "1", false, {}, kRange},
      {0, 0, 1, 255, "0", false, {}, kRange},
      {8, 0, 8, kMaxU64, "18446744073709551615", false, Bytes(8, 0xFF), ""},
      {8, 0, 8, kMaxU64, "%101", false, {5, 0, 0, 0, 0, 0, 0, 0}, ""},
      {2, 0, 1, 255, "&17", false, {15, kFill}, ""},
      // The text is judged before its place.
      {2, -1, 1, 255, "-0", false, {}, kInvalid},
      {2, 0, 1, 255, "1 ", false, {}, kInvalid},
      {2, 0, 1, 255, "", false, {}, kInvalid},
      {2, 0, 1, 1, "TRUE", true, {1, kFill}, ""},
      {2, 0, 1, 1, "true", true, {1, kFill}, ""},
      {2, 0, 1, 1, "False", true, {0, kFill}, ""},
      {2, 0, 2, 65535, "true", true, {1, 0}, ""},
      {2, 0, 1, 1, "1", true, {}, kBoolean},
      {2, 0, 1, 1, "0", true, {}, kBoolean},
      {2, 0, 1, 1, "yes", true, {}, kBoolean},
      {2, 0, 1, 1, "", true, {}, kBoolean},
      {2, 0, 1, 1, " true", true, {}, kBoolean},
      {2, -1, 1, 1, "maybe", true, {}, kBoolean},
      // Booleans are tested against the largest value and the place too.
      {2, 0, 1, 0, "true", true, {}, kRange},
      {2, 2, 1, 1, "false", true, {}, kRange},
  };
  for (const Case& c : cases) {
    // Every row gets a new image, so no row sees bytes written by an earlier one.
    Bytes image = Image(c.size);
    const std::string error =
        ErrorOf([&] { WriteNativeNumber(image, c.offset, c.width, c.largest, c.text, c.boolean); });
    EXPECT_EQ(error, c.error) << "\"" << c.text << "\" at " << c.offset;
    // After a refusal the image must equal a newly filled one, which proves that nothing was
    // written before the error.
    EXPECT_EQ(image, c.error.empty() ? c.expected : Image(c.size))
        << "\"" << c.text << "\" at " << c.offset;
  }
}

TEST(WriteNativeString, StoresLengthCharactersAndZeroFillerOrRefusesWithoutChanging) {
  struct Case {
    std::size_t size;
    std::int32_t offset;
    std::int32_t capacity;
    std::string value;
    Bytes expected;
    std::string error;
  };
  const std::string kOutside = "String field lies outside the qualified native record.";
  const std::string kCapacity = "Value exceeds the native Pascal string capacity.";
  const std::string kPrintable = "Current writes accept printable ASCII only.";
  // With offset and capacity both at the 32-bit maximum, a wrapped sum would be -2 and seem to lie
  // inside the image. A capacity of 0 still needs one byte for the length, so it fits in 4 bytes
  // but not in an empty image. Capacity -1 passes the test of place and is refused by the length
  // test, hence kCapacity.
  const Case cases[] = {
      // Exactly N characters fill the field; the byte after it is not touched.
      {7, 0, 5, "abcde", {5, 'a', 'b', 'c', 'd', 'e', kFill}, ""},
      {7, 0, 5, "abcdef", {}, kCapacity},
      {7, 0, 5, "ab", {2, 'a', 'b', 0, 0, 0, kFill}, ""},
      {7, 0, 5, "", {0, 0, 0, 0, 0, 0, kFill}, ""},
      {4, 0, 0, "", {0, kFill, kFill, kFill}, ""},
      {4, 0, 0, "a", {}, kCapacity},
      {4, 0, 2, " ~", {2, ' ', '~', kFill}, ""},
      // The field's last byte may be the image's last byte, not one further.
      {6, 1, 4, "xy", {kFill, 2, 'x', 'y', 0, 0}, ""},
      {6, 2, 4, "xy", {}, kOutside},
      {6, -1, 4, "xy", {}, kOutside},
      {6, kMaxOffset, kMaxOffset, "", {}, kOutside},
      {6, 0, kMaxOffset, "", {}, kOutside},
      {0, 0, 0, "", {}, kOutside},
      // Place first, then length, then characters.
      {6, 2, 4, "far too long", {}, kOutside},
      {6, 0, 2, "a\tb", {}, kCapacity},
      {6, 0, 4, "a\tb", {}, kPrintable},
      {6, 0, 4, "a\x7F", {}, kPrintable},
      {6, 0, 4, "a\x1F", {}, kPrintable},
      {6, 0, 4, "\xE9", {}, kPrintable},
      {6, 0, 4, std::string("a\0", 2), {}, kPrintable},
      {6, 0, -1, "", {}, kCapacity},
  };
  for (const Case& c : cases) {
    Bytes image = Image(c.size);
    const std::string error =
        ErrorOf([&] { WriteNativeString(image, c.offset, c.capacity, c.value); });
    EXPECT_EQ(error, c.error) << "\"" << c.value << "\" at " << c.offset << " cap " << c.capacity;
    // Comparing the whole image covers the zero filler and also the bytes on either side of the
    // field.
    EXPECT_EQ(image, c.error.empty() ? c.expected : Image(c.size))
        << "\"" << c.value << "\" at " << c.offset << " cap " << c.capacity;
  }
}

TEST(WriteNativeString, NeverStoresMoreThanTheLengthByteCanCount) {
  // A layout declaring a capacity above 255 still stores at most 255
  // characters: a longer value's length byte would wrap.
  Bytes image = Image(400);
  // The field takes 301 of the 400 bytes, so it lies well inside the image and only the length
  // byte's limit is in play.
  WriteNativeString(image, 0, 300, std::string(255, 'q'));
  EXPECT_EQ(image[0], 255);
  EXPECT_EQ(ReadNativeString(image, 0, 300), std::string(255, 'q'));

  // A new image is needed because the first write left its characters, and the check below expects
  // plain fill.
  image = Image(400);
  EXPECT_EQ(ErrorOf([&] { WriteNativeString(image, 0, 300, std::string(256, 'q')); }),
            "Value exceeds the native Pascal string capacity.");
  EXPECT_EQ(image, Image(400));
}

TEST(ReadNativeString, ReturnsTheStoredBytesOrRefuses) {
  struct Case {
    Bytes image;
    std::int32_t offset;
    std::int32_t capacity;
    std::string text;
    std::string error;
  };
  const std::string kOutside = "String lies outside the qualified record.";
  const std::string kLength = "Invalid native string length.";
  // Reading is more lenient than writing: it returns control bytes and bytes above 126 unchanged.
  // It is strict about the length byte, where 5 in a field of capacity 4 is refused even though
  // the image does hold five characters.
  const Case cases[] = {
      {{3, 'a', 'b', 'c', 'z'}, 0, 4, "abc", ""},
      {{0, 'a', 'b'}, 0, 2, "", ""},
      // Non-printable bytes come back as they are; the filler is ignored.
      {{3, 0x00, 0x0D, 0xE9, 'x'}, 0, 4, std::string("\0\x0D\xE9", 3), ""},
      // A length equal to the capacity is read whole, one more is refused.
      {{4, 'a', 'b', 'c', 'd'}, 0, 4, "abcd", ""},
      {{5, 'a', 'b', 'c', 'd', 'e'}, 0, 4, "", kLength},
      {{255, 'a', 'b'}, 0, 2, "", kLength},
      // The field's last byte may be the image's last byte, not one further.
      {{kFill, 2, 'x', 'y'}, 1, 2, "xy", ""},
      {{kFill, 2, 'x', 'y'}, 1, 3, "", kOutside},
      {{kFill, 2, 'x', 'y'}, 2, 2, "", kOutside},
      {{0, 'x'}, -1, 1, "", kOutside},
      {{0, 'x'}, kMaxOffset, 1, "", kOutside},
      {{0, 'x'}, 0, kMaxOffset, "", kOutside},
      {{}, 0, 0, "", kOutside},
      {{0, 'x'}, 0, -1, "", kLength},
  };
  for (const Case& c : cases) {
    // Stays empty when the call throws, which is what the refusal rows expect as their text.
    std::string text;
    const std::string error =
        ErrorOf([&] { text = ReadNativeString(c.image, c.offset, c.capacity); });
    EXPECT_EQ(error, c.error) << "at " << c.offset << " cap " << c.capacity;
    EXPECT_EQ(text, c.text) << "at " << c.offset << " cap " << c.capacity;
  }
}

TEST(ReadNativeLongWord, ReadsLittleEndianInsideTheImage) {
  // Five bytes leave room for exactly two positions: offset 1 ends at the last byte, and offset 2
  // is refused below. The differing bytes make a wrong order visible.
  const Bytes image = {0x11, 0x78, 0x56, 0x34, 0x12};
  EXPECT_EQ(ReadNativeLongWord(image, 1), 0x12345678u);
  EXPECT_EQ(ReadNativeLongWord(image, 0), 0x34567811u);
  EXPECT_EQ(ReadNativeLongWord(Bytes(4, 0xFF), 0), 0xFFFFFFFFu);

  const std::string kOutside = "Integer lies outside the record.";
  struct Refused {
    std::size_t size;
    std::int32_t offset;
  };
  // The smallest offset checks the negative side at its extreme, as kMaxOffset does for the sum.
  for (const Refused& r :
       {Refused{5, 2}, Refused{5, -1}, Refused{3, 0}, Refused{0, 0}, Refused{5, kMaxOffset},
        Refused{5, std::numeric_limits<std::int32_t>::min()}}) {
    EXPECT_EQ(ErrorOf([&] { ReadNativeLongWord(Bytes(r.size, 0), r.offset); }), kOutside)
        << r.size << " at " << r.offset;
  }
}

// Uses two neighbouring fields of one image: the string takes bytes 2 to 22 and the number bytes
// 24 to 27, so reading both back also shows that the second write left the first alone.
TEST(NativeCodecs, AWrittenStringAndNumberReadBack) {
  Bytes image(32, 0);
  WriteNativeString(image, 2, 20, "C:\\bbs\\data");
  WriteNativeNumber(image, 24, 4, 4294967295u, "$DEADBEEF", false);
  EXPECT_EQ(ReadNativeString(image, 2, 20), "C:\\bbs\\data");
  EXPECT_EQ(ReadNativeLongWord(image, 24), 0xDEADBEEFu);
  // A shorter value leaves no character of the longer one behind.
  WriteNativeString(image, 2, 20, "D:");
  EXPECT_EQ(ReadNativeString(image, 2, 20), "D:");
  // "D:" occupies bytes 2 to 4, its length and two characters. The remaining 18 bytes of the
  // field, 5 to 22, held the longer path before and must now be zero, which ReadNativeString alone
  // would not show because it stops at the length.
  EXPECT_EQ(Bytes(image.begin() + 5, image.begin() + 23), Bytes(18, 0));
}

}  // namespace
}  // namespace corvane
