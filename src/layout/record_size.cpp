#include "layout/record_size.h"

#include "install/installation.h"
#include "layout/load_catalog.h"

namespace corvane {

std::int32_t RecordSizeOf(const std::string& root, const std::string& file_name) {
  // The catalog goes away with this scope, on every path out.
  const std::unique_ptr<TRecordCatalog> catalog = LoadRecordCatalog(root);
  const Bytes config =
      OpenResolvedInstallation(root, InstallAccess::kConfig, {.load_config = LoadCatalogConfig})
          .config;
  // Only the size is needed, which is known without the leaves.
  return ResolveDat(root, file_name, *catalog, config, TypeLeaves::kAsDeclared).Type->Size;
}

std::int32_t DeclaredRecordSizeOf(const std::string& root, const std::string& file_name) {
  const std::unique_ptr<TRecordCatalog> catalog = LoadRecordCatalog(root);
  return RecordTypeOf(*catalog, RequireDataFile(file_name), TypeLeaves::kAsDeclared).Size;
}

}  // namespace corvane
