#include "layout/reference_layouts.h"

#include <memory>
#include <string>
#include <vector>

#include "layout/leaf_fields.h"
#include "layout/load_catalog.h"
#include "layout/records_file.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

// The catalogs of the reference releases, read as every program reads a
// records.112.
const std::vector<std::unique_ptr<TRecordCatalog>>& ReferenceCatalogs() {
  static const std::vector<std::unique_ptr<TRecordCatalog>> catalogs = [] {
    std::vector<std::unique_ptr<TRecordCatalog>> made;
    for (const ReferenceRecords& records : ReferenceRecordsTexts()) {
      made.push_back(LoadRecordsText(std::string(records.text)));
    }
    return made;
  }();
  return catalogs;
}

}  // namespace

bool AnyReleaseHoldsField(const TDataFile& row, std::string_view name) {
  for (const std::unique_ptr<TRecordCatalog>& catalog : ReferenceCatalogs()) {
    try {
      if (FindLeaf(RecordTypeOf(*catalog, row), name)) return true;
    } catch (const ToolError&) {
      // The release has no storable layout of this file.
    }
  }
  return false;
}

}  // namespace corvane
