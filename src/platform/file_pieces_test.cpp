/*
 * Checks the piecewise reader and the image built on it against a source in memory that logs each
 * read. Comparing that log with the pieces received shows that what was read is handed on once, in
 * the same sizes and order. The sizes sit around the 65536-byte piece boundary, and short sources
 * cover the failure path.
 */
#include "platform/file_pieces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/tool_error.h"

namespace corvane::platform {
namespace {

// A source of numbered bytes that records the size of every read asked of it.
struct Source {
  Bytes bytes;
  std::size_t at = 0;
  std::vector<std::size_t> reads;

  explicit Source(std::size_t size) : bytes(size) {
    // The i / 251 term keeps pieces from looking alike: i * 7 alone repeats every 256 bytes, so
    // each piece would begin the same. With it, byte 0 is 0 and byte 65536 is 261 mod 256 = 5.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  }
  // The returned function points back at this Source, which must outlive it and stay where it is.
  ExactRead Reader() {
    return [this](std::uint8_t* data, std::size_t size) {
      // at never passes bytes.size(), so the subtraction cannot wrap. The check precedes the copy,
      // so a refused read delivers nothing and is not logged.
      if (size > bytes.size() - at) throw ToolError("Stream read error");
      std::memcpy(data, bytes.data() + at, size);
      at += size;
      reads.push_back(size);
    };
  }
};

TEST(FilePieces, EveryByteArrivesOnceInOrderThroughPageAlignedPieces) {
  constexpr std::size_t kPiece = 65536;
  // Size 0 must cause no read and no piece. The last size, 197319, gives three full pieces and one
  // of 711.
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, kPiece - 1, kPiece, kPiece + 1, 3 * kPiece + 711}) {
    SCOPED_TRACE(size);
    Source source(size);
    Bytes received;
    std::vector<std::size_t> pieces;
    ReadInPieces(size, source.Reader(), [&](std::span<const std::uint8_t> piece) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(piece.data()) % 4096, 0u);
      received.insert(received.end(), piece.begin(), piece.end());
      pieces.push_back(piece.size());
    });
    EXPECT_EQ(received, source.bytes);
    EXPECT_EQ(pieces, source.reads);
    EXPECT_TRUE(std::all_of(pieces.begin(), pieces.end(),
                            [](std::size_t n) { return n > 0 && n <= kPiece; }));
  }
}

TEST(FilePieces, AnImageHoldsExactlyTheBytesRead) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{711}, std::size_t{200000}}) {
    Source source(size);
    const Bytes image = ReadImage(size, source.Reader());
    EXPECT_EQ(image, source.bytes);
  }
}

TEST(FilePieces, AShortSourceFailsTheReadAndHandsOnNothingOfTheMissingPiece) {
  // The source holds 65546 bytes and 131072 are asked for. The first read takes 65536; the second
  // wants as many again, finds 10 and raises before the sink is called, so handed stays at 65536.
  Source source(65536 + 10);
  std::size_t handed = 0;
  try {
    ReadInPieces(2 * 65536, source.Reader(),
                 [&](std::span<const std::uint8_t> piece) { handed += piece.size(); });
    ADD_FAILURE() << "a short source was read whole";
  } catch (const ToolError& e) {
    EXPECT_STREQ(e.what(), "Stream read error");
  }
  EXPECT_EQ(handed, 65536u);
  Source short_image(5);
  EXPECT_THROW(ReadImage(6, short_image.Reader()), ToolError);
}

}  // namespace
}  // namespace corvane::platform
