// get-archive ROOT EXT OSTYPE: the archive record of one extension and
// operating system in archive.dat, or Found=false.
#include <optional>

#include "commands/archive_file.h"
#include "edits/archive_records.h"
#include "platform/output.h"

namespace corvane {

void RunGetArchive(const Arguments& args, Output& out, WritePreview*) {
  AcceptArgumentCount(args, 4, "Use get-archive ROOT EXT OSTYPE.");
  const ArchiveFile file = ReadArchiveFile(args, InstallAccess::kConfig);
  const Bytes& bytes = file.write.current;
  const std::optional<std::size_t> start = FindArchiveRecord(bytes, file.ext, file.os_type);
  if (!start) {
    out.Line("Found=false");
    return;
  }
  PrintArchiveRecord(bytes, *start, out);
}

}  // namespace corvane
