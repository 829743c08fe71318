#include "edits/archive_command.h"

#include <cstdint>
#include <optional>
#include <string>

#include "edits/archive_records.h"
#include "edits/data_directory.h"
#include "install/native_binary.h"
#include "install/profiles.h"
#include "install/root.h"
#include "platform/ascii.h"
#include "platform/tool_error.h"
#include "request/request_file.h"
#include "write/report.h"

namespace corvane {

namespace {

// Finds and prints one record: get-archive reads without the write
// qualification.
void GetArchive(const Bytes& bytes, const std::string& ext, std::uint8_t os_type, Output& out) {
  const std::optional<std::size_t> start = FindArchiveRecord(bytes, ext, os_type);
  if (!start) {
    out.Line("Found=false");
    return;
  }
  PrintArchiveRecord(bytes, *start, out);
}

}  // namespace

void RunArchiveCommand(const Arguments& args, Output& out, WritePreview* preview) {
  const bool get = AsciiLower(args.at(0)) == "get-archive";
  bool apply = false;
  if (get) {
    AcceptArgumentCount(args, 4, "Use get-archive ROOT EXT OSTYPE.");
  } else {
    apply = AcceptApplyArguments(args, 5, "Use set-archive ROOT EXT OSTYPE REQUEST [--apply].");
  }
  const std::string ext = NormalizeArchiveExtension(args[2]);
  const std::uint8_t os_type = ParseOSType(args[3]);

  const std::string root = ResolveRoot(args[1]);
  const ProfileIndex index = DetectProfile(root);
  if (std::string(Profile(index).Name) != kWritableProfileName) {
    throw ToolError("Archive records are qualified for A49 only.");
  }
  if (!get) QualifyNativeBinary(root, Profile(index).Name);
  const Bytes config = LoadConfigImage(root, index);

  DatWrite write;
  write.root = root;
  write.target = LocateDataDat(config, "archive.dat");
  write.current = ReadDatFile(write.target);
  if (get) {
    GetArchive(write.current, ext, os_type, out);
    return;
  }

  const EntryList request = ParseFieldsRequest(args[4]);
  write.updated = write.current;
  ApplyArchiveRequest(write.updated, ext, os_type, request);

  WriteReport report;
  report.operation = "set-archive";
  report.plan_lines.push_back(
      {"Record", write.updated.size() > write.current.size() ? "New" : "Existing"});
  report.digest_key = "ArchiveSHA256";
  ReportDatWrite(out, report, write, apply, preview);
}

}  // namespace corvane
