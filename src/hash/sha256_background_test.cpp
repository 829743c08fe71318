#include "hash/sha256_background.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace corvane {
namespace {

std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + i / 251);
  return bytes;
}

// The stream continued on the thread equals the same stream continued on
// the caller's, for data shorter than one block, ragged, and several of the
// thread's pieces long, after a head that leaves a partial block.
TEST(Sha256InBackground, ContinuesTheStreamItWasGiven) {
  const std::string head = "corvane head\n";
  for (const std::size_t size : {std::size_t{0}, std::size_t{5}, std::size_t{64 * 1000 + 17},
                                 (std::size_t{3} << 20) + 123}) {
    const std::vector<std::uint8_t> data = Pattern(size);
    Sha256Stream expected;
    expected.Update(std::span(reinterpret_cast<const std::uint8_t*>(head.data()), head.size()));
    Sha256Stream given = expected;
    expected.Update(data);
    Sha256InBackground hashing(given, data);
    EXPECT_EQ(hashing.Finish().FinalHex(), expected.FinalHex()) << size;
  }
}

TEST(Sha256InBackground, GivesTheWholeDigestOfBytesMovedMeanwhile) {
  std::vector<std::uint8_t> data = Pattern(std::size_t{5} << 20);
  const std::string expected = Sha256Hex(data);
  Sha256InBackground hashing(Sha256Stream(), data);
  // Moving the vector keeps the buffer the thread reads.
  const std::vector<std::uint8_t> moved = std::move(data);
  EXPECT_EQ(hashing.Finish().FinalHex(), expected);
}

// Destroyed unfinished, it stops and waits for its thread, so the bytes
// may go right after it: the sanitizer build fails this test when the thread
// still reads them.
TEST(Sha256InBackground, StopsWhenNotWanted) {
  for (int round = 0; round < 20; ++round) {
    auto data = std::make_unique<std::vector<std::uint8_t>>(Pattern(std::size_t{4} << 20));
    std::optional<Sha256InBackground> hashing;
    hashing.emplace(Sha256Stream(), *data);
    hashing.reset();
    data.reset();
  }
}

}  // namespace
}  // namespace corvane
