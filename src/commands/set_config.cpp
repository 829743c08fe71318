// set-config ROOT REQUEST.ini [--apply]: the public fields of velkor.dat
// that the request's Fields section names.
#include "commands/data_file_write.h"
#include "edits/config_edit.h"
#include "platform/arguments.h"
#include "platform/path_text.h"

namespace corvane {

void RunSetConfig(const Arguments& args, Output& out, WritePreview* preview) {
  const bool apply = AcceptApplyArguments(args, 3, "Use command ROOT REQUEST [--apply].");
  const OpenedInstallation installation = OpenEditedInstallation(args[1]);
  const EntryList request = ReadFieldsRequest(args[2]);
  DatWrite write;
  write.root = installation.root;
  write.target = platform::JoinPath(installation.root, "velkor.dat");
  write.current = installation.config;
  write.updated = EditPublicConfig(write.current, installation.index, request);
  ReportEdit(out, "set-config", write, apply, preview);
}

}  // namespace corvane
