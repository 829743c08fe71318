#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace corvane {

// ASCII letter case only: A to Z and a to z pair up; no other byte changes.
// This is the program's one notion of "without regard to case".
// (Inline: every comparison and hash without regard to case calls it for
// each character.)
inline char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string AsciiLower(std::string_view text);
// Whether the `size` bytes at `a` and `b` are the same, read in words
// (overlapping at the end) rather than byte by byte.
inline bool SameBytes(const char* a, const char* b, std::size_t size) {
  const auto word8 = [](const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
  };
  const auto word4 = [](const char* p) {
    std::uint32_t word;
    std::memcpy(&word, p, 4);
    return word;
  };
  if (size >= 8) {
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
      if (word8(a + i) != word8(b + i)) return false;
    }
    return word8(a + size - 8) == word8(b + size - 8);
  }
  if (size >= 4) return word4(a) == word4(b) && word4(a + size - 4) == word4(b + size - 4);
  for (std::size_t i = 0; i < size; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Inline too, for the same reason. Names are mostly looked up as they are
// spelt, so they are compared as they stand first.
inline bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (SameBytes(a.data(), b.data(), a.size())) return true;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// Hash and equality of unordered containers keyed without regard to case,
// so that a name is looked up as written, without a lowered copy of it.
struct IgnoreAsciiCaseHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const;
};
struct IgnoreAsciiCaseEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    return EqualsIgnoreAsciiCase(a, b);
  }
};

// The text without blanks and control characters (bytes 0 to 32) at either
// end: how request lines, directives of records.112, set members and backup
// target sidecars are read. DEL and bytes above 127 are text and stay.
// (Inline: every line of a request or a document is trimmed, and most need
// nothing taken off.)
inline std::string_view TrimBlanksAndControls(std::string_view text) {
  const auto trimmed = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!text.empty() && trimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && trimmed(text.back())) text.remove_suffix(1);
  return text;
}

// "\x" and the byte as exactly two upper-case hexadecimal digits: how every
// byte that is not shown as itself is printed.
void AppendHexEscape(std::string& text, unsigned char byte);

// Stored bytes for display: printable ASCII (32 to 126) as itself, every
// other byte escaped. Not meant to be parsed back.
std::string DisplayText(std::string_view bytes);

}  // namespace corvane
