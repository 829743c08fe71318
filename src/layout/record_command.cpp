#include "layout/record_command.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string>

#include "install/native_binary.h"
#include "install/profiles.h"
#include "install/root.h"
#include "layout/layout_lines.h"
#include "layout/load_catalog.h"
#include "layout/record_edit.h"
#include "layout/record_list.h"
#include "platform/tool_error.h"
#include "request/request_file.h"
#include "write/report.h"

namespace corvane {

namespace {

void PrintSchema(Output& out, const TResolvedDat& dat) {
  out.Line(std::string("File=") + dat.Row.FileName);
  PrintTypeLayout(out, dat.Row.RecordTypeName, *dat.Type);
}

void ListRecords(Output& out, const TResolvedDat& dat, const Bytes& image,
                 std::span<const std::string> names) {
  const std::vector<TLeaf> leaves = ListedLeaves(*dat.Type, names);
  out.Line(std::string("File=") + dat.Row.FileName);
  out.Line("Records=" + std::to_string(image.size() / static_cast<std::size_t>(dat.Type->Size)));
  PrintRecordValues(out, image, dat.Type->Size, leaves);
}

// A configuration record whose data-version header changed would no longer
// load, and with it every later command, restore included, would refuse the
// installation; so the header is not a field that set-record may change.
constexpr std::size_t kHeaderBytes = 9;

void RequireHeaderKept(const TDataFile& row, const Bytes& before, const Bytes& after) {
  if (row.MainConfig && !std::equal(before.begin(), before.begin() + kHeaderBytes, after.begin())) {
    throw ToolError("The data-version header of velkor.dat cannot be changed.");
  }
}

void SetRecord(Output& out, const std::string& root, const TResolvedDat& dat, Bytes image,
               const std::string& request, bool apply, WritePreview* preview) {
  RecordEdit edit = EditByRequest(dat, image, request);

  const std::string index = std::to_string(edit.index);
  WriteReport report;
  report.operation = "set-record";
  report.unchanged_lines = {{"Record", index}};
  report.plan_lines = {{"Record", edit.appended ? "New" : index}};
  report.applied_lines = {{"Record", index}};
  report.digest_key = "DataSHA256";
  const DatWrite write{root, dat.Path, std::move(image), std::move(edit.updated), dat.Type->Size};
  ReportDatWrite(out, report, write, apply, preview);
}

// The installation and the named file of its catalog: what all three
// commands read before they differ. Only set-record, which may write, needs
// the qualified executable, even for a plan; the schema only walks the
// leaves, the other two look them up.
struct RecordFile {
  std::string root;
  Bytes config;
  std::unique_ptr<TRecordCatalog> catalog;
  TResolvedDat dat;
};

enum class RecordAccess { kLayout, kRead, kWrite };

RecordFile OpenRecordFile(const Arguments& args, RecordAccess access) {
  RecordFile file;
  file.root = ResolveRoot(args[1]);
  const ProfileIndex index = DetectProfile(file.root);
  if (access == RecordAccess::kWrite) QualifyNativeBinary(file.root, Profile(index).Name);
  file.config = LoadCatalogConfig(file.root, index);
  file.catalog = LoadRecordCatalog(file.root);
  file.dat =
      ResolveDat(file.root, args[2], *file.catalog, file.config,
                 access == RecordAccess::kLayout ? TypeLeaves::kAsDeclared : TypeLeaves::kMade);
  return file;
}

}  // namespace

RecordEdit EditByRequest(const TResolvedDat& dat, const Bytes& image, const std::string& request) {
  RequestSections sections;
  ParseSectionRequest(request, sections.match, sections.fields, sections.options);
  RecordEdit edit =
      EditRecords(dat.Row, *dat.Type, image, sections.match, sections.fields, sections.options);
  RequireHeaderKept(dat.Row, image, edit.updated);
  return edit;
}

RecordEdit EditByRequestInPlace(const TResolvedDat& dat, Bytes& image,
                                const std::vector<RequestLine>& request, RecordIndex& index,
                                RequestSections& sections) {
  sections.match.Clear();
  sections.fields.Clear();
  sections.options.Clear();
  ParseSectionRequestLines(request, sections.match, sections.fields, sections.options,
                           EntryText::kViewed);
  const Bytes header(image.begin(), image.begin() + (dat.Row.MainConfig ? kHeaderBytes : 0));
  RecordEdit edit = EditRecordsInPlace(dat.Row, *dat.Type, image, sections.match, sections.fields,
                                       sections.options, index);
  if (dat.Row.MainConfig) RequireHeaderKept(dat.Row, header, image);
  return edit;
}

Bytes ReadDataImage(const TResolvedDat& dat, const Bytes& config) {
  Bytes image =
      dat.Row.MainConfig ? config : ReadCatalogDat(dat.Path, ResolveDataDirectory(config));
  const std::size_t size = static_cast<std::size_t>(dat.Type->Size);
  if (image.size() % size != 0 || (dat.Row.SingleRecord && image.size() != size)) {
    throw ToolError(std::string(dat.Row.FileName) + " size does not match " +
                    dat.Row.RecordTypeName + ".");
  }
  return image;
}

void RunSchema(const Arguments& args, Output& out) {
  AcceptArgumentCount(args, 3, "Use schema ROOT FILE.");
  // The layout alone: the file itself is never read.
  PrintSchema(out, OpenRecordFile(args, RecordAccess::kLayout).dat);
}

void RunList(const Arguments& args, Output& out) {
  if (args.size() < 3) throw ToolError("Use list ROOT FILE [FIELD ...].");
  const RecordFile file = OpenRecordFile(args, RecordAccess::kRead);
  ListRecords(out, file.dat, ReadDataImage(file.dat, file.config),
              std::span<const std::string>(args).subspan(3));
}

void RunSetRecord(const Arguments& args, Output& out, WritePreview* preview) {
  const bool apply = AcceptApplyArguments(args, 4, "Use set-record ROOT FILE REQUEST [--apply].");
  const RecordFile file = OpenRecordFile(args, RecordAccess::kWrite);
  SetRecord(out, file.root, file.dat, ReadDataImage(file.dat, file.config), args[3], apply,
            preview);
}

}  // namespace corvane
