#include "layout/leaf_value.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "layout/leaf_fields.h"
#include "layout/number_text.h"
#include "platform/ascii.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

bool IsPrintable(std::uint8_t c) { return c >= 32 && c <= 126; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Whether every byte of `word` is printable and no backslash, eight at a
// time: a byte below 32 borrows into its top bit, one above 126 carries into
// it (or has it already), a backslash is a zero byte once XORed with it.
// With no such byte no borrow or carry crosses bytes, so the test is exact.
bool PlainWord(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  const std::uint64_t below_blank = (word - kOnes * 32) & ~word;
  const std::uint64_t above_tilde = (word + kOnes) | word;
  const std::uint64_t no_backslash = word ^ (kOnes * '\\');
  const std::uint64_t backslash = (no_backslash - kOnes) & ~no_backslash;
  return ((below_blank | above_tilde | backslash) & (kOnes * 0x80)) == 0;
}

template <typename Word>
Word LoadWord(const char* p) {
  Word word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Whether the text is plain: printable ASCII without a backslash. Read a
// word at a time, the last word overlapping the one before.
bool IsPlainText(std::string_view text) {
  const char* const p = text.data();
  const std::size_t size = text.size();
  if (size >= 8) {
    for (std::size_t i = 0; i + 8 < size; i += 8) {
      if (!PlainWord(LoadWord<std::uint64_t>(p + i))) return false;
    }
    return PlainWord(LoadWord<std::uint64_t>(p + size - 8));
  }
  if (size >= 4) {
    return PlainWord(LoadWord<std::uint32_t>(p) |
                     (std::uint64_t{LoadWord<std::uint32_t>(p + size - 4)} << 32));
  }
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c != '\\' && IsPrintable(static_cast<std::uint8_t>(c)); });
}

// A backslash before a lower-case x would read back as an escape, so it is
// escaped itself; `count` bytes from `p` are printed. The runs of bytes
// shown as themselves are appended whole.
void AppendEscapedBytes(std::string& text, const std::uint8_t* p, std::size_t count) {
  const char* const chars = reinterpret_cast<const char*>(p);
  if (IsPlainText({chars, count})) {
    text.append(chars, count);
    return;
  }
  std::size_t run = 0;  // where the bytes not yet appended start
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t c = p[i];
    if (!IsPrintable(c) || (c == '\\' && i + 1 < count && p[i + 1] == 'x')) {
      text.append(chars + run, i - run);
      AppendHexEscape(text, c);
      run = i + 1;
    }
  }
  text.append(chars + run, count - run);
}

std::string EscapeBytes(const std::uint8_t* p, std::size_t count) {
  std::string text;
  AppendEscapedBytes(text, p, count);
  return text;
}

// A number's decimal digits, appended without a string of their own.
template <typename Number>
void AppendNumber(std::string& text, Number number) {
  char digits[24];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, number);
  text.append(digits, static_cast<std::size_t>(end.ptr - digits));
}

// Calls `take` with each byte the value text stands for, in order; refuses
// a character that is neither printable nor part of an escape.
template <typename Take>
void UnescapeEach(std::string_view text, Take take) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && HexValue(text[i + 2]) >= 0 &&
        HexValue(text[i + 3]) >= 0) {
      take(static_cast<std::uint8_t>(HexValue(text[i + 2]) * 16 + HexValue(text[i + 3])));
      i += 3;
      continue;
    }
    if (!IsPrintable(static_cast<std::uint8_t>(c))) {
      throw ToolError("Values are printable ASCII; write other bytes as \\xNN.");
    }
    take(static_cast<std::uint8_t>(c));
  }
}

// The bytes of a value text for a field of at most 255 characters (a char or
// a short string), without a buffer from the heap: a plain text (printable,
// no backslash: the usual value) stands for its own characters and is used
// as it is; otherwise the first 255 bytes go into `buffer` and all are
// counted, so a text too long for the field is still read to its end, and
// refused as UnescapeValue refuses it, before its length is.
struct ShortValue {
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
};
using ShortBuffer = std::array<std::uint8_t, 255>;

