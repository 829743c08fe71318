#include "hash/hash_file.h"

#include <algorithm>
#include <memory>
#include <span>

#include "hash/sha256.h"
#include "platform/files.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {
constexpr std::uint64_t kHashedInputLimit = 67108864;  // 64 MiB
}

std::string HashFile(const std::string& path) {
  platform::InputFile file(path);
  // The limit is checked after the open, so a missing file reports the open.
  std::uint64_t size = file.Size();
  if (size > kHashedInputLimit) throw ToolError("Profile input exceeds the 64 MiB limit.");
  // The whole content is read once, in pieces through one buffer that stays
  // in the processor's cache: a fresh 64 MiB copy would cost more in page
  // faults than the hashing itself.
  constexpr std::size_t kPiece = 1 << 16;
  std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kPiece]);
  Sha256Stream stream;
  for (std::uint64_t left = size; left > 0;) {
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, kPiece));
    file.ReadInto(buffer.get(), piece);
    stream.Update(std::span<const std::uint8_t>(buffer.get(), piece));
    left -= piece;
  }
  return stream.FinalHex();
}

}  // namespace corvane
