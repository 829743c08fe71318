/*
 * Joins a DAT file name onto the data directory resolved from the configuration record.
 */
#include "edits/data_directory.h"

#include "layout/load_catalog.h"
#include "platform/path_text.h"

namespace corvane {

std::string LocateDataDat(const Bytes& config, const std::string& name) {
  return platform::JoinPath(ResolveDataDirectory(config), name);
}

}  // namespace corvane
