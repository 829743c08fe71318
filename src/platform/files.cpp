#include "platform/files.h"

namespace corvane::platform {

std::string OpenFailureMessage(const std::string& path, const std::string& system_text) {
  return "Unable to open file \"" + path + "\": " + system_text;
}

}  // namespace corvane::platform
