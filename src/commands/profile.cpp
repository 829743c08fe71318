// profile ROOT: the qualified profile of the installation; velkor.dat is not
// read.
#include "install/installation.h"
#include "platform/arguments.h"
#include "platform/output.h"
#include "write/report.h"

namespace corvane {

void RunProfile(const Arguments& args, Output& out, WritePreview*) {
  AcceptArgumentCount(args, 2, "Use profile ROOT.");
  const DataProfile& profile = *OpenInstallation(args[1], InstallAccess::kQualifiedBinary).profile;
  out.Line(std::string("Profile=") + profile.Name);
  out.Line(std::string("RecordsSHA256=") + profile.RecordsSHA256);
  out.Line("RecordBytes=" + std::to_string(profile.RecordBytes));
}

}  // namespace corvane
