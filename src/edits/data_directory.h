#pragma once

#include <string>

#include "platform/bytes.h"

namespace corvane {

// The path of the DAT file `name` in the data directory that the DataPath
// field of the configuration record names. The directory must be absolute
// ("Native data directory must be absolute.") and is resolved with
// ResolveRoot.
std::string LocateDataDat(const Bytes& config, const std::string& name);

}  // namespace corvane
