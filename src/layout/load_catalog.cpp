#include "layout/load_catalog.h"

#include "install/profiles.h"
#include "install/root.h"
#include "layout/records_file.h"
#include "native/native_codecs.h"
#include "platform/file_view.h"
#include "platform/path_text.h"
#include "platform/tool_error.h"

#include <optional>
#include <vector>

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
  // A document being planned keeps the data directory it started with.
  if (const platform::FileView* view = platform::ActiveFileView(); view && view->data_directory) {
    return *view->data_directory;
  }
  const std::string directory = DataDirectoryText(config);
  if (!platform::IsAbsoluteDirectoryText(directory)) {
    throw ToolError("Native data directory must be absolute.");
  }
  return ResolveRoot(directory);
}

std::unique_ptr<TRecordCatalog> LoadRecordCatalog(const std::string& root) {
  return LoadRecordsFile(RecordsFilePath(root));
}

std::string PersonalDataRefusal(const std::string& file_name) {
  return file_name + " holds personal data and is not accessible.";
}

TDataFile RequireDataFile(const std::string& name) {
  const std::optional<TDataFile> row = FindDataFile(name);
  if (!row) throw ToolError("Unknown Velkor DAT file; see --help.");
  if (row->PersonalData) throw ToolError(PersonalDataRefusal(row->FileName));
  return *row;
}

void RefusePersonalData(const platform::InputFile& file,
                        const std::vector<std::string>& directories) {
  std::vector<std::string> personal;
  for (const TDataFile& row : DataFiles()) {
    if (row.PersonalData) personal.emplace_back(row.FileName);
  }
  if (const std::optional<std::string> name = file.AlsoNamedAmong(personal, directories)) {
    throw ToolError(PersonalDataRefusal(*name));
  }
}

Bytes ReadCatalogDat(const std::string& path, const std::string& data_directory) {
  return ReadDatFile(path, [&](const platform::InputFile& file, const Bytes&) {
    RefusePersonalData(file, {data_directory, platform::DirectoryOf(path)});
  });
}

Bytes LoadCatalogConfig(const std::string& root, ProfileIndex index) {
  return LoadConfigImage(root, index, [&](const platform::InputFile& file, const Bytes& bytes) {
    std::vector<std::string> directories{root};
    try {
      directories.push_back(ResolveDataDirectory(bytes));
    } catch (const ToolError&) {
      // A data directory that cannot be resolved holds no file to compare.
    }
    RefusePersonalData(file, directories);
  });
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
