#include "preview/change_preview.h"

#include <memory>

#include "change/record_change.h"
#include "layout/load_catalog.h"
#include "write/target_rules.h"

namespace corvane {

void ChangePreview::Show(Output& out, const DatWrite& write) {
  // The command has proven the installation already; the catalog is read
  // again here and freed on every path out.
  const std::unique_ptr<TRecordCatalog> catalog = LoadRecordCatalog(write.root);
  const TDataFile row = RequireDataFile(FileNameOf(write.target));
  PrintRecordChange(out, RecordTypeOf(*catalog, row), write.current, write.updated);
}

}  // namespace corvane
