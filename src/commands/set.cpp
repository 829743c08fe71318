// set ROOT FIELD VALUE [--apply]: one public string field of velkor.dat, at
// the profile's own offset.
#include "commands/config_write_report.h"
#include "install/installation.h"
#include "platform/arguments.h"
#include "platform/path_text.h"
#include "write/set_field.h"

namespace corvane {

void RunSet(const Arguments& args, Output& out, WritePreview* preview) {
  const bool apply = AcceptApplyArguments(args, 4, "Use set ROOT FIELD VALUE [--apply].");
  // The executable is qualified before any plan; velkor.dat is read without
  // the catalog's personal-data check, which only the DAT readers make.
  const OpenedInstallation installation =
      OpenInstallation(args[1], InstallAccess::kQualifiedConfig);
  const Bytes& config = installation.config;
  const DatWrite write{installation.root, platform::JoinPath(installation.root, "velkor.dat"),
                       config, SetConfigFieldBytes(config, *installation.profile, args[2], args[3]),
                       0};
  ReportConfigWrite(out, "set", *installation.profile, write, apply, preview);
}

}  // namespace corvane
