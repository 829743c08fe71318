#include <cerrno>

#include "platform/guid.h"
#include "platform/posix_calls.h"

namespace corvane::platform {

std::optional<Guid> CreateGuid() {
  std::uint8_t bytes[16];
  std::size_t done = 0;
  while (done < sizeof bytes) {
    ssize_t n = PortPosixCalls().Getrandom(bytes + done, sizeof bytes - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    done += static_cast<std::size_t>(n);
  }
  // The bytes are read in text order, so the version digit is the first one
  // of the third group and the variant bits lead the fourth, as RFC 4122 has it.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  Guid guid;
  guid.data1 = static_cast<std::uint32_t>(bytes[0]) << 24 |
               static_cast<std::uint32_t>(bytes[1]) << 16 |
               static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
  guid.data2 = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
  guid.data3 = static_cast<std::uint16_t>(bytes[6] << 8 | bytes[7]);
  for (int i = 0; i < 8; ++i) guid.data4[i] = bytes[8 + i];
  return guid;
}

}  // namespace corvane::platform
