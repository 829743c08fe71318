// FindByte against the library's search on every length up to three words,
// the byte at every place, once and twice, and beside bytes whose test
// borrows (the byte minus one, zero, and bytes with the top bit set).
#include "request/byte_search.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

TEST(FindByte, FindsTheFirstOccurrenceAsTheLibrarySearchDoes) {
  for (const char byte : {'=', '\n', '\0', '\xff'}) {
    for (const char filler :
         {'a', static_cast<char>(byte - 1), static_cast<char>(byte + 1), '\x80'}) {
      if (filler == byte) continue;
      for (std::size_t size = 0; size <= 24; ++size) {
        const std::string plain(size, filler);
        EXPECT_EQ(FindByte(plain, byte), size) << size;
        for (std::size_t first = 0; first < size; ++first) {
          for (std::size_t second = first; second < size; ++second) {
            std::string text = plain;
            text[first] = byte;
            text[second] = byte;
            EXPECT_EQ(FindByte(text, byte), text.find(byte))
                << size << " " << first << " " << second;
          }
        }
      }
    }
  }
}

TEST(FindByte, ReadsOnlyTheTextItViews) {
  // The view ends before a byte that would match: it is never found.
  const std::string text = "abcdefghij=";
  for (std::size_t size = 0; size < text.size(); ++size) {
    EXPECT_EQ(FindByte(std::string_view(text).substr(0, size), '='), size);
  }
}

}  // namespace
}  // namespace corvane
