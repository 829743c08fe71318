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
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (start + size) & ~(kHugePage - 1);
  if (end <= first) return;
  // Outside the PosixCalls table: a refusal changes nothing but the speed.
  (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace corvane::platform
