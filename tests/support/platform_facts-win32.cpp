/*
 * Looks up the system's own text for four failures by Windows error code.
 */
#include <windows.h>

#include "platform/system_text.h"
#include "support/platform_facts.h"

namespace corvane::testing {

std::string MissingFileText() { return platform::SystemErrorText(ERROR_FILE_NOT_FOUND); }
std::string DiskFullText() { return platform::SystemErrorText(ERROR_DISK_FULL); }
std::string ClosedStreamText() { return platform::SystemErrorText(ERROR_INVALID_HANDLE); }
// A write to a pipe whose other end is closing reports ERROR_NO_DATA.
std::string ClosedPipeText() { return platform::SystemErrorText(ERROR_NO_DATA); }

}  // namespace corvane::testing
