#pragma once

// What schema, list and set-record read before they differ: the
// installation and the named file of its catalog.

#include <memory>
#include <string>

#include "install/installation.h"
#include "layout/load_catalog.h"
#include "platform/arguments.h"

namespace corvane {

struct RecordFile {
  std::string root;
  Bytes config;
  std::unique_ptr<TRecordCatalog> catalog;
  TResolvedDat dat;
};

// Only set-record, which may write, needs the qualified executable, even for
// a plan; the schema only walks the leaves, the other two look them up.
enum class RecordAccess { kLayout, kRead, kWrite };

RecordFile OpenRecordFile(const Arguments& args, RecordAccess access);

}  // namespace corvane
