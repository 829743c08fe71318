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

// A backup copy proven against its ".sha256" sidecar, and the target it
// restores: the file its ".target" sidecar names, proven to stay inside the
// root, or velkor.dat without one. Opens only the files of the set.
struct ProvenBackup {
  std::string target;  // full path
  bool named_by_sidecar = false;
  Bytes copy;
};

// The first half of the restore check, up to the target: BACKUP must lie
// below R"backups", its digest sidecar must hold the copy's digest, and a
// target sidecar must name a file inside the root.
ProvenBackup ProveBackup(const std::string& root, const std::string& backup);

// The text of a ".target" sidecar as the restore check uses it: blanks and
// control characters off both ends.
std::string BackupTargetText(const std::string& sidecar_path);

// The second half: reads the target's current bytes (the configuration
// image for velkor.dat without a target sidecar) and applies the layout rule
// of the target's file name.
DatWrite PlanProvenRestore(const std::string& root, const DataProfile& profile, const Bytes& config,
                           ProvenBackup backup, const RecordSizeLookup& record_size_of);

// What restoring the backup copy BACKUP under `root` would write: the target
// named by the copy's ".target" sidecar (velkor.dat without one), its current
// bytes, the copy as the new bytes, and the record size for a file that is
// none of the four fixed ones. Proves the copy against its ".sha256" sidecar
// and against the layout of the target first (ProveBackup, then
// PlanProvenRestore). `config` is the loaded configuration image of `profile`.
DatWrite PlanRestore(const std::string& root, const DataProfile& profile, const Bytes& config,
                     const std::string& backup, const RecordSizeLookup& record_size_of);

}  // namespace corvane
