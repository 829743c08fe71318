// disable-servers ROOT [--apply]: every server record of servers.dat made
// inactive.
#include "commands/data_file_write.h"
#include "edits/server_records.h"
#include "platform/arguments.h"

namespace corvane {

void RunDisableServers(const Arguments& args, Output& out, WritePreview* preview) {
  const bool apply = AcceptApplyArguments(args, 2, "Use disable-servers ROOT [--apply].");
  const OpenedInstallation installation = OpenEditedInstallation(args[1]);
  DatWrite write = ReadDataFile(installation, "servers.dat");
  write.updated = DisableServers(write.current);
  ReportEdit(out, "disable-servers", write, apply, preview);
}

}  // namespace corvane
