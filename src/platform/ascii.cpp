#include "platform/ascii.h"

#include <algorithm>

namespace corvane {

std::string AsciiLower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = AsciiLower(c);
  return lowered;
}

void AppendHexEscape(std::string& text, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  text += "\\x";
  text.push_back(kHex[byte >> 4]);
  text.push_back(kHex[byte & 0xF]);
}

std::string DisplayText(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte <= 126) {
      text.push_back(c);
    } else {
      AppendHexEscape(text, byte);
    }
  }
  return text;
}

std::size_t IgnoreAsciiCaseHash::operator()(std::string_view text) const {
  // Eight characters at a time, each with bit 5 set: that makes every
  // letter lower case (and some other characters alike, which only a hash
  // may do), so texts equal without regard to case hash alike.
  constexpr std::uint64_t kFold = 0x2020202020202020ull;
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  std::uint64_t hash = text.size() * kMultiplier;
  while (!text.empty()) {
    const std::size_t count = std::min<std::size_t>(8, text.size());
    // A short tail is gathered byte by byte: copied into a word in memory,
    // it would be read back before the bytes reached it.
    std::uint64_t word = 0;
    if (count == 8) {
      std::memcpy(&word, text.data(), 8);
    } else {
      for (std::size_t i = 0; i < count; ++i) {
        word |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
      }
    }
    // The high bits of each product are folded into the low ones, which
    // tables keyed by this hash use.
    hash = ((hash ^ (word | kFold)) * kMultiplier);
    hash ^= hash >> 29;
    text.remove_prefix(count);
  }
  return static_cast<std::size_t>(hash ^ (hash >> 32));
}

}  // namespace corvane
