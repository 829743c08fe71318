/*
 * Opens the installation at args[1], loads its record catalog and resolves the file name in
 * args[2] against it; both words are indexed unchecked, so callers check the argument count first.
 */
#include "commands/record_file.h"

namespace corvane {

RecordFile OpenRecordFile(const Arguments& args, RecordAccess access) {
  OpenedInstallation installation = OpenInstallation(
      args[1],
      access == RecordAccess::kWrite ? InstallAccess::kQualifiedConfig : InstallAccess::kConfig,
      {.load_config = LoadCatalogConfig});
  RecordFile file;
  file.root = installation.root;
  file.config = std::move(installation.config);
  file.catalog = LoadRecordCatalog(file.root);
  file.dat =
      ResolveDat(file.root, args[2], *file.catalog, file.config,
                 access == RecordAccess::kLayout ? TypeLeaves::kAsDeclared : TypeLeaves::kMade);
  return file;
}

}  // namespace corvane
