// check-offline ROOT: the qualified installation, then the proof that no
// program runs from it. The writer lock is never tried.
#include "install/installation.h"
#include "install/offline.h"
#include "platform/arguments.h"
#include "platform/output.h"
#include "write/report.h"

namespace corvane {

void RunCheckOffline(const Arguments& args, Output& out, WritePreview*) {
  AcceptArgumentCount(args, 2, "Use check-offline ROOT.");
  RequireOffline(OpenInstallation(args[1], InstallAccess::kQualifiedBinary).root);
  out.Line("State=Stopped");
}

}  // namespace corvane
