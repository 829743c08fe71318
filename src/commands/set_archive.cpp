// set-archive ROOT EXT OSTYPE REQUEST.ini [--apply]: the archive record of
// one extension and operating system, changed or appended.
#include "commands/archive_file.h"
#include "edits/archive_records.h"
#include "platform/output.h"
#include "request/request_file.h"

namespace corvane {

void RunSetArchive(const Arguments& args, Output& out, WritePreview* preview) {
  const bool apply =
      AcceptApplyArguments(args, 5, "Use set-archive ROOT EXT OSTYPE REQUEST [--apply].");
  ArchiveFile file = ReadArchiveFile(args, InstallAccess::kQualifiedConfig);
  DatWrite& write = file.write;

  const EntryList request = ParseFieldsRequest(args[4]);
  write.updated = write.current;
  ApplyArchiveRequest(write.updated, file.ext, file.os_type, request);

  WriteReport report;
  report.operation = "set-archive";
  report.plan_lines.push_back(
      {"Record", write.updated.size() > write.current.size() ? "New" : "Existing"});
  report.digest_key = "ArchiveSHA256";
  ReportDatWrite(out, report, write, apply, preview);
}

}  // namespace corvane
