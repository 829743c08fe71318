#include "state/dsc_changes.h"

#include <string_view>

#include "change/record_change.h"
#include "layout/load_catalog.h"
#include "state/dsc_instance.h"

namespace corvane {

namespace {

// The CR LF lines of `text`, each as a JSON string.
nlohmann::ordered_json LineArray(std::string_view text) {
  nlohmann::ordered_json lines = nlohmann::ordered_json::array();
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    lines.push_back(JsonText(text.substr(0, end)));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 2);
  }
  return lines;
}

}  // namespace

nlohmann::ordered_json PendingChanges(const StatePlan& plan) {
  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  for (const PlannedFile& file : plan.files) {
    if (!file.Changed()) continue;
    StringOutput change;
    PrintRecordChange(change, RecordTypeOf(*plan.catalog, RequireDataFile(file.name)), file.before,
                      file.after);
    files.push_back({{"file", JsonText(file.name)}, {"changes", LineArray(change.Text())}});
  }
  return files;
}

}  // namespace corvane
