#include "layout/request_edit.h"

#include <algorithm>
#include <string>

#include "layout/load_catalog.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

// A configuration record whose data-version header changed would no longer
// load, and with it every later command, restore included, would refuse the
// installation; so the header is not a field that set-record may change.
constexpr std::size_t kHeaderBytes = 9;

void RequireHeaderKept(const TDataFile& row, const Bytes& before, const Bytes& after) {
  if (row.MainConfig && !std::equal(before.begin(), before.begin() + kHeaderBytes, after.begin())) {
    throw ToolError("The data-version header of velkor.dat cannot be changed.");
  }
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

void ParseRequestSections(const std::vector<RequestLine>& request, RequestSections& sections) {
  sections.match.Clear();
  sections.fields.Clear();
  sections.options.Clear();
  ParseSectionRequestLines(request, sections.match, sections.fields, sections.options,
                           EntryText::kViewed);
}

RecordEdit EditParsedRequestInPlace(const TResolvedDat& dat, Bytes& image,
                                    const RequestSections& sections, RecordIndex& index) {
  const Bytes header(image.begin(), image.begin() + (dat.Row.MainConfig ? kHeaderBytes : 0));
  RecordEdit edit = EditRecordsInPlace(dat.Row, *dat.Type, image, sections.match, sections.fields,
                                       sections.options, index);
  if (dat.Row.MainConfig) RequireHeaderKept(dat.Row, header, image);
  return edit;
}

RecordEdit EditByRequestInPlace(const TResolvedDat& dat, Bytes& image,
                                const std::vector<RequestLine>& request, RecordIndex& index,
                                RequestSections& sections) {
  ParseRequestSections(request, sections);
  return EditParsedRequestInPlace(dat, image, sections, index);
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

}  // namespace corvane
