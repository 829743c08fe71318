// list ROOT FILE [FIELD ...]: every record of a catalogued DAT file, its
// fields (or the named ones) in layout order, never a credential.
#include <span>

#include "commands/record_file.h"
#include "layout/record_list.h"
#include "layout/request_edit.h"
#include "platform/output.h"
#include "platform/tool_error.h"
#include "write/report.h"

namespace corvane {

void RunList(const Arguments& args, Output& out, WritePreview*) {
  if (args.size() < 3) throw ToolError("Use list ROOT FILE [FIELD ...].");
  const RecordFile file = OpenRecordFile(args, RecordAccess::kRead);
  const TResolvedDat& dat = file.dat;
  const Bytes image = ReadDataImage(dat, file.config);
  const std::vector<TLeaf> leaves =
      ListedLeaves(*dat.Type, std::span<const std::string>(args).subspan(3));
  out.Line(std::string("File=") + dat.Row.FileName);
  out.Line("Records=" + std::to_string(image.size() / static_cast<std::size_t>(dat.Type->Size)));
  PrintRecordValues(out, image, dat.Type->Size, leaves);
}

}  // namespace corvane
