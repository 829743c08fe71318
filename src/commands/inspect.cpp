// inspect ROOT: the profile, the size and digests of velkor.dat; writes are
// never enabled. The root is only expanded, never resolved.
#include "hash/sha256.h"
#include "install/installation.h"
#include "layout/load_catalog.h"
#include "platform/arguments.h"
#include "platform/output.h"
#include "write/report.h"

namespace corvane {

void RunInspect(const Arguments& args, Output& out, WritePreview*) {
  const OpenedInstallation installation = OpenInstallation(
      args[1], InstallAccess::kConfigAtExpandedPath, {.load_config = LoadCatalogConfig});
  // Nothing is printed until every load has succeeded.
  const DataProfile& profile = *installation.profile;
  out.Line(std::string("Profile=") + profile.Name);
  out.Line(std::string("DataVersion=") + profile.DataVersion);
  out.Line("RecordBytes=" + std::to_string(installation.config.size()));
  out.Line(std::string("RecordsSHA256=") + profile.RecordsSHA256);
  out.Line("ConfigSHA256=" + Sha256Hex(installation.config));
  out.Line("WritesEnabled=false");
}

}  // namespace corvane
