#include "hash/hash_file.h"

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
  Sha256Stream stream;
  file.ReadPieces(size, [&stream](std::span<const std::uint8_t> piece) { stream.Update(piece); });
  return stream.FinalHex();
}

}  // namespace corvane
