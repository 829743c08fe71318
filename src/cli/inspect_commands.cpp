#include "cli/inspect_commands.h"

#include "platform/unavailable.h"

namespace corvane {

void RunInspect(const Arguments&, Output&) { FailUnavailable(); }
void RunGet(const Arguments&, Output&) { FailUnavailable(); }

void RunProfile(const Arguments& args, Output&) {
  AcceptArgumentCount(args, 2, "Use profile ROOT.");
  FailUnavailable();
}

void RunCheckOffline(const Arguments& args, Output&) {
  AcceptArgumentCount(args, 2, "Use check-offline ROOT.");
  FailUnavailable();
}

}  // namespace corvane
