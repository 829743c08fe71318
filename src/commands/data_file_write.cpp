/*
 * Supplies the common steps of the data file commands: open the installation, parse the request,
 * read the file, and report once the caller has filled in the edited bytes.
 */
#include "commands/data_file_write.h"

#include "edits/data_directory.h"
#include "layout/load_catalog.h"
#include "platform/tool_error.h"
#include "request/request_file.h"

namespace corvane {

OpenedInstallation OpenEditedInstallation(const std::string& root_argument) {
  return OpenInstallation(root_argument, InstallAccess::kQualifiedConfig,
                          {.load_config = LoadCatalogConfig});
}

EntryList ReadFieldsRequest(const std::string& request) {
  // Checked here so that an empty name gets its own message and is not passed on as a file name.
  if (request.empty()) throw ToolError("A request file name is required.");
  return ParseFieldsRequest(request);
}

// Leaves write.updated unset; the caller has to assign it from write.current before calling
// ReportEdit.
DatWrite ReadDataFile(const OpenedInstallation& installation, const char* name) {
  DatWrite write;
  write.root = installation.root;
  write.target = LocateDataDat(installation.config, name);
  write.current = ReadCatalogDat(write.target, ResolveDataDirectory(installation.config));
  return write;
}

void ReportEdit(Output& out, const char* operation, const DatWrite& write, bool apply,
                WritePreview* preview) {
  WriteReport report;
  report.operation = operation;
  ReportDatWrite(out, report, write, apply, preview);
}

}  // namespace corvane
