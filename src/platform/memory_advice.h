#pragma once

#include <cstddef>

namespace corvane::platform {

// Buffers of at least this many bytes are worth backing by huge pages.
inline constexpr std::size_t kHugePageWorthy = std::size_t{4} << 20;

// Asks the system to back the whole 2 MiB pages inside [data, data + size)
// with huge pages when they are first touched, so that a large buffer costs
// a few page faults instead of one per 4 KiB. Advice only: the bytes and
// every result stay the same whether the system takes it or not, so a
// refusal is ignored. On POSIX madvise(MADV_HUGEPAGE) for buffers of
// kHugePageWorthy bytes or more; nothing on Windows.
void AdviseHugePages(const void* data, std::size_t size);

// Reserves room for `size` elements of a buffer not yet filled (a string or
// Bytes) and advises huge pages for it before its first byte is written.
template <class Buffer>
void ReserveAdvised(Buffer& buffer, std::size_t size) {
  buffer.reserve(size);
  AdviseHugePages(buffer.data(), buffer.capacity() * sizeof(*buffer.data()));
}

}  // namespace corvane::platform
