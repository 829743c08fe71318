#include "layout/number_text.h"

namespace corvane {

namespace {

struct NumberText {
  bool negative = false;
  bool decimal = true;
  std::uint64_t magnitude = 0;
};

// A character that is no digit gives 99, above every radix, so the one test `digit >= base`
// refuses it as well.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 99;
}

// The usual number text, decimal digits alone, and few enough of them that
// no value overflows; false for every other text, which the general reader
// takes.
bool ReadPlainDecimal(std::string_view text, NumberText& number) {
  if (text.empty() || text.size() > 19) return false;
  std::uint64_t magnitude = 0;
  for (const char c : text) {
    const unsigned digit = static_cast<unsigned>(c - '0');
    if (digit > 9) return false;
    magnitude = magnitude * 10 + digit;
  }
  number.magnitude = magnitude;
  return true;
}

std::optional<NumberText> ReadNumberText(std::string_view text) {
  if (NumberText plain; ReadPlainDecimal(text, plain)) return plain;
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  NumberText number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number.negative = text[i++] == '-';
  unsigned base = 10;
  const std::string_view rest = text.substr(i);
  if (rest.starts_with("0x") || rest.starts_with("0X")) {
    base = 16;
    i += 2;
  } else if (!rest.empty()) {
    switch (rest.front()) {
      case '$':
      case 'x':
      case 'X':
        base = 16;
        ++i;
        break;
      case '%':
        base = 2;
        ++i;
        break;
      case '&':
        base = 8;
        ++i;
        break;
      default:
        break;
    }
  }
  number.decimal = base == 10;
  if (i == text.size()) return std::nullopt;  // no digits
  for (; i < text.size(); ++i) {
    const unsigned digit = static_cast<unsigned>(DigitValue(text[i]));
    if (digit >= base) return std::nullopt;
    // Past 64 bits: told by the overflow of the product and sum themselves
    // (a division for each digit would cost more than the rest).
    if (__builtin_mul_overflow(number.magnitude, std::uint64_t{base}, &number.magnitude) ||
        __builtin_add_overflow(number.magnitude, std::uint64_t{digit}, &number.magnitude)) {
      return std::nullopt;
    }
  }
  return number;
}

}  // namespace

std::optional<std::uint64_t> ParseUnsignedNumberText(std::string_view text) {
  const std::optional<NumberText> number = ReadNumberText(text);
  if (!number || number->negative) return std::nullopt;
  return number->magnitude;
}

std::optional<std::int64_t> ParseSignedNumberText(std::string_view text) {
  const std::optional<NumberText> number = ReadNumberText(text);
  if (!number) return std::nullopt;
  const std::uint64_t bits = number->magnitude;
  if (number->decimal) {
    // A negative decimal may reach 2^63, one more than a positive one. The other radixes skip this
    // test, so "-$FFFFFFFFFFFFFFFF" is negated as a pattern and gives 1.
    const std::uint64_t largest = number->negative ? std::uint64_t{1} << 63 : INT64_MAX;
    if (bits > largest) return std::nullopt;
  }
  // Two's-complement negation of the bit pattern; -9223372036854775808 lands
  // exactly on the lowest value.
  return static_cast<std::int64_t>(number->negative ? 0 - bits : bits);
}

}  // namespace corvane
