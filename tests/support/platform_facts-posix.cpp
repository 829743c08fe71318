/*
 * Looks up the system's own text for four failures by errno code, so expected messages follow the
 * machine running the tests.
 */
#include <cerrno>

#include "platform/system_text.h"
#include "support/platform_facts.h"

namespace corvane::testing {

std::string MissingFileText() { return platform::SystemErrorText(ENOENT); }
std::string DiskFullText() { return platform::SystemErrorText(ENOSPC); }
std::string ClosedStreamText() { return platform::SystemErrorText(EBADF); }
std::string ClosedPipeText() { return platform::SystemErrorText(EPIPE); }

}  // namespace corvane::testing
