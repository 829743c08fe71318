#include "platform/file_pieces.h"

#include <algorithm>
#include <memory>

#include "platform/memory_advice.h"

namespace corvane::platform {

namespace {

// 32 to 64 KiB measured fastest for hashing a large file; larger pieces no
// longer stay in the first-level caches.
constexpr std::size_t kPieceBytes = std::size_t{1} << 16;

struct alignas(4096) Piece {
  std::uint8_t bytes[kPieceBytes];
};

}  // namespace

void ReadInPieces(std::uint64_t size, const ExactRead& read, const PieceSink& take) {
  if (size == 0) return;
  // Left uninitialised: every byte handed on was read first.
  const std::unique_ptr<Piece> piece(new Piece);
  for (std::uint64_t left = size; left > 0;) {
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(left, kPieceBytes));
    read(piece->bytes, count);
    take(std::span<const std::uint8_t>(piece->bytes, count));
    left -= count;
  }
}

Bytes ReadImage(std::uint64_t size, const ExactRead& read) {
  Bytes image;
  ReserveAdvised(image, static_cast<std::size_t>(size));
  ReadInPieces(size, read, [&image](std::span<const std::uint8_t> piece) {
    image.insert(image.end(), piece.begin(), piece.end());
  });
  return image;
}

}  // namespace corvane::platform
