#include <cerrno>

#include "platform/system_text.h"
#include "support/platform_facts.h"

namespace corvane::testing {

std::string MissingFileText() { return platform::SystemErrorText(ENOENT); }

}  // namespace corvane::testing