ShortValue UnescapeShortValue(std::string_view text, ShortBuffer& buffer) {
  if (IsPlainText(text)) return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
  ShortValue value{buffer.data(), 0};
  UnescapeEach(text, [&](std::uint8_t byte) {
    if (value.size < buffer.size()) buffer[value.size] = byte;
    ++value.size;
  });
  return value;
}

std::uint64_t ReadLittleEndian(const std::uint8_t* p, std::int32_t size) {
  std::uint64_t value = 0;
  for (std::int32_t i = std::min(size, 8) - 1; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

void WriteLittleEndian(std::uint8_t* p, std::int32_t size, std::uint64_t value) {
  for (std::int32_t i = 0; i < size; ++i) {
    p[i] = i < 8 ? static_cast<std::uint8_t>(value >> (8 * i)) : 0;
  }
}

std::string FormatSet(const std::uint8_t* p, const TLeaf& leaf) {
  std::string text;
  for (std::int64_t v = leaf.SetLow; v <= leaf.SetHigh && v / 8 < leaf.Size; ++v) {
    if ((p[v / 8] >> (v % 8)) & 1) {
      if (!text.empty()) text += ',';
      text += std::to_string(v);
    }
  }
  return text;
}

void ParseSet(std::uint8_t* p, const TLeaf& leaf, std::string_view text) {
  std::fill(p, p + leaf.Size, std::uint8_t{0});
  if (TrimBlanksAndControls(text).empty()) return;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::string_view part = TrimBlanksAndControls(text.substr(start, comma - start));
    const std::optional<std::int64_t> v = ParseSignedNumberText(part);
    if (!v || *v < leaf.SetLow || *v > leaf.SetHigh || *v / 8 >= leaf.Size) {
      throw ToolError(leaf.Path + " holds members " + std::to_string(leaf.SetLow) + ".." +
                      std::to_string(leaf.SetHigh) + " only.");
    }
    p[*v / 8] |= static_cast<std::uint8_t>(1u << (*v % 8));
    if (comma == std::string_view::npos) return;
    start = comma + 1;
  }
}

void ParseUnsigned(std::uint8_t* p, const TLeaf& leaf, std::string_view text) {
  const std::optional<std::uint64_t> value = ParseUnsignedNumberText(text);
  if (!value) throw ToolError(leaf.Path + " needs an unsigned number.");
  if (leaf.Size < 8 && *value >= (std::uint64_t{1} << (8 * leaf.Size))) {
    throw ToolError(leaf.Path + " is outside its native range.");
  }
  WriteLittleEndian(p, leaf.Size, *value);
}

void ParseSigned(std::uint8_t* p, const TLeaf& leaf, std::string_view text) {
  const std::optional<std::int64_t> value = ParseSignedNumberText(text);
  if (!value) throw ToolError(leaf.Path + " needs a number.");
  if (leaf.Size < 8) {
    const std::int64_t limit = std::int64_t{1} << (8 * leaf.Size - 1);
    if (*value < -limit || *value >= limit) {
      throw ToolError(leaf.Path + " is outside its native range.");
    }
  }
  WriteLittleEndian(p, leaf.Size, static_cast<std::uint64_t>(*value));
}

}  // namespace

