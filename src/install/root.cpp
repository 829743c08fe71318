#include "install/root.h"

#include "platform/unavailable.h"

namespace corvane {

std::string ExpandPath(const std::string&) { FailUnavailable(); }
std::string ResolveRoot(const std::string&) { FailUnavailable(); }

}  // namespace corvane
