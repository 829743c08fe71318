#include "write/restore_plan.h"

#include <cstring>

#include "hash/sha256.h"
#include "install/root.h"
#include "platform/ascii.h"
#include "platform/path_text.h"
#include "platform/tool_error.h"
#include "write/fixed_dat_files.h"

namespace corvane {

namespace {

constexpr std::size_t kDigestLength = 64;

void VerifyChecksum(const Bytes& sidecar, const Bytes& copy) {
  const std::string text(sidecar.begin(), sidecar.end());
  if (text.size() < kDigestLength || text.compare(0, kDigestLength, Sha256Hex(copy)) != 0) {
    throw ToolError("Backup checksum verification failed.");
  }
}

// The target a ".target" sidecar names: a path relative to the root that
// may not climb, resolved and proven to stay below the root.
std::string SidecarTarget(const std::string& prefix, const std::string& sidecar_path) {
  const std::string relative = BackupTargetText(sidecar_path);
  if (relative.empty() || relative.find("..") != std::string::npos) {
    throw ToolError("Invalid relative backup target.");
  }
  const std::string joined = prefix + relative;
  const std::string target =
      platform::JoinPath(ResolveRoot(platform::DirectoryOf(joined)), platform::FileNameOf(joined));
  if (!target.starts_with(prefix)) throw ToolError("Backup target escapes the root.");
  return target;
}

// A fixed DAT file named in another letter case is that very file where the
// file system ignores case, yet the layout rules below and the commit know
// the four by their exact names only: as an "other" catalogued file it would
// escape its own rule, and an empty copy could replace velkor.dat.
void RefuseFixedFileInOtherCase(const std::string& name) {
  for (const FixedDatFile& fixed : kFixedDatFiles) {
    if (name != fixed.name && EqualsIgnoreAsciiCase(name, fixed.name)) {
      throw ToolError("Unsupported DAT target.");
    }
  }
}

void CheckConfigLayout(const DataProfile& profile, const Bytes& copy) {
  if (copy.size() != static_cast<std::size_t>(profile.RecordBytes) || copy[0] != 8) {
    throw ToolError(kConfigDat.backup_message);
  }
  if (std::memcmp(copy.data() + 1, profile.DataVersion, 8) != 0) {
    throw ToolError("Backup data version does not match.");
  }
}

// The layout rule of the target's file name; returns the record size to
// write with, 0 for the four fixed files.
std::int32_t CheckBackupLayout(const std::string& root, const std::string& name,
                               const DataProfile& profile, const Bytes& copy, const Bytes& current,
                               const RecordSizeLookup& record_size_of) {
  const FixedDatFile* fixed = FindFixedDatFile(name);
  if (fixed == &kConfigDat) {
    CheckConfigLayout(profile, copy);
  } else if (fixed != nullptr) {
    if (copy.size() % fixed->record_bytes != 0 ||
        (!fixed->may_grow && copy.size() != current.size())) {
      throw ToolError(fixed->backup_message);
    }
  } else {
    // Other catalogued files take their record size from records.112, which
    // the layout engine reads.
    const std::int32_t record_size = record_size_of(root, name);
    if (record_size < 1) throw ToolError("Unknown record size.");
    if (copy.size() % static_cast<std::size_t>(record_size) != 0) {
      throw ToolError("Unknown backup layout.");
    }
    return record_size;
  }
  return 0;
}

}  // namespace

std::string BackupTargetText(const std::string& sidecar_path) {
  const Bytes bytes = ReadDatFile(sidecar_path);
  const std::string text(bytes.begin(), bytes.end());
  return std::string(TrimBlanksAndControls(text));
}

ProvenBackup ProveBackup(const std::string& root, const std::string& backup) {
  const std::string prefix = platform::JoinPath(root, "");  // R
  const std::string backup_path = ExpandPath(backup);
  // Case-sensitive: the letter case must be that of the resolved root.
  if (!backup_path.starts_with(platform::JoinPath(prefix + "backups", ""))) {
    throw ToolError("Restore accepts only a backup below this root backups directory.");
  }
  const Bytes sidecar = ReadDatFile(backup_path + ".sha256");
  ProvenBackup proven{platform::JoinPath(root, "velkor.dat"), false, ReadDatFile(backup_path)};
  VerifyChecksum(sidecar, proven.copy);

  const std::string target_sidecar = backup_path + ".target";
  if (platform::IsExistingFile(target_sidecar)) {
    proven.target = SidecarTarget(prefix, target_sidecar);
    proven.named_by_sidecar = true;
    RefuseFixedFileInOtherCase(platform::FileNameOf(proven.target));
  }
  return proven;
}

DatWrite PlanProvenRestore(const std::string& root, const DataProfile& profile, const Bytes& config,
                           ProvenBackup backup, const RecordSizeLookup& record_size_of) {
  DatWrite write{
      root, backup.target, backup.named_by_sidecar ? ReadDatFile(backup.target) : config, {}, 0};
  write.record_size = CheckBackupLayout(root, platform::FileNameOf(write.target), profile,
                                        backup.copy, write.current, record_size_of);
  write.updated = std::move(backup.copy);
  return write;
}

DatWrite PlanRestore(const std::string& root, const DataProfile& profile, const Bytes& config,
                     const std::string& backup, const RecordSizeLookup& record_size_of) {
  return PlanProvenRestore(root, profile, config, ProveBackup(root, backup), record_size_of);
}

}  // namespace corvane
