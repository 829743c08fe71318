#include "write/restore_plan.h"

#include <cstring>

#include "hash/sha256.h"
#include "install/root.h"
#include "platform/ascii.h"
#include "platform/disk.h"
#include "platform/path_text.h"
#include "platform/tool_error.h"
#include "write/backup_set_names.h"
#include "write/fixed_dat_files.h"

namespace corvane {

namespace {

constexpr std::size_t kDigestLength = 64;

// The root's velkor.dat, which a set without a target sidecar restores.
std::string ConfigPathOf(const std::string& root) {
  return platform::JoinPath(root, std::string(kConfigDat.name));
}

// A ".target" sidecar's text as restore reads it: blanks and control
// characters off both ends.
std::string TargetText(const Bytes& sidecar) {
  const std::string text(sidecar.begin(), sidecar.end());
  return std::string(TrimBlanksAndControls(text));
}

// Step 5 refuses a sidecar of fewer characters before looking at the copy.
bool IsDigestCutShort(const Bytes& sidecar) { return sidecar.size() < kDigestLength; }

// Step 6 refuses a target sidecar without text before resolving anything.
bool IsTargetCutShort(const std::string& relative) { return relative.empty(); }

// The copy's digest, when the sidecar begins with it.
std::string VerifyChecksum(const Bytes& sidecar, const Bytes& copy) {
  std::string digest = Sha256Hex(copy);
  if (IsDigestCutShort(sidecar) || std::memcmp(sidecar.data(), digest.data(), kDigestLength) != 0) {
    throw ToolError("Backup checksum verification failed.");
  }
  return digest;
}

// The target a ".target" sidecar names: a path relative to the root that
// may not climb, resolved and proven to stay below the root.
std::string SidecarTarget(const std::string& prefix, const std::string& relative,
                          const InstallationReads& reads) {
  if (IsTargetCutShort(relative) || relative.find("..") != std::string::npos) {
    throw ToolError("Invalid relative backup target.");
  }
  const std::string joined = prefix + relative;
  const std::string target = platform::JoinPath(
      reads.resolve_directory(platform::DirectoryOf(joined)), platform::FileNameOf(joined));
  if (!target.starts_with(prefix)) throw ToolError("Backup target escapes the root.");
  return target;
}

// BACKUP with its directory resolved as ROOT is, so that a path through a
// link to ROOT names the same file; as given when its directory cannot be
// resolved (it does not exist), for the checks that follow to refuse.
std::string PhysicalBackupPath(const std::string& backup) {
  const std::string expanded = ExpandPath(backup);
  try {
    return platform::JoinPath(ResolveRoot(platform::DirectoryOf(expanded)),
                              platform::FileNameOf(expanded));
  } catch (const ToolError&) {
    return expanded;
  }
}

bool IsLink(platform::Disk& disk, const std::string& path) {
  return disk.PathExists(path) && disk.HasReparseAttribute(path);
}

// A fixed DAT file named in another letter case is that very file where the
// file system ignores case, yet the layout rules below and the commit know
// the four by their exact names only: as an "other" catalogued file it would
// escape its own rule, and an empty copy could replace velkor.dat.
void RefuseFixedFileInOtherCase(const std::string& name) {
  if (IsFixedDatFileInOtherCase(name)) throw ToolError("Unsupported DAT target.");
}

void CheckConfigLayout(const DataProfile& profile, const Bytes& copy) {
  if (copy.size() != static_cast<std::size_t>(profile.RecordBytes) || copy[0] != 8) {
    throw ToolError(kConfigDat.backup_message);
  }
  if (std::memcmp(copy.data() + 1, profile.DataVersion, 8) != 0) {
    throw ToolError("Backup data version does not match.");
  }
}

// The layout rule of the target's file name; `record_size` is the catalog's
// for a file other than the four fixed ones; `current` is null for an
// absent target.
void CheckBackupLayout(const std::string& name, const DataProfile& profile, const Bytes& copy,
                       const Bytes* current, std::int32_t record_size) {
  const FixedDatFile* fixed = FindFixedDatFile(name);
  if (fixed == &kConfigDat) {
    CheckConfigLayout(profile, copy);
  } else if (fixed != nullptr) {
    // A file that may not grow keeps its size, unless it is absent.
    if (copy.size() % fixed->record_bytes != 0 ||
        (!fixed->may_grow && current != nullptr && copy.size() != current->size())) {
      throw ToolError(fixed->backup_message);
    }
  } else if (copy.size() % static_cast<std::size_t>(record_size) != 0) {
    throw ToolError("Unknown backup layout.");
  }
}

}  // namespace

BackupSidecars ReadSidecars(const std::string& copy_path, const BackupSetFacts& facts) {
  if (facts.link) throw ToolError("Backup file must not be a reparse point.");
  BackupSidecars sidecars{ReadDatFile(DigestSidecarOf(copy_path)), std::nullopt};
  if (facts.target_sidecar) {
    sidecars.target_text = TargetText(ReadDatFile(TargetSidecarOf(copy_path)));
  }
  return sidecars;
}

bool SidecarsCutShort(const BackupSidecars& sidecars) {
  return IsDigestCutShort(sidecars.digest) ||
         (sidecars.target_text && IsTargetCutShort(*sidecars.target_text));
}

InstallationReads DirectInstallationReads() {
  return InstallationReads{ResolveRoot, [](const std::string& path) -> std::optional<Bytes> {
                             if (!platform::SystemDisk().PathExists(path)) return std::nullopt;
                             return ReadDatFile(path);
                           }};
}

ProvenBackup ProveBackupSet(const std::string& root, const std::string& copy_path,
                            const BackupSidecars& sidecars, const InstallationReads& reads) {
  const std::string prefix = platform::JoinPath(root, "");  // R
  ProvenBackup proven{ConfigPathOf(root), false, ReadDatFile(copy_path), {}};
  proven.digest = VerifyChecksum(sidecars.digest, proven.copy);
  if (sidecars.target_text) {
    proven.target = SidecarTarget(prefix, *sidecars.target_text, reads);
    proven.named_by_sidecar = true;
    RefuseFixedFileInOtherCase(platform::FileNameOf(proven.target));
  }
  return proven;
}

ProvenBackup ProveBackup(const std::string& root, const std::string& backup) {
  platform::Disk& disk = platform::SystemDisk();
  const std::string prefix = platform::JoinPath(root, "");  // R
  const std::string backups = prefix + kBackupsDirectoryName;
  if (IsLink(disk, backups)) throw ToolError("Backup directory must not be a reparse point.");
  const std::string copy_path = PhysicalBackupPath(backup);
  // Case-sensitive: the letter case must be that of the resolved root.
  if (!copy_path.starts_with(platform::JoinPath(backups, ""))) {
    throw ToolError("Restore accepts only a backup below this root backups directory.");
  }
  const BackupSetFacts facts{IsLink(disk, copy_path) || IsLink(disk, DigestSidecarOf(copy_path)) ||
                                 IsLink(disk, TargetSidecarOf(copy_path)),
                             disk.PathExists(TargetSidecarOf(copy_path))};
  return ProveBackupSet(root, copy_path, ReadSidecars(copy_path, facts));
}

RestoreConfig LoadRestoreConfig(const std::string& root, ProfileIndex index) {
  RestoreConfig config;
  try {
    config.image = LoadConfigImage(root, index);
  } catch (const ToolError& refusal) {
    if (platform::SystemDisk().PathExists(ConfigPathOf(root))) throw;
    config.absent_refusal = refusal.Message();
  }
  return config;
}

DatWrite PlanProvenRestore(const std::string& root, const DataProfile& profile,
                           const RestoreConfig& config, ProvenBackup backup,
                           const RecordSizeLookup& record_size_of, const InstallationReads& reads) {
  // Only velkor.dat itself is restored while it is absent: every other
  // target's place depends on it.
  if (!config.image && backup.target != ConfigPathOf(root)) {
    throw ToolError(config.absent_refusal);
  }
  const std::string name = platform::FileNameOf(backup.target);
  // Other catalogued files take their record size from records.112, which
  // the layout engine reads; it refuses a file outside the catalog or of
  // personal data by its name, before anything opens it.
  std::int32_t record_size = 0;
  if (!IsFixedDatFile(name)) {
    record_size = record_size_of(root, name);
    if (record_size < 1) throw ToolError("Unknown record size.");
  }
  std::optional<Bytes> current = config.image;
  if (backup.named_by_sidecar) current = reads.read_target(backup.target);
  DatWrite write{root, backup.target, current.value_or(Bytes{}), {}, record_size, !current};
  CheckBackupLayout(name, profile, backup.copy, current ? &*current : nullptr, record_size);
  write.updated = std::move(backup.copy);
  return write;
}

DatWrite PlanRestore(const std::string& root, const DataProfile& profile,
                     const RestoreConfig& config, const std::string& backup,
                     const RecordSizeLookup& record_size_of) {
  return PlanProvenRestore(root, profile, config, ProveBackup(root, backup), record_size_of);
}

}  // namespace corvane
