// set-record ROOT FILE REQUEST.ini [--apply]: the records of a catalogued
// DAT file that the request's Match section selects, changed by its Fields
// section, or one record appended.
#include "commands/record_file.h"
#include "layout/request_edit.h"
#include "platform/output.h"
#include "write/report.h"

namespace corvane {

void RunSetRecord(const Arguments& args, Output& out, WritePreview* preview) {
  const bool apply = AcceptApplyArguments(args, 4, "Use set-record ROOT FILE REQUEST [--apply].");
  const RecordFile file = OpenRecordFile(args, RecordAccess::kWrite);
  Bytes image = ReadDataImage(file.dat, file.config);
  RecordEdit edit = EditByRequest(file.dat, image, args[3]);

  const std::string index = std::to_string(edit.index);
  WriteReport report;
  report.operation = "set-record";
  report.unchanged_lines = {{"Record", index}};
  report.plan_lines = {{"Record", edit.appended ? "New" : index}};
  report.applied_lines = {{"Record", index}};
  report.digest_key = "DataSHA256";
  const DatWrite write{file.root, file.dat.Path, std::move(image), std::move(edit.updated),
                       file.dat.Type->Size};
  ReportDatWrite(out, report, write, apply, preview);
}

}  // namespace corvane
