#include "hash/hash_file.h"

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
  Bytes bytes = file.ReadAll(size);
  return Sha256Hex(bytes);
}

}  // namespace corvane
