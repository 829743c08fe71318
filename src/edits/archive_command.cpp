/*
 * Carries out get-archive and set-archive. Each checks its argument count and then calls
 * ReadArchiveFile, which turns the key and the root into the current bytes of archive.dat. The
 * read path prints the matching record or Found=false. The write path edits a second buffer and
 * hands both to ReportDatWrite with the apply flag and the preview.
 */
#include "edits/archive_command.h"

#include <cstdint>
#include <optional>
#include <string>

#include "edits/archive_records.h"
#include "edits/data_directory.h"
#include "install/native_binary.h"
#include "install/profiles.h"
#include "install/root.h"
#include "layout/load_catalog.h"
#include "platform/tool_error.h"
#include "request/request_file.h"
#include "write/report.h"

namespace corvane {

namespace {

// Finds and prints one record.
void PrintFoundArchive(const Bytes& bytes, const std::string& ext, std::uint8_t os_type,
                       Output& out) {
  const std::optional<std::size_t> start = FindArchiveRecord(bytes, ext, os_type);
  if (!start) {
    out.Line("Found=false");
    return;
  }
  PrintArchiveRecord(bytes, *start, out);
}

// What both commands read: the record's key from the command line, then
// archive.dat of an A49 installation, which set-archive also qualifies (a
// read needs no qualified executable).
struct ArchiveFile {
  std::string ext;
  std::uint8_t os_type = 0;
  DatWrite write;
};

enum class ArchiveAccess { kRead, kWrite };

// The key is checked before the disk is touched, so a mistyped extension or OS type fails first.
// The profile check precedes qualification, which runs only for writing.
ArchiveFile ReadArchiveFile(const Arguments& args, ArchiveAccess access) {
  ArchiveFile file;
  file.ext = NormalizeArchiveExtension(args[2]);
  file.os_type = ParseOSType(args[3]);

  const std::string root = ResolveRoot(args[1]);
  const ProfileIndex index = DetectProfile(root);
  if (std::string(Profile(index).Name) != kWritableProfileName) {
    throw ToolError("Archive records are qualified for A49 only.");
  }
  if (access == ArchiveAccess::kWrite) QualifyNativeBinary(root, Profile(index).Name);
  const Bytes config = LoadCatalogConfig(root, index);

  file.write.root = root;
  file.write.target = LocateDataDat(config, "archive.dat");
  file.write.current = ReadCatalogDat(file.write.target, ResolveDataDirectory(config));
  return file;
}

}  // namespace

void RunGetArchive(const Arguments& args, Output& out) {
  AcceptArgumentCount(args, 4, "Use get-archive ROOT EXT OSTYPE.");
  const ArchiveFile file = ReadArchiveFile(args, ArchiveAccess::kRead);
  PrintFoundArchive(file.write.current, file.ext, file.os_type, out);
}

void RunSetArchive(const Arguments& args, Output& out, WritePreview* preview) {
  const bool apply =
      AcceptApplyArguments(args, 5, "Use set-archive ROOT EXT OSTYPE REQUEST [--apply].");
  ArchiveFile file = ReadArchiveFile(args, ArchiveAccess::kWrite);
  DatWrite& write = file.write;

  const EntryList request = ParseFieldsRequest(args[4]);
  // The edit works on a copy, because current must stay as read for the size comparison below and
  // for the report.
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
