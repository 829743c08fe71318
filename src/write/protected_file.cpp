/*
 * Forwards protected creation and whole-file reads to the system disk; the read passes no size
 * limit.
 */
#include "write/protected_file.h"

#include "platform/disk.h"

namespace corvane {

void WriteProtectedNewFile(const std::string& path, const Bytes& data) {
  platform::SystemDisk().WriteProtectedNewFile(path, data);
}

Bytes ReadFileBytes(const std::string& path) {
  return platform::SystemDisk().ReadWholeFile(path, std::nullopt);
}

}  // namespace corvane
