#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace corvane {

// A dotted IPv4 text of four decimal parts of at most three digits and at
// most 255 each (leading zeros allowed), as the first octet in the high byte.
std::optional<std::uint32_t> TryParseIPv4(std::string_view text);

// An IPv6 text of 2 to 45 characters: colon-separated hexadecimal groups,
// at most one "::", optionally ending in a dotted IPv4 tail; no zone index.
// The address is eight groups, each most significant byte first.
using IPv6Address = std::array<std::uint8_t, 16>;
std::optional<IPv6Address> TryParseIPv6(std::string_view text);

}  // namespace corvane
