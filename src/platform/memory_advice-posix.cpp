#include <sys/mman.h>

#include <cstdint>

#include "platform/memory_advice.h"

namespace corvane::platform {

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

}  // namespace

void AdviseHugePages(const void* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
  if (size < kHugePageWorthy) return;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  // The whole pages the buffer touches: the kernel backs a huge page only
  // where its 2 MiB lie inside one mapping, and it starts a mapping whose
  // length is a multiple of 2 MiB (a 16 MiB image's) on such a boundary, a
  // few bytes before the buffer itself. What the range holds beyond the
  // buffer is advised too, which is harmless.
  const std::uintptr_t first = start & ~(kHugePage - 1);
  const std::uintptr_t end = (start + size + kHugePage - 1) & ~(kHugePage - 1);
  // Outside the PosixCalls table: a refusal changes nothing but the speed
  // (a range that reaches past the mapping is still advised where mapped).
  (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace corvane::platform
