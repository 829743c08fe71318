/*
 * Lists a plan's changed files as JSON, capturing the text PrintRecordChange writes for each.
 */
#include "state/dsc_changes.h"

#include "change/record_change.h"
#include "layout/load_catalog.h"
#include "state/dsc_instance.h"

namespace corvane {

nlohmann::ordered_json PendingChanges(const StatePlan& plan) {
  // Starting from an array makes an unchanged plan give [], where a default-constructed value
  // would be null.
  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  for (const PlannedFile& file : plan.files) {
    if (!file.Changed()) continue;
    StringOutput change;
    PrintRecordChange(change, RecordTypeOf(*plan.catalog, RequireDataFile(file.name)), file.before,
                      file.after);
    files.push_back({{"file", JsonText(file.name)}, {"changes", JsonLineArray(change.Text())}});
  }
  return files;
}

}  // namespace corvane
