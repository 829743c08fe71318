// schema ROOT FILE: the layout of one record of a catalogued DAT file, from
// records.112; the file itself is never read.
#include "commands/record_file.h"
#include "layout/layout_lines.h"
#include "platform/output.h"
#include "write/report.h"

namespace corvane {

void RunSchema(const Arguments& args, Output& out, WritePreview*) {
  AcceptArgumentCount(args, 3, "Use schema ROOT FILE.");
  // The catalog that holds the layout lives as long as `file`.
  const RecordFile file = OpenRecordFile(args, RecordAccess::kLayout);
  const TResolvedDat& dat = file.dat;
  out.Line(std::string("File=") + dat.Row.FileName);
  PrintTypeLayout(out, dat.Row.RecordTypeName, *dat.Type);
}

}  // namespace corvane
