// ban-event ROOT REQUEST.ini [--apply]: the managed ban event of event.dat,
// appended or changed.
#include "edits/ban_event.h"
#include "commands/data_file_write.h"
#include "platform/arguments.h"

namespace corvane {

void RunBanEvent(const Arguments& args, Output& out, WritePreview* preview) {
  const bool apply = AcceptApplyArguments(args, 3, "Use command ROOT REQUEST [--apply].");
  const OpenedInstallation installation = OpenEditedInstallation(args[1]);
  const EntryList request = ReadFieldsRequest(args[2]);
  DatWrite write = ReadDataFile(installation, "event.dat");
  write.updated = EditBanEvent(write.current, request);
  ReportEdit(out, "ban-event", write, apply, preview);
}

}  // namespace corvane
