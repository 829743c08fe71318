#pragma once

#include <memory>
#include <string>
#include <vector>

#include "install/profiles.h"
#include "layout/dat_catalog.h"
#include "layout/record_catalog.h"
#include "platform/bytes.h"
#include "platform/files.h"

namespace corvane {

// The layout catalog of the installation at the resolved `root`, parsed from
// ROOT/docs/records.112, or ROOT/records.112 when the first is no file, with
// the symbol WINDOWS defined.
std::unique_ptr<TRecordCatalog> LoadRecordCatalog(const std::string& root);

// The data directory that the DataPath field of the configuration record
// names, which must be absolute ("Native data directory must be absolute."),
// resolved with ResolveRoot; while a FileView with a data directory is in
// force (a document being planned), that directory instead.
std::string ResolveDataDirectory(const Bytes& config);

// The text of the DataPath field of the configuration record, as stored.
std::string DataDirectoryText(const Bytes& config);

// A DAT name of the command line bound to its catalog row, its path and the
// layout of one record. `Type` is the catalog's own object, with its leaves
// made unless it was resolved with TypeLeaves::kAsDeclared.
struct TResolvedDat {
  TDataFile Row;
  std::string Path;
  const TRecordType* Type;
};

// The catalog row of a DAT name, refusing an unknown name and a file of
// personal data.
TDataFile RequireDataFile(const std::string& name);

// The refusal of a file of personal data, named by its catalog name.
std::string PersonalDataRefusal(const std::string& file_name);

// Refuses with PersonalDataRefusal the open `file` when it is a file of
// personal data under another name: a link or junction whose final path
// names one, or the same file as one of them (a hard link) in one of
// `directories` (InputFile::AlsoNamedAmong).
void RefusePersonalData(const platform::InputFile& file,
                        const std::vector<std::string>& directories);

// A DAT file read whole (ReadDatFile) by every command that reads one, with
// RefusePersonalData over `data_directory` and the file's own directory
// before any of it is used.
Bytes ReadCatalogDat(const std::string& path, const std::string& data_directory);

// velkor.dat read by every command that reads it (LoadConfigImage), with
// RefusePersonalData over ROOT and the data directory its DataPath names,
// where that resolves.
Bytes LoadCatalogConfig(const std::string& root, ProfileIndex index);

// Whether a resolved type's leaves are made (FindType) or left as the
// parser recorded them, for a reader that only walks them (ForEachLeaf).
enum class TypeLeaves { kMade, kAsDeclared };

// The layout of one record of `row`'s file, refusing a record type that is
// absent, not storable or empty.
const TRecordType& RecordTypeOf(const TRecordCatalog& catalog, const TDataFile& row,
                                TypeLeaves leaves = TypeLeaves::kMade);

// Refuses, in this order, an unknown name, a file of personal data, a record
// type that is absent, not storable or empty, and a data directory that is
// not absolute. velkor.dat lies in ROOT; every other file in the data
// directory that the DataPath field of `config` names.

TResolvedDat ResolveDat(const std::string& root, const std::string& name,
                        const TRecordCatalog& catalog, const Bytes& config,
                        TypeLeaves leaves = TypeLeaves::kMade);

}  // namespace corvane
