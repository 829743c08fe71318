#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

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
// Then the set's files (ReadSidecars, ProveBackupSet, PlanProvenRestore):
//
//  4. The digest sidecar is read, then the target sidecar when there is one
//     (a set without one restores velkor.dat), each whole. Nothing else is
//     asked of their form: the commit ends each with CR LF, yet a sidecar
//     written by hand or by sha256sum, one whose line end a copy through
//     another system changed, or one without a line end, serves as well.
//  5. The copy's digest must be the sidecar's first 64 characters, in the
//     same letter case; the rest of the sidecar is not looked at ("Backup
//     checksum verification failed.").
//  6. A target sidecar's text, without the characters up to and including
//     the blank (code 32) at either end, must name a path inside the root
//     that does not climb ("Invalid relative backup target.", "Backup target
//     escapes the root."), and not one of the four fixed DAT files in
//     another letter case ("Unsupported DAT target.").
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
//     without replacing anything. The same holds for the root's velkor.dat,
//     with a target sidecar or without: while it is absent it is not loaded
//     (LoadRestoreConfig), and its copy is held to the profile's size,
//     data-version header and marker. Every other target needs a loadable
//     velkor.dat, and is refused with the failure to open it meanwhile.
//
// A set cut short
// ---------------
//
// A commit writes the copy, the digest sidecar and the target sidecar in
// that order, each a file created and then written, and replaces its target
// only after all of them. A commit killed in between leaves a copy without
// its digest sidecar, or a sidecar created but not written: a digest
// sidecar shorter than 64 characters, which step 5 refuses, or a target
// sidecar with no text, which step 6 refuses. Such a set is incomplete
// (SidecarsCutShort); the target of its commit still holds the copy's
// bytes, or whatever was written after, so nothing is lost when it goes. Any
// other refusal is no sign of a cut commit, and its set stays for the
// operator to look at.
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

// The sidecars of a set as step 4 reads them.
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

// Step 3's refusal and step 4's reads: the sidecars of the copy at
// `copy_path`. Raises the open failure of a sidecar that cannot be read.
BackupSidecars ReadSidecars(const std::string& copy_path, const BackupSetFacts& facts);

// Whether steps 5 and 6 refuse the set for a sidecar that a cut commit
// leaves (see "A set cut short" above): the rules of those steps that need
// neither the copy nor the installation.
bool SidecarsCutShort(const BackupSidecars& sidecars);

// Steps 5 and 6 on the copy at `copy_path` with its finished sidecars.
ProvenBackup ProveBackupSet(const std::string& root, const std::string& copy_path,
                            const BackupSidecars& sidecars,
                            const InstallationReads& reads = DirectInstallationReads());

// Steps 1 to 6 for the BACKUP argument of `restore`.
ProvenBackup ProveBackup(const std::string& root, const std::string& backup);

// The configuration image that step 8 takes as velkor.dat's current bytes:
// none while velkor.dat does not exist, with the failure to open it, which
// refuses the restore of any other target. Loaded bytes convert to one.
struct RestoreConfig {
  RestoreConfig() = default;
  RestoreConfig(Bytes loaded) : image(std::move(loaded)) {}

  std::optional<Bytes> image;
  std::string absent_refusal;
};

// LoadConfigImage, except that a velkor.dat that does not exist is no
// refusal; every other failure of it is.
RestoreConfig LoadRestoreConfig(const std::string& root, ProfileIndex index);

// Steps 7 and 8: reads the target's current bytes (the configuration image
// for velkor.dat without a target sidecar) and applies the layout rule of the
// target's file name.
DatWrite PlanProvenRestore(const std::string& root, const DataProfile& profile,
                           const RestoreConfig& config, ProvenBackup backup,
                           const RecordSizeLookup& record_size_of,
                           const InstallationReads& reads = DirectInstallationReads());

// What restoring the backup copy BACKUP under `root` would write: the target
// named by the copy's ".target" sidecar (velkor.dat without one), its current
// bytes (none for an absent target: `target_absent`), the copy as the new
// bytes, and the record size for a file that is none of the four fixed ones:
// ProveBackup, then PlanProvenRestore.
DatWrite PlanRestore(const std::string& root, const DataProfile& profile,
                     const RestoreConfig& config, const std::string& backup,
                     const RecordSizeLookup& record_size_of);

}  // namespace corvane
