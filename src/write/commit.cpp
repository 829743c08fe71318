#include "write/commit.h"

#include "write/commit_steps.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>

#include "hash/sha256.h"
#include "install/offline.h"
#include "install/root.h"
#include "platform/path_text.h"
#include "platform/tool_error.h"
#include "write/backup_set_names.h"
#include "write/target_rules.h"
#include "write/writer_lock.h"

namespace corvane {

namespace {

// HashFile's bound, for the rereads of the target that go through the disk.
constexpr platform::ReadLimit kHashedInputLimit{67108864,
                                                "Profile input exceeds the 64 MiB limit."};

// The digest of the file now on disk when it holds exactly `expected`;
// nullopt when it holds other bytes. Equal bytes have equal digests, so this
// is the digest of `expected` without hashing it a second time.
std::optional<std::string> DigestIfHolding(platform::Disk& disk, const std::string& path,
                                           const Bytes& expected,
                                           std::optional<platform::ReadLimit> limit) {
  Sha256Stream stream;
  std::size_t at = 0;
  bool same = true;
  disk.ReadWholeFileInPieces(path, limit, [&](std::span<const std::uint8_t> piece) {
    same =
        same && piece.size() <= expected.size() - at &&
        std::equal(piece.begin(), piece.end(), expected.begin() + static_cast<std::ptrdiff_t>(at));
    at += piece.size();
    if (same) stream.Update(piece);
  });
  if (!same || at != expected.size()) return std::nullopt;
  return stream.FinalHex();
}

// The digest of the file now on disk, taken as its pieces pass: no copy of
// the file is kept.
std::string HashThrough(platform::Disk& disk, const std::string& path) {
  Sha256Stream stream;
  disk.ReadWholeFileInPieces(
      path, kHashedInputLimit,
      [&stream](std::span<const std::uint8_t> piece) { stream.Update(piece); });
  return stream.FinalHex();
}

// A handle names the file it opened for as long as it stays open, so the
// guard alone never notices a file that another program has renamed into its
// place: the file now at the path must be the guarded one.
bool IsFileAt(platform::Disk& disk, const std::string& path,
              const platform::FileIdentity& identity) {
  const std::unique_ptr<platform::DiskHandle> current = disk.OpenGuard(path);
  if (!current) return false;
  const std::optional<platform::OpenFileFacts> facts = disk.QueryOpenFile(*current);
  return facts && facts->identity == identity;
}

// Step 27: the file now at the target holds the new bytes; their digest, as
// the verification took it from the disk, goes to `verified_digest`.
void VerifyWritten(platform::Disk& disk, const std::string& working, const Bytes& new_bytes,
                   const char* refusal, std::string* verified_digest) {
  const std::optional<std::string> written_digest =
      DigestIfHolding(disk, working, new_bytes, kHashedInputLimit);
  if (!written_digest) throw ToolError(refusal);
  if (verified_digest != nullptr) *verified_digest = *written_digest;
}

std::string BackupSidecar(const std::string& digest, const std::string& backup_path) {
  return digest + "  " + platform::FileNameOf(backup_path) + "\r\n";
}

}  // namespace

CommitEnvironment SystemCommitEnvironment() {
  return CommitEnvironment{&platform::SystemDisk(), ExpandPath, ResolveRoot, RequireOffline,
                           platform::CreateGuid};
}

std::string CommitTargetOf(const std::string& target, const CommitEnvironment& environment) {
  return WorkingTargetPath(target, environment.expand_path, environment.resolve_directory);
}

void CheckWorkingTarget(const std::string& root, const std::string& working,
                        std::size_t inspected_length, std::size_t new_length,
                        std::int32_t record_size, platform::Disk& disk, bool target_absent) {
  // Step 2.
  if (!platform::PathHasDirectoryPrefix(working, platform::JoinPath(root, ""))) {
    throw ToolError("DAT target must remain inside the root.");
  }
  // Steps 3 to 6.
  CheckTargetRules(platform::FileNameOf(working), inspected_length, new_length, record_size);
  // Step 7, or for a target that was absent: nothing has appeared there.
  if (target_absent) {
    if (disk.PathExists(working)) throw ToolError("DAT changed after inspection; write refused.");
  } else if (disk.HasReparseAttribute(working)) {
    // A failed query counts as a reparse point; a target that is gone has
    // changed since it was inspected (another writer's replacement, which
    // on Windows moves it aside for a moment, or a removal).
    if (!disk.PathExists(working)) throw ToolError("DAT changed after inspection; write refused.");
    throw ToolError("DAT must not be a reparse point.");
  }
}

std::optional<std::string> DigestIfHolding(platform::Disk& disk, const std::string& path,
                                           const Bytes& expected) {
  return DigestIfHolding(disk, path, expected, kHashedInputLimit);
}

std::string CheckCommitTarget(const std::string& root, const std::string& target,
                              const Bytes& inspected, const Bytes& new_bytes,
                              std::int32_t record_size, const CommitEnvironment& environment) {
  const std::string working = CommitTargetOf(target, environment);
  CheckWorkingTarget(root, working, inspected.size(), new_bytes.size(), record_size,
                     *environment.disk);
  return working;
}

GuardedTarget OpenTargetGuard(platform::Disk& disk, const std::string& working) {
  GuardedTarget target{working, disk.OpenGuard(working), {}, {}};
  if (!target.guard) throw ToolError("Cannot acquire the DAT read/replace guard.");
  return target;
}

void ProveInspected(platform::Disk& disk, GuardedTarget& target, const Bytes& inspected) {
  const std::optional<platform::OpenFileFacts> facts = disk.QueryOpenFile(*target.guard);
  if (!facts || facts->reparse_point) throw ToolError("Cannot establish regular DAT identity.");
  target.identity = facts->identity;
  const std::optional<std::string> digest =
      DigestIfHolding(disk, target.working, inspected, std::nullopt);
  if (!digest) throw ToolError("DAT changed after inspection; write refused.");
  target.inspected_digest = *digest;
}

std::string PrepareBackupsDirectory(platform::Disk& disk, const std::string& prefix) {
  const std::string backups = prefix + kBackupsDirectoryName;
  if (!disk.IsExistingDirectory(backups) && !disk.MakeDirectory(backups)) {
    throw ToolError("Cannot create backup directory.");
  }
  if (disk.HasReparseAttribute(backups)) {
    throw ToolError("Backup directory must not be a reparse point.");
  }
  return backups;
}

std::string WriteBackupSet(platform::Disk& disk, const std::string& prefix,
                           const std::string& backups, const std::string& id,
                           const GuardedTarget& target, const Bytes& inspected,
                           std::string& backup_path) {
  const std::string name = platform::FileNameOf(target.working);
  backup_path = platform::JoinPath(backups, BackupCopyName(StemOf(name), id));
  disk.WriteProtectedNewFile(backup_path, inspected);
  disk.WriteProtectedNewFile(DigestSidecarOf(backup_path),
                             BytesOf(BackupSidecar(target.inspected_digest, backup_path)));
  disk.WriteProtectedNewFile(TargetSidecarOf(backup_path),
                             BytesOf(target.working.substr(prefix.size()) + "\r\n"));
  return backup_path;
}

TemporaryFile::~TemporaryFile() {
  // A failed delete is left alone: the commit's own outcome is what the
  // caller must hear about, and the file holds only the new bytes.
  if (path_ && disk_.PathExists(*path_)) disk_.RemoveFile(*path_);
}

void TemporaryFile::Write(const std::string& prefix, const std::string& id,
                          const Bytes& new_bytes) {
  path_ = prefix + TemporaryFileName(id);
  disk_.WriteProtectedNewFile(*path_, new_bytes);
}

void ReproveTarget(platform::Disk& disk, const GuardedTarget& target) {
  const std::optional<platform::OpenFileFacts> now = disk.QueryOpenFile(*target.guard);
  if (!now || now->identity != target.identity ||
      !IsFileAt(disk, target.working, target.identity)) {
    throw ToolError("DAT identity changed before commit.");
  }
  if (HashThrough(disk, target.working) != target.inspected_digest) {
    throw ToolError("DAT changed before commit; write refused.");
  }
}

std::string ReplaceAndVerify(platform::Disk& disk, const std::string& working,
                             TemporaryFile& temporary, const Bytes& new_bytes,
                             const std::string& backup_path) {
  const platform::MoveOutcome outcome = disk.ReplaceTarget(working, temporary.Path());
  if (outcome == platform::MoveOutcome::kNothingMoved) {
    throw ToolError("Atomic DAT replacement failed. Backup retained.");
  }
  temporary.Forget();
  if (outcome == platform::MoveOutcome::kMovedNotDurable) {
    throw ToolError(
        "DAT replaced, but the replacement could not be made durable. Backup "
        "retained: " +
        backup_path + ".");
  }
  std::string digest;
  VerifyWritten(disk, working, new_bytes, "Post-write verification failed. Backup retained.",
                &digest);
  return digest;
}

std::string CommitDat(std::string& backup_path, const std::string& root, const std::string& target,
                      const Bytes& inspected, const Bytes& new_bytes, std::int32_t record_size,
                      const CommitEnvironment& environment, std::string* verified_digest) {
  platform::Disk& disk = *environment.disk;
  const std::string prefix = platform::JoinPath(root, "");  // R

  // Steps 1 to 7: where the target is and whether these bytes may go there.
  const std::string working =
      CheckCommitTarget(root, target, inspected, new_bytes, record_size, environment);
  // Steps 8 and 9: the writer lock.
  const std::unique_ptr<platform::DiskHandle> lock = TakeWriterLock(disk, prefix);
  // Step 10: the guard; the clean-up object follows it, so it runs first.
  GuardedTarget guarded = OpenTargetGuard(disk, working);
  TemporaryFile temporary(disk);

  // Steps 11 to 13: the file is still what the caller inspected.
  environment.require_offline(root);
  ProveInspected(disk, guarded, inspected);

  // Steps 14 to 21: the backup set, then the new bytes beside the target.
  const std::string backups = PrepareBackupsDirectory(disk, prefix);
  const std::string id = TransactionId(environment.create_guid);
  WriteBackupSet(disk, prefix, backups, id, guarded, inspected, backup_path);
  temporary.Write(prefix, id, new_bytes);

  // Steps 22 to 24: everything proven again right before the replacement.
  environment.require_offline(root);
  ReproveTarget(disk, guarded);

  // Steps 25 to 27.
  const std::string written_digest =
      ReplaceAndVerify(disk, working, temporary, new_bytes, backup_path);
  if (verified_digest != nullptr) *verified_digest = written_digest;
  return backup_path;
}

std::string CheckAbsentCommitTarget(const std::string& root, const std::string& target,
                                    const Bytes& new_bytes, std::int32_t record_size,
                                    const CommitEnvironment& environment) {
  if (record_size > 0) CheckRecordBound(new_bytes.size(), record_size);
  const std::string working = CommitTargetOf(target, environment);
  CheckWorkingTarget(root, working, new_bytes.size(), new_bytes.size(), record_size,
                     *environment.disk, true);
  return working;
}

void PlaceAndVerify(const std::string& root, const std::string& working, const Bytes& new_bytes,
                    const CommitEnvironment& environment, std::string* verified_digest) {
  platform::Disk& disk = *environment.disk;
  const std::string prefix = platform::JoinPath(root, "");  // R
  const auto require_absent = [&](const char* refusal) {
    if (disk.PathExists(working)) throw ToolError(refusal);
  };
  TemporaryFile temporary(disk);
  environment.require_offline(root);
  require_absent("DAT changed after inspection; write refused.");

  temporary.Write(prefix, TransactionId(environment.create_guid), new_bytes);
  environment.require_offline(root);
  require_absent("DAT changed before commit; write refused.");
  const platform::MoveOutcome outcome = disk.PlaceAbsentTarget(working, temporary.Path());
  if (outcome == platform::MoveOutcome::kNothingMoved) {
    throw ToolError("Atomic DAT placement failed.");
  }
  temporary.Forget();
  if (outcome == platform::MoveOutcome::kMovedNotDurable) {
    throw ToolError("DAT placed, but the placement could not be made durable.");
  }
  VerifyWritten(disk, working, new_bytes, "Post-write verification failed.", verified_digest);
}

void CommitAbsentDat(const std::string& root, const std::string& target, const Bytes& new_bytes,
                     std::int32_t record_size, const CommitEnvironment& environment,
                     std::string* verified_digest) {
  const std::string working =
      CheckAbsentCommitTarget(root, target, new_bytes, record_size, environment);
  const std::unique_ptr<platform::DiskHandle> lock =
      TakeWriterLock(*environment.disk, platform::JoinPath(root, ""));
  PlaceAndVerify(root, working, new_bytes, environment, verified_digest);
}

std::string WriteDat(std::string& backup_path, const std::string& root, const std::string& target,
                     const Bytes& inspected, const Bytes& new_bytes,
                     const CommitEnvironment& environment, std::string* verified_digest) {
  return CommitDat(backup_path, root, target, inspected, new_bytes, 0, environment,
                   verified_digest);
}

std::string WriteDatRecords(std::string& backup_path, const std::string& root,
                            const std::string& target, const Bytes& inspected,
                            const Bytes& new_bytes, std::int32_t record_size,
                            const CommitEnvironment& environment, std::string* verified_digest) {
  CheckRecordBound(new_bytes.size(), record_size);
  return CommitDat(backup_path, root, target, inspected, new_bytes, record_size, environment,
                   verified_digest);
}

}  // namespace corvane
