#include "install/offline.h"

#include "platform/unavailable.h"

namespace corvane {

void RequireOffline(const std::string&) { FailUnavailable(); }

}  // namespace corvane
