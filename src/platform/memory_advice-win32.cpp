#include "platform/memory_advice.h"

namespace corvane::platform {

// Large pages on Windows need a privilege the operator's account does not
// hold; the buffers stay as they are.
void AdviseHugePages(const void*, std::size_t) {}

}  // namespace corvane::platform
