#pragma once

// The number text of the native codecs and of integer leaves, read by a
// model that leans on std::from_chars for the digits: an independent road to
// the values the parsers must give.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace corvane::fuzz {

struct NumberTextModel {
  bool negative = false;
  bool decimal = true;
  std::uint64_t magnitude = 0;
};

// Optional blanks or tabs, an optional sign, an optional radix prefix ("$",
// "x", "X", "0x", "0X" for 16, "%" for 2, "&" for 8), then one or more digits
// of the radix up to the end, within 64 bits.
inline std::optional<NumberTextModel> ReadNumberTextModel(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  text.remove_prefix(first);
  NumberTextModel number;
  if (text.starts_with('+') || text.starts_with('-')) {
    number.negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) {
    base = 16;
    text.remove_prefix(1);
  } else if (text.starts_with('%')) {
    base = 2;
    text.remove_prefix(1);
  } else if (text.starts_with('&')) {
    base = 8;
    text.remove_prefix(1);
  }
  // from_chars would take a sign of its own; only digits may follow here.
  if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  number.decimal = base == 10;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, number.magnitude, base);
  if (error != std::errc() || stop != end) return std::nullopt;
  return number;
}

// The unsigned reading: no "-" at all.
inline std::optional<std::uint64_t> UnsignedNumberModel(std::string_view text) {
  const auto number = ReadNumberTextModel(text);
  if (!number || number->negative) return std::nullopt;
  return number->magnitude;
}

// The signed reading: decimal within the signed range, other radixes as a
// 64-bit two's-complement pattern, a "-" negating either.
inline std::optional<std::int64_t> SignedNumberModel(std::string_view text) {
  const auto number = ReadNumberTextModel(text);
  if (!number) return std::nullopt;
  if (number->decimal) {
    const std::uint64_t largest = number->negative ? std::uint64_t{1} << 63 : INT64_MAX;
    if (number->magnitude > largest) return std::nullopt;
  }
  const std::uint64_t bits = number->negative ? 0 - number->magnitude : number->magnitude;
  return static_cast<std::int64_t>(bits);
}

}  // namespace corvane::fuzz
