// TryParseIPv6 against a reference reading of the same rules, built the other
// way round: cut the text at its "::" first, then at its colons, then judge
// each piece. Both must agree on acceptance and on the 16 bytes. Every
// address printed in the usual forms (full, with leading zeros, compressed,
// with a dotted IPv4 tail, in either letter case) is accepted back.

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "edits/ip_address.h"
#include "fuzz_check.h"

using namespace corvane;
using corvane::fuzz::Fail;
using corvane::fuzz::Shown;

namespace {

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

unsigned HexValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  return static_cast<unsigned>(c - 'A' + 10);
}

std::vector<std::string_view> SplitAt(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

std::optional<std::uint16_t> HexGroup(std::string_view piece) {
  if (piece.empty() || piece.size() > 4) return std::nullopt;
  unsigned value = 0;
  for (const char c : piece) {
    if (!IsHex(c)) return std::nullopt;
    value = value * 16 + HexValue(c);
  }
  return static_cast<std::uint16_t>(value);
}

std::optional<unsigned> DecimalOctet(std::string_view piece) {
  if (piece.empty() || piece.size() > 3) return std::nullopt;
  unsigned value = 0;
  for (const char c : piece) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 255) return std::nullopt;
  return value;
}

// The groups of colon-separated pieces; the last piece may be a dotted IPv4
// tail (two groups) when `tail_allowed`. An empty text is no pieces.
std::optional<std::vector<std::uint16_t>> Groups(std::string_view text, bool tail_allowed) {
  std::vector<std::uint16_t> groups;
  if (text.empty()) return groups;
  const std::vector<std::string_view> pieces = SplitAt(text, ':');
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::string_view piece = pieces[i];
    if (piece.find('.') == std::string_view::npos) {
      const auto group = HexGroup(piece);
      if (!group) return std::nullopt;
      groups.push_back(*group);
      continue;
    }
    if (!tail_allowed || i + 1 != pieces.size()) return std::nullopt;
    const std::vector<std::string_view> octets = SplitAt(piece, '.');
    if (octets.size() != 4) return std::nullopt;
    unsigned value[4];
    for (int k = 0; k < 4; ++k) {
      const auto octet = DecimalOctet(octets[static_cast<std::size_t>(k)]);
      if (!octet) return std::nullopt;
      value[k] = *octet;
    }
    groups.push_back(static_cast<std::uint16_t>(value[0] * 256 + value[1]));
    groups.push_back(static_cast<std::uint16_t>(value[2] * 256 + value[3]));
  }
  return groups;
}

std::optional<IPv6Address> ExpectedIPv6(std::string_view text) {
  if (text.size() < 2 || text.size() > 45) return std::nullopt;
  for (const char c : text) {
    if (!IsHex(c) && c != ':' && c != '.') return std::nullopt;
  }
  if (text.find(":::") != std::string_view::npos) return std::nullopt;
  const std::size_t gap = text.find("::");
  std::vector<std::uint16_t> head;
  std::vector<std::uint16_t> tail;
  if (gap == std::string_view::npos) {
    const auto all = Groups(text, true);
    if (!all || all->size() != 8) return std::nullopt;
    head = *all;
  } else {
    if (text.find("::", gap + 2) != std::string_view::npos) return std::nullopt;
    const auto before = Groups(text.substr(0, gap), false);
    const auto after = Groups(text.substr(gap + 2), true);
    // "::" stands for at least one zero group.
    if (!before || !after || before->size() + after->size() > 7) return std::nullopt;
    head = *before;
    tail = *after;
  }
  std::array<std::uint16_t, 8> groups{};
  std::copy(head.begin(), head.end(), groups.begin());
  std::copy(tail.begin(), tail.end(), groups.end() - static_cast<std::ptrdiff_t>(tail.size()));
  IPv6Address address{};
  for (std::size_t i = 0; i < 8; ++i) {
    address[2 * i] = static_cast<std::uint8_t>(groups[i] >> 8);
    address[2 * i + 1] = static_cast<std::uint8_t>(groups[i] & 0xFF);
  }
  return address;
}

