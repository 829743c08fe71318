#include "platform/memory_advice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/bytes.h"

namespace corvane::platform {
namespace {

std::uint8_t PatternAt(std::size_t i) { return static_cast<std::uint8_t>(i * 31 + i / 4093); }

// The advice changes where the pages come from, never the bytes: a buffer
// advised while it holds data, at any offset and length inside it (whole,
// from an odd offset, shorter than a page, empty), keeps every byte, and
// one reserved with advice takes its bytes as any other does.
TEST(MemoryAdvice, AdvisedBuffersKeepTheirBytes) {
  const std::size_t size = kHugePageWorthy * 2 + 12345;
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = PatternAt(i);
  const struct {
    std::size_t offset;
    std::size_t length;
  } ranges[] = {{0, size}, {7, size - 7}, {4097, kHugePageWorthy}, {3, 100}, {size, 0}};
  for (const auto& range : ranges) {
    SCOPED_TRACE(std::to_string(range.offset) + "+" + std::to_string(range.length));
    AdviseHugePages(bytes.data() + range.offset, range.length);
    for (std::size_t i = 0; i < size; ++i) {
      if (bytes[i] != PatternAt(i)) FAIL() << "byte " << i << " changed";
    }
  }
  AdviseHugePages(nullptr, 0);
}

TEST(MemoryAdvice, ReservedWithAdviceTakesItsBytes) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, kHugePageWorthy - 1,
                                 kHugePageWorthy, kHugePageWorthy * 3 + 17}) {
    SCOPED_TRACE(size);
    Bytes bytes;
    ReserveAdvised(bytes, size);
    std::string text;
    ReserveAdvised(text, size);
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(text.empty());
    EXPECT_GE(bytes.capacity(), size);
    EXPECT_GE(text.capacity(), size);
    for (std::size_t i = 0; i < size; ++i) {
      bytes.push_back(PatternAt(i));
      text.push_back(static_cast<char>(PatternAt(i)));
    }
    ASSERT_EQ(bytes.size(), size);
    ASSERT_EQ(text.size(), size);
    for (std::size_t i = 0; i < size; ++i) {
      if (bytes[i] != PatternAt(i) || static_cast<std::uint8_t>(text[i]) != PatternAt(i)) {
        FAIL() << "byte " << i;
      }
    }
  }
}

}  // namespace
}  // namespace corvane::platform
