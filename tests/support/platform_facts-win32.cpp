#include <windows.h>

#include "platform/system_text.h"
#include "support/platform_facts.h"

namespace corvane::testing {

std::string MissingFileText() { return platform::SystemErrorText(ERROR_FILE_NOT_FOUND); }

}  // namespace corvane::testing
