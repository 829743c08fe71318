/*
 * Reads and writes single fields of a packed record held in memory as a byte vector. The writers
 * first judge the value and its place and only then change bytes, so a ToolError leaves the image
 * untouched. Number text goes through NumberValue and ParseNativeUnsigned before it is stored
 * least significant byte first, and both string functions share one bounds test. No state is kept
 * between calls; the caller owns the image and supplies the offsets, widths and limits.
 */
#include "native/native_codecs.h"

#include <limits>

#include "platform/ascii.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

// The length byte bounds every short string, whatever capacity a layout
// declares.
constexpr std::int64_t kLongestShortString = 255;
// The limit counts the whole text, with blanks, sign and prefix.
constexpr std::size_t kLongestNumberText = 255;

// Offsets are signed 32-bit; their sums are taken in 64 bits so that no
// test can wrap.
std::int64_t Length(const Bytes& image) { return static_cast<std::int64_t>(image.size()); }

// The short string's N + 1 bytes from O must lie inside the image: its last
// byte, O + N, below the length.
bool ShortStringFits(const Bytes& image, std::int32_t offset, std::int32_t capacity) {
  // In a 6-byte image a capacity of 4 fits at offset 1 (last byte 5) but not at 2 (last byte 6). A
  // negative capacity can pass here; the callers' length tests refuse it.
  return offset >= 0 && std::int64_t{offset} + capacity < Length(image);
}

bool IsPrintableAscii(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 32 && byte <= 126;
}

// Letters up to f give values to 15 whatever the radix, so the caller must still compare the
// result with its radix.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Consumes a radix prefix at `at`, if there is one, and returns the radix.
unsigned ReadRadixPrefix(std::string_view text, std::size_t& at) {
  if (at >= text.size()) return 10;
  const char c = text[at];
  if (c == '$' || c == 'x' || c == 'X') {
    ++at;
    return 16;
  }
  // A leading zero without an x stays a decimal digit: "007" is 7, not octal.
  if (c == '0' && at + 1 < text.size() && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
    at += 2;
    return 16;
  }
  if (c == '&') {
    ++at;
    return 8;
  }
  if (c == '%') {
    ++at;
    return 2;
  }
  return 10;
}

std::uint64_t NumberValue(std::string_view text, bool boolean) {
  // Numerals are no booleans: "1" and "0" are refused here.
  if (boolean) {
    if (EqualsIgnoreAsciiCase(text, "true")) return 1;
    if (EqualsIgnoreAsciiCase(text, "false")) return 0;
    throw ToolError("Boolean fields require true or false.");
  }
  const auto value = ParseNativeUnsigned(text);
  if (!value) throw ToolError("Invalid unsigned numeric field.");
  return *value;
}

}  // namespace

std::optional<std::uint64_t> ParseNativeUnsigned(std::string_view text) {
  if (text.size() > kLongestNumberText) return std::nullopt;
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  // The sign comes before the prefix, so "+$10" is 16, while in "$+7" the plus is met as a digit
  // and refused.
  if (at < text.size() && text[at] == '+') ++at;
  const unsigned radix = ReadRadixPrefix(text, at);
  if (at == text.size()) return std::nullopt;  // no digits
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (; at < text.size(); ++at) {
    const int digit = DigitValue(text[at]);
    if (digit < 0 || static_cast<unsigned>(digit) >= radix) return std::nullopt;
    // Tests before multiplying, since the product could wrap. With 1844674407370955161 read, a
    // digit 5 gives a quotient of the same value and passes; a digit 6 gives one less and is
    // refused.
    if (value > (kMax - static_cast<unsigned>(digit)) / radix) return std::nullopt;
    value = value * radix + static_cast<unsigned>(digit);
  }
  return value;
}

void WriteNativeString(Bytes& image, std::int32_t offset, std::int32_t capacity,
                       std::string_view value) {
  if (!ShortStringFits(image, offset, capacity)) {
    throw ToolError("String field lies outside the qualified native record.");
  }
  // A declared capacity above 255 cannot raise the bound: a longer value's
  // length would not fit its byte.
  const auto size = static_cast<std::int64_t>(value.size());
  // This also refuses a negative capacity, as even an empty value has size 0, above -1.
  if (size > capacity || size > kLongestShortString) {
    throw ToolError("Value exceeds the native Pascal string capacity.");
  }
  // The whole value is tested before the first byte is stored; testing while copying could leave a
  // half-written field.
  for (char c : value) {
    if (!IsPrintableAscii(c)) throw ToolError("Current writes accept printable ASCII only.");
  }
  const auto start = static_cast<std::size_t>(offset);
  // Clears the length byte and all characters, so a shorter value leaves no remains of a longer
  // one.
  for (std::size_t i = 0; i <= static_cast<std::size_t>(capacity); ++i) image[start + i] = 0;
  image[start] = static_cast<std::uint8_t>(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    image[start + 1 + i] = static_cast<std::uint8_t>(value[i]);
  }
}

std::string ReadNativeString(const Bytes& image, std::int32_t offset, std::int32_t capacity) {
  if (!ShortStringFits(image, offset, capacity)) {
    throw ToolError("String lies outside the qualified record.");
  }
  const auto start = static_cast<std::size_t>(offset);
  const std::uint8_t length = image[start];
  // A stored length above the capacity would read into the bytes after the field.
  if (std::int64_t{length} > capacity) throw ToolError("Invalid native string length.");
  return std::string(image.begin() + static_cast<std::ptrdiff_t>(start) + 1,
                     image.begin() + static_cast<std::ptrdiff_t>(start) + 1 + length);
}

void WriteNativeNumber(Bytes& image, std::int32_t offset, std::int32_t width, std::uint64_t largest,
                       std::string_view text, bool boolean) {
  // The text is judged first, so a bad text at a bad offset reports the text.
  const std::uint64_t value = NumberValue(text, boolean);
  // largest is not checked against width. The caller must pass a limit that fits, as bytes beyond
  // width are dropped.
  if (value > largest || offset < 0 || std::int64_t{offset} + width > Length(image)) {
    throw ToolError("Numeric field is outside its native storage range.");
  }
  const auto start = static_cast<std::size_t>(offset);
  for (std::int32_t i = 0; i < width; ++i) {
    // Bytes past the eighth hold bits above 63: zero.
    const std::uint64_t byte = i < 8 ? (value >> (8 * i)) & 0xFF : 0;
    image[start + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(byte);
  }
}

std::uint32_t ReadNativeLongWord(const Bytes& image, std::int32_t offset) {
  if (offset < 0 || std::int64_t{offset} + 4 > Length(image)) {
    throw ToolError("Integer lies outside the record.");
  }
  const auto start = static_cast<std::size_t>(offset);
  std::uint32_t value = 0;
  // Widening before the shift matters: a byte promoted to int could be shifted into the sign bit
  // at 24.
  for (std::size_t i = 0; i < 4; ++i) value |= std::uint32_t{image[start + i]} << (8 * i);
  return value;
}

}  // namespace corvane
