// set-server ROOT PROTOCOL REQUEST.ini [--apply]: the server record of one
// protocol in servers.dat.
#include "commands/data_file_write.h"
#include "edits/server_records.h"
#include "platform/arguments.h"

namespace corvane {

void RunSetServer(const Arguments& args, Output& out, WritePreview* preview) {
  const bool apply =
      AcceptApplyArguments(args, 4, "Use set-server ROOT PROTOCOL REQUEST [--apply].");
  const OpenedInstallation installation = OpenEditedInstallation(args[1]);
  const EntryList request = ReadFieldsRequest(args[3]);
  DatWrite write = ReadDataFile(installation, "servers.dat");
  write.updated = EditServerRecord(write.current, args[2], request);
  ReportEdit(out, "set-server", write, apply, preview);
}

}  // namespace corvane
