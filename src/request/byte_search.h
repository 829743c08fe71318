#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace corvane {

// The first `byte` in `text`, or text.size() when there is none, for short
// texts such as the entry lines of a request (each one's "="): read eight
// bytes at a time, the last word overlapping the one before, sooner than the
// library's search would have started. A byte equal to `byte`
// is a zero byte once XORed with it; the lowest zero byte a word's test
// flags is always a true one, so the first is found exactly.
inline std::size_t FindByte(std::string_view text, char byte) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  const std::uint64_t pattern = kOnes * static_cast<unsigned char>(byte);
  // The flagged zero bytes of `word` XOR the pattern; 0 when none is.
  const auto matches = [pattern](std::uint64_t word) {
    const std::uint64_t x = word ^ pattern;
    return (x - kOnes) & ~x & (kOnes * 0x80);
  };
  const auto load = [&text](std::size_t at, auto word) {
    std::memcpy(&word, text.data() + at, sizeof word);
    return word;
  };
  const std::size_t size = text.size();
  if (size >= 8) {
    for (std::size_t at = 0;; at += 8) {
      if (at + 8 > size) at = size - 8;  // the last word, overlapping
      if (const std::uint64_t found = matches(load(at, std::uint64_t{}))) {
        return at + static_cast<std::size_t>(std::countr_zero(found)) / 8;
      }
      if (at + 8 == size) return size;
    }
  }
  if (size >= 4) {
    // Both ends of the text in one word: bytes 0 to 3, then the last four.
    const std::uint64_t ends =
        load(0, std::uint32_t{}) | (std::uint64_t{load(size - 4, std::uint32_t{})} << 32);
    const std::uint64_t found = matches(ends);
    if (found == 0) return size;
    const std::size_t at = static_cast<std::size_t>(std::countr_zero(found)) / 8;
    return at < 4 ? at : size - 8 + at;
  }
  for (std::size_t at = 0; at < size; ++at) {
    if (text[at] == byte) return at;
  }
  return size;
}

}  // namespace corvane
