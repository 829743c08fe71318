#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace corvane {

// Number text of the integer leaves: optional blanks or tabs, an optional
// sign, then decimal digits, or hexadecimal digits after "$", "x", "X", "0x"
// or "0X", binary after "%", octal after "&"; nothing after the digits.

// A value of unsigned 64 bits; any "-" is refused.
std::optional<std::uint64_t> ParseUnsignedNumberText(std::string_view text);

// A signed 64-bit value: decimal within the signed range, the other radixes
// as a 64-bit two's-complement pattern ($FFFFFFFFFFFFFFFF is -1).
std::optional<std::int64_t> ParseSignedNumberText(std::string_view text);

}  // namespace corvane
