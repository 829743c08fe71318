#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "install/profiles.h"
#include "write/report.h"

namespace corvane {

// The restore check
// =================
//
// `restore ROOT BACKUP` puts back the copy of one backup set (names in
// backup_set_names.h). Before anything of a set is read, the check holds:
//
//  1. R"backups" is not a link (Windows: a reparse point): "Backup directory
//     must not be a reparse point.", as the commit refuses it.
//  2. BACKUP, its directory resolved to the physical one as ROOT is, lies
//     below R"backups": "Restore accepts only a backup below this root
//     backups directory.".
//  3. None of the copy and its two sidecars is a link: "Backup file must not
//     be a reparse point.".
//
// Then the set's files (ReadFinishedSidecars, ProveBackupSet,
// PlanProvenRestore):
//
//  4. The digest sidecar is read, then the target sidecar when there is one
//     (a set without one restores velkor.dat). A sidecar that is not what the
//     commit finishes it as (a line ending with CR LF: one left empty or cut
//     short by a commit killed between creating it and writing it) makes the
//     set incomplete: "Backup set is incomplete.". The commit writes the
//     target sidecar before its temporary file and only then replaces the
//     target, so the target of an incomplete set still holds the copy's
//     bytes, or whatever was written after: nothing of it is lost.
//  5. The copy's digest must be the sidecar's first 64 characters ("Backup
//     checksum verification failed.").
//  6. A target sidecar must name a path inside the root that does not climb
//     ("Invalid relative backup target.", "Backup target escapes the
//     root."), and not one of the four fixed DAT files in another letter case
//     ("Unsupported DAT target.").
//  7. A target other than the four fixed DAT files is looked up in the record
//     catalog by its name before it is opened, so a file outside the catalog
//     or one of personal data (users.dat, callers.dat) is never opened.
//  8. The target's current bytes are read and the layout rule of its name
//     applied to the copy: a fixed DAT file's row in fixed_dat_files.h (the
//     profile for velkor.dat), the record size for any other. A target named
//     by the sidecar that does not exist at all (a failed replacement took
//     it, or it was deleted) is restored all the same, since the set is
//     proven: the rules that need no current bytes still hold (whole records;
//     servers.dat cannot be compared in size), and the commit places the copy
//     without replacing anything.
//
// Who else uses the check: corvane-backups judges each set it lists with
// these same functions, so what it calls verified is what `restore` accepts.

// The byte size of the record type of a catalogued DAT file other than the
// four fixed ones: RecordSizeOf (root, file name) of the layout engine, which
// also refuses files outside the catalog and files that hold personal data.
using RecordSizeLookup =
    std::function<std::int32_t(const std::string& root, const std::string& file_name)>;

// What the check knows of a set's files before it reads them (step 3), from
// the disk or from a directory listing.
struct BackupSetFacts {
  bool link = false;            // the copy or a sidecar is a link
  bool target_sidecar = false;  // the copy has a ".target" sidecar
};

// The sidecars of a set, read and finished (step 4).
struct BackupSidecars {
  Bytes digest;
  std::optional<std::string> target_text;  // blanks and controls off both ends
};

// A backup copy proven against its ".sha256" sidecar, and the target it
// restores: the file its ".target" sidecar names, proven to stay inside the
// root, or velkor.dat without one.
struct ProvenBackup {
  std::string target;  // full path
  bool named_by_sidecar = false;
  Bytes copy;
  std::string digest;  // the copy's SHA-256, lower-case hexadecimal
};

// What the check reads of the installation besides the set's own files: the
// directories it resolves (step 6) and the target's current bytes (step 8).
// `restore` reads them afresh; the inventory, which judges many sets at
// once, remembers them per directory and per target.
struct InstallationReads {
  std::function<std::string(const std::string&)> resolve_directory;  // ResolveRoot
  // ReadDatFile; nullopt when nothing exists at the path.
  std::function<std::optional<Bytes>(const std::string&)> read_target;
};

InstallationReads DirectInstallationReads();

// Step 3's refusal and step 4's reads. The sidecars of the copy at
// `copy_path`, or nullopt when the set is incomplete. Raises the open
// failure of a sidecar that cannot be read.
std::optional<BackupSidecars> ReadFinishedSidecars(const std::string& copy_path,
                                                   const BackupSetFacts& facts);

// Steps 5 and 6 on the copy at `copy_path` with its finished sidecars.
ProvenBackup ProveBackupSet(const std::string& root, const std::string& copy_path,
                            const BackupSidecars& sidecars,
                            const InstallationReads& reads = DirectInstallationReads());

// Steps 1 to 6 for the BACKUP argument of `restore`.
ProvenBackup ProveBackup(const std::string& root, const std::string& backup);

// Steps 7 and 8: reads the target's current bytes (the configuration image
// for velkor.dat without a target sidecar) and applies the layout rule of the
// target's file name.
DatWrite PlanProvenRestore(const std::string& root, const DataProfile& profile, const Bytes& config,
                           ProvenBackup backup, const RecordSizeLookup& record_size_of,
                           const InstallationReads& reads = DirectInstallationReads());

// What restoring the backup copy BACKUP under `root` would write: the target
// named by the copy's ".target" sidecar (velkor.dat without one), its current
// bytes, the copy as the new bytes, and the record size for a file that is
// none of the four fixed ones: ProveBackup, then PlanProvenRestore. `config`
// is the loaded configuration image of `profile`.
DatWrite PlanRestore(const std::string& root, const DataProfile& profile, const Bytes& config,
                     const std::string& backup, const RecordSizeLookup& record_size_of);

}  // namespace corvane