std::string Outcome(const std::optional<IPv6Address>& address) {
  if (!address) return "refused";
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : *address) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

void CheckText(std::string_view text) {
  const std::optional<IPv6Address> parsed = TryParseIPv6(text);
  const std::optional<IPv6Address> expected = ExpectedIPv6(text);
  if (parsed != expected) {
    Fail("TryParseIPv6(\"" + Shown(text) + "\") gave " + Outcome(parsed) + ", expected " +
         Outcome(expected));
  }
}

std::string GroupText(std::uint16_t group, bool padded, bool upper) {
  static const char kLower[] = "0123456789abcdef";
  static const char kUpper[] = "0123456789ABCDEF";
  const char* digits = upper ? kUpper : kLower;
  std::string text;
  for (int shift = 12; shift >= 0; shift -= 4) text += digits[(group >> shift) & 15];
  if (!padded) {
    const std::size_t first = text.find_first_not_of('0');
    text = first == std::string::npos ? "0" : text.substr(first);
  }
  return text;
}

// The address printed in one of the usual forms, chosen by `style`: bit 0
// pads groups to four digits, bit 1 writes upper case, bit 2 compresses the
// longest run of zero groups with "::", bit 3 prints the last two groups as
// a dotted IPv4 tail.
std::string AddressText(const IPv6Address& address, std::uint8_t style) {
  std::array<std::uint16_t, 8> groups{};
  for (std::size_t i = 0; i < 8; ++i) {
    groups[i] = static_cast<std::uint16_t>((address[2 * i] << 8) | address[2 * i + 1]);
  }
  const bool padded = style & 1;
  const bool upper = style & 2;
  const bool dotted = style & 8;
  const std::size_t hex_groups = dotted ? 6 : 8;
  // The longest run of zero groups among the hexadecimal ones, if any.
  std::size_t run_start = hex_groups;
  std::size_t run_length = 0;
  if (style & 4) {
    for (std::size_t i = 0; i < hex_groups;) {
      if (groups[i] != 0) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < hex_groups && groups[j] == 0) ++j;
      if (j - i > run_length) {
        run_start = i;
        run_length = j - i;
      }
      i = j;
    }
  }
  std::vector<std::string> pieces;
  for (std::size_t i = 0; i < hex_groups; ++i) {
    if (run_length > 0 && i == run_start) {
      pieces.push_back("");  // becomes "::" when joined
      i += run_length - 1;
      continue;
    }
    pieces.push_back(GroupText(groups[i], padded, upper));
  }
  if (dotted) {
    pieces.push_back(std::to_string(address[12]) + "." + std::to_string(address[13]) + "." +
                     std::to_string(address[14]) + "." + std::to_string(address[15]));
  }
  std::string text;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) text += ':';
    text += pieces[i];
  }
  // A run at either end needs its second colon there.
  if (run_length > 0 && run_start == 0) text.insert(0, ":");
  if (run_length > 0 && run_start + run_length == hex_groups && !dotted) text += ':';
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckText(text);

  // Addresses with zero groups are the interesting ones for compression, so
  // a bit mask zeroes some groups of the address taken from the input.
  corvane::fuzz::InputReader reader(data, size);
  IPv6Address address{};
  for (std::uint8_t& byte : address) byte = reader.Byte();
  const std::uint8_t zero_groups = reader.Byte();
  for (std::size_t i = 0; i < 8; ++i) {
    if ((zero_groups >> i) & 1) address[2 * i] = address[2 * i + 1] = 0;
  }
  const std::uint8_t style = reader.Byte();
  const std::string printed = AddressText(address, style);
  const std::optional<IPv6Address> back = TryParseIPv6(printed);
  if (back != address) {
    Fail("printed address \"" + printed + "\" of " + Outcome(address) + " parsed as " +
         Outcome(back));
  }
  return 0;
}
