// set ROOT FIELD VALUE [--apply]: one public string field of velkor.dat, at
// the profile's own offset.
#include "commands/config_write_report.h"
#include "install/installation.h"
#include "layout/load_catalog.h"
#include "platform/arguments.h"
#include "platform/path_text.h"
#include "write/set_field.h"

namespace corvane {

void RunSet(const Arguments& args, Output& out, WritePreview* preview) {
  const bool apply = AcceptApplyArguments(args, 4, "Use set ROOT FIELD VALUE [--apply].");
  // The executable is qualified before any plan; velkor.dat is read as every
  // DAT reader reads it (its plan and preview show what it holds), refused
  // when it is a file of personal data under another name.
  const OpenedInstallation installation = OpenInstallation(args[1], InstallAccess::kQualifiedConfig,
                                                           {.load_config = LoadCatalogConfig});
  const Bytes& config = installation.config;
  const DatWrite write{installation.root, platform::JoinPath(installation.root, "velkor.dat"),
                       config, SetConfigFieldBytes(config, *installation.profile, args[2], args[3]),
                       0};
  ReportConfigWrite(out, "set", *installation.profile, write, apply, preview);
}

}  // namespace corvane
