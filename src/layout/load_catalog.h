#pragma once

#include <memory>
#include <string>

#include "layout/dat_catalog.h"
#include "layout/record_catalog.h"
#include "platform/bytes.h"

namespace corvane {

// The layout catalog of the installation at the resolved `root`, parsed from
// ROOT/docs/records.112, or ROOT/records.112 when the first is no file, with
// the symbol WINDOWS defined.
std::unique_ptr<TRecordCatalog> LoadRecordCatalog(const std::string& root);

// The data directory that the DataPath field of the configuration record
// names, which must be absolute ("Native data directory must be absolute."),
// resolved with ResolveRoot.
std::string ResolveDataDirectory(const Bytes& config);

// A DAT name of the command line bound to its catalog row, its path and the
// layout of one record. `Type` is the catalog's own object, with its leaves
// made unless it was resolved with TypeLeaves::kAsDeclared.
struct TResolvedDat {
  TDataFile Row;
  std::string Path;
  const TRecordType* Type;
};

// Refuses, in this order, an unknown name, a file of personal data, a record
// type that is absent, not storable or empty, and a data directory that is
// not absolute. velkor.dat lies in ROOT; every other file in the data
// directory that the DataPath field of `config` names.
// Whether the resolved type's leaves are made (FindType) or left as the
// parser recorded them, for a reader that only walks them (ForEachLeaf).
enum class TypeLeaves { kMade, kAsDeclared };

TResolvedDat ResolveDat(const std::string& root, const std::string& name,
                        const TRecordCatalog& catalog, const Bytes& config,
                        TypeLeaves leaves = TypeLeaves::kMade);

}  // namespace corvane
