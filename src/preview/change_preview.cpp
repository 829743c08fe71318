#include "preview/change_preview.h"

#include <memory>
#include <optional>

#include "change/record_change.h"
#include "layout/load_catalog.h"
#include "platform/ascii.h"
#include "platform/path_text.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

// The refusal every command that reads the data directory would give after
// a write of the configuration record that changes DataPath, or places an
// absent one; none when the new directory resolves or DataPath stays as it
// is.
std::optional<std::string> DataDirectoryWarning(const TDataFile& row, const DatWrite& write) {
  if (!row.MainConfig || (!write.target_absent &&
                          DataDirectoryText(write.current) == DataDirectoryText(write.updated))) {
    return std::nullopt;
  }
  try {
    ResolveDataDirectory(write.updated);
  } catch (const ToolError& refusal) {
    return refusal.Message();
  }
  return std::nullopt;
}

}  // namespace

void ChangePreview::Show(Output& out, const DatWrite& write) {
  // The command has proven the installation already; the catalog is read
  // again here and freed on every path out.
  const std::unique_ptr<TRecordCatalog> catalog = LoadRecordCatalog(write.root);
  const TDataFile row = RequireDataFile(platform::FileNameOf(write.target));
  const TRecordType& type = RecordTypeOf(*catalog, row);
  // An unchanged file is not written, so an apply meets none of this.
  if (write.updated != write.current) {
    const ApplyTarget target = CheckApplyTarget(write);
    out.Line("Target=" + DisplayText(target.path));
    if (target.refusal) out.Line("Refusal=" + *target.refusal);
    if (const auto warning = DataDirectoryWarning(row, write)) out.Line("Warning=" + *warning);
  }
  PrintRecordChange(out, type, write.current, write.updated);
}

}  // namespace corvane