std::string EscapeValue(std::string_view bytes) {
  return EscapeBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

void AppendLeafValue(std::string& text, const Bytes& image, std::int64_t base, const TLeaf& leaf) {
  CheckLeafBounds(image, base, leaf);
  const std::uint8_t* p = image.data() + base + leaf.Offset;
  switch (leaf.Kind) {
    case lkUnsigned:
      AppendNumber(text, ReadLittleEndian(p, leaf.Size));
      return;
    case lkSigned: {
      std::uint64_t bits = ReadLittleEndian(p, leaf.Size);
      if (leaf.Size < 8 && ((bits >> (8 * leaf.Size - 1)) & 1)) {
        bits |= ~std::uint64_t{0} << (8 * leaf.Size);  // sign extension
      }
      AppendNumber(text, static_cast<std::int64_t>(bits));
      return;
    }
    case lkBoolean:
      if (p[0] <= 1) {
        text += p[0] == 0 ? "false" : "true";
      } else {
        AppendNumber(text, unsigned{p[0]});
      }
      return;
    case lkChar:
      AppendEscapedBytes(text, p, 1);
      return;
    case lkString:
      if (p[0] > leaf.Capacity) {
        throw ToolError("Invalid Pascal short-string length in " + leaf.Path + ".");
      }
      AppendEscapedBytes(text, p + 1, p[0]);
      return;
    default:  // lkSet; pointers were refused by CheckLeafBounds
      text += FormatSet(p, leaf);
  }
}

std::string FormatLeafValue(const Bytes& image, std::int64_t base, const TLeaf& leaf) {
  std::string text;
  AppendLeafValue(text, image, base, leaf);
  return text;
}

void ParseLeafValue(Bytes& image, std::int64_t base, const TLeaf& leaf, std::string_view text) {
  CheckLeafBounds(image, base, leaf);
  std::uint8_t* p = image.data() + base + leaf.Offset;
  switch (leaf.Kind) {
    case lkUnsigned:
      ParseUnsigned(p, leaf, text);
      return;
    case lkSigned:
      ParseSigned(p, leaf, text);
      return;
    case lkBoolean:
      if (EqualsIgnoreAsciiCase(text, "true") || text == "1") {
        p[0] = 1;
      } else if (EqualsIgnoreAsciiCase(text, "false") || text == "0") {
        p[0] = 0;
      } else {
        throw ToolError(leaf.Path + " needs true or false.");
      }
      return;
    case lkChar: {
      ShortBuffer buffer;
      const ShortValue value = UnescapeShortValue(text, buffer);
      if (value.size != 1) throw ToolError(leaf.Path + " needs exactly one character.");
      p[0] = value.bytes[0];
      return;
    }
    case lkString: {
      ShortBuffer buffer;
      const ShortValue value = UnescapeShortValue(text, buffer);
      if (value.size > static_cast<std::size_t>(leaf.Capacity)) {
        throw ToolError(leaf.Path + " exceeds its native Pascal string capacity.");
      }
      // The characters first, as a plain value is a view of the caller's
      // text, which may be anywhere; old characters behind the new length
      // never survive.
      std::memmove(p + 1, value.bytes, value.size);
      std::fill(p + 1 + value.size, p + leaf.Size, std::uint8_t{0});
      p[0] = static_cast<std::uint8_t>(value.size);
      return;
    }
    default:  // lkSet
      ParseSet(p, leaf, text);
      return;
  }
}

Bytes UnescapeValue(std::string_view text) {
  Bytes bytes;
  bytes.reserve(text.size());
  UnescapeEach(text, [&](std::uint8_t byte) { bytes.push_back(byte); });
  return bytes;
}

bool LeafValueMatches(const Bytes& image, std::int64_t base, const TLeaf& leaf,
                      std::string_view text) {
  CheckLeafBounds(image, base, leaf);
  const std::size_t field_end = static_cast<std::size_t>(leaf.Offset + leaf.Size);
  Bytes scratch(image.begin() + base, image.begin() + base + static_cast<std::int64_t>(field_end));
  ParseLeafValue(scratch, 0, leaf, text);
  const std::size_t compared = leaf.Kind == lkString
                                   ? std::size_t{scratch[static_cast<std::size_t>(leaf.Offset)]} + 1
                                   : static_cast<std::size_t>(leaf.Size);
  const auto stored = image.begin() + base + leaf.Offset;
  return std::equal(stored, stored + static_cast<std::int64_t>(compared),
                    scratch.begin() + leaf.Offset);
}

}  // namespace corvane
