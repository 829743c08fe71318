#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "install/profiles.h"
#include "write/report.h"

namespace corvane {

// The byte size of the record type of a catalogued DAT file other than the
// four fixed ones: RecordSizeOf (root, file name) of the layout engine, which
// also refuses files outside the catalog and files that hold personal data.
using RecordSizeLookup =
    std::function<std::int32_t(const std::string& root, const std::string& file_name)>;

// What restoring the backup copy BACKUP under `root` would write: the target
// named by the copy's ".target" sidecar (velkor.dat without one), its current
// bytes, the copy as the new bytes, and the record size for a file that is
// none of the four fixed ones. Proves the copy against its ".sha256" sidecar
// and against the layout of the target first. `config` is the loaded
// configuration image of `profile`.
DatWrite PlanRestore(const std::string& root, const DataProfile& profile, const Bytes& config,
                     const std::string& backup, const RecordSizeLookup& record_size_of);

}  // namespace corvane
