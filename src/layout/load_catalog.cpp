/*
 * Turns the name of a data file into its table row, full path and record type, throwing ToolError
 * when a step is refused. ResolveDat runs the steps in order: the row, its type from the catalog,
 * then the directory. Its result points into the catalog, which must outlive it.
 */
#include "layout/load_catalog.h"

#include "install/profiles.h"
#include "install/root.h"
#include "layout/records_file.h"
#include "native/native_codecs.h"
#include "platform/path_text.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

// DataPath lies at the same place in every profile.
constexpr std::int32_t kDataPathOffset = 98;
constexpr std::int32_t kDataPathCapacity = 80;

}  // namespace

std::string DataDirectoryText(const Bytes& config) {
  return ReadNativeString(config, kDataPathOffset, kDataPathCapacity);
}

std::string ResolveDataDirectory(const Bytes& config) {
  const std::string directory = DataDirectoryText(config);
  // A relative text would depend on the working directory, so it is refused before ResolveRoot
  // sees it.
  if (!platform::IsAbsoluteDirectoryText(directory)) {
    throw ToolError("Native data directory must be absolute.");
  }
  return ResolveRoot(directory);
}

std::unique_ptr<TRecordCatalog> LoadRecordCatalog(const std::string& root) {
  return LoadRecordsFile(RecordsFilePath(root));
}

TDataFile RequireDataFile(const std::string& name) {
  const std::optional<TDataFile> row = FindDataFile(name);
  if (!row) throw ToolError("Unknown Velkor DAT file; see --help.");
  // ResolveDat gets its row through here, so a file with personal data is refused before a path to
  // it is built.
  if (row->PersonalData) {
    throw ToolError(std::string(row->FileName) + " holds personal data and is not accessible.");
  }
  return *row;
}

const TRecordType& RecordTypeOf(const TRecordCatalog& catalog, const TDataFile& row,
                                TypeLeaves leaves) {
  // The catalog keeps the object alive either way.
  const TRecordType* type = leaves == TypeLeaves::kMade
                                ? catalog.FindType(row.RecordTypeName)
                                : catalog.ShareType(row.RecordTypeName).get();
  // The null test must stay first, as the other two read through the pointer.
  if (type == nullptr || !type->Storable || type->Size < 1) {
    throw ToolError(std::string("records.112 has no storable ") + row.RecordTypeName + ".");
  }
  return *type;
}

TResolvedDat ResolveDat(const std::string& root, const std::string& name,
                        const TRecordCatalog& catalog, const Bytes& config, TypeLeaves leaves) {
  const TDataFile row = RequireDataFile(name);
  const TRecordType& type = RecordTypeOf(catalog, row, leaves);
  // A MainConfig file lies in the root itself, so `config` is not read for it and a bad data
  // directory there cannot stop it.
  const std::string directory = row.MainConfig ? root : ResolveDataDirectory(config);
  return TResolvedDat{row, platform::JoinPath(directory, row.FileName), &type};
}

}  // namespace corvane
