#include "write/file_transaction.h"

#include <memory>
#include <optional>

#include "hash/sha256.h"
#include "platform/path_text.h"
#include "platform/tool_error.h"
#include "write/commit_steps.h"
#include "write/target_rules.h"
#include "write/transaction_names.h"
#include "write/transaction_record.h"
#include "write/writer_lock.h"

namespace corvane {

namespace {

constexpr platform::ReadLimit kDatReadLimit{16777216, "File exceeds the supported DAT size."};

// One file of the transaction while it is committed. The temporary file is
// declared after the guard, so it goes first.
struct HeldFile {
  const TransactionFileChange* change = nullptr;
  GuardedTarget guarded;
  std::unique_ptr<TemporaryFile> temporary;
  std::string backup_path;
};

// Removes the record of the transaction when it goes away, unless kept:
// the transaction either never replaced a file or put every one back.
class RecordFile {
 public:
  RecordFile(platform::Disk& disk, std::string path) : disk_(disk), path_(std::move(path)) {}
  ~RecordFile() {
    if (written_ && !kept_) disk_.RemoveFile(path_);
  }
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  void Write(const TransactionRecord& record) {
    written_ = true;  // a write cut short leaves a file to remove as well
    disk_.WriteProtectedNewFile(path_, BytesOf(FormatTransactionRecord(record)));
  }
  // Removes it now, reporting a failure.
  void Close() {
    written_ = false;
    if (!disk_.RemoveFile(path_)) {
      throw ToolError("The transaction was applied, but its record " + path_ +
                      " could not be removed.");
    }
  }
  void Keep() { kept_ = true; }

 private:
  platform::Disk& disk_;
  std::string path_;
  bool written_ = false;
  bool kept_ = false;
};

// Puts `old` in place of whatever the file at `working` holds now, through
// the commit's steps, under the lock the caller holds: a fresh guard, the
// file proven to be what was just read, the temporary file, the re-proof, the
// replacement and its verification. `copy` is the backup copy that holds `old`.
void PutBack(platform::Disk& disk, const std::string& prefix, const std::string& working,
             const Bytes& current, const Bytes& old, const std::string& copy,
             const CommitEnvironment& environment) {
  GuardedTarget guarded = OpenTargetGuard(disk, working);
  TemporaryFile temporary(disk);
  ProveInspected(disk, guarded, current);
  temporary.Write(prefix, TransactionId(environment.create_guid), old);
  ReproveTarget(disk, guarded);
  ReplaceAndVerify(disk, working, temporary, old, copy);
}

// Puts back the inspected bytes of files[0..count) after a failed
// replacement; returns the message of the first that could not be put back.
std::optional<std::string> RollBack(platform::Disk& disk, const std::string& prefix,
                                    std::vector<HeldFile>& files, std::size_t count,
                                    const CommitEnvironment& environment) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& working = files[i].guarded.working;
    try {
      const Bytes& old = files[i].change->inspected;
      if (DigestIfHolding(disk, working, old)) continue;
      const Bytes current = disk.ReadWholeFile(working, kDatReadLimit);
      PutBack(disk, prefix, working, current, old, files[i].backup_path, environment);
    } catch (const ToolError& error) {
      return platform::FileNameOf(working) + ": " + error.what();
    }
  }
  return std::nullopt;
}

// A file of an open transaction as recover finds it, and what puts it back.
struct FileToRecover {
  RecoveredState state = RecoveredState::kNeither;
  std::string working;           // R + its path in the record
  std::optional<Bytes> current;  // what it holds now; nullopt when absent
  Bytes copy;                    // its proven backup copy, once proven
  std::size_t index = 0;         // its place in the recovery's files
};

FileToRecover JudgeRecordedFile(platform::Disk& disk, const std::string& prefix,
                                const TransactionFile& file) {
  FileToRecover judged{RecoveredState::kAbsent, prefix + file.path, std::nullopt, {}, 0};
  if (!disk.PathExists(judged.working)) return judged;
  judged.current = disk.ReadWholeFile(judged.working, kDatReadLimit);
  const std::string digest = Sha256Hex(*judged.current);
  judged.state = digest == file.old_digest   ? RecoveredState::kAlreadyOld
                 : digest == file.new_digest ? RecoveredState::kRestore
                                             : RecoveredState::kNeither;
  return judged;
}

// The copy of `file`'s backup set proven as `restore` proves a set (so a
// copy restore refuses is refused with its message), then held to the
// record: its set names this file, its bytes are the old ones.
// The configuration image that restore takes as the current bytes of a set
// without a target sidecar is not needed: the file was judged by its own
// bytes. The target rules of the commit that will write it are checked
// here too, before anything is written.
void ProveRecordedCopy(const std::string& root, const std::string& prefix,
                       const DataProfile& profile, const TransactionFile& file,
                       const RecordSizeLookup& record_size_of, const CommitEnvironment& environment,
                       FileToRecover& judged) {
  ProvenBackup proven = ProveBackup(root, prefix + file.backup);
  const std::string digest = proven.digest;
  DatWrite write = PlanProvenRestore(root, profile, Bytes{}, std::move(proven), record_size_of);
  if (write.target != judged.working) {
    throw ToolError("Backup target does not match the transaction record.");
  }
  if (digest != file.old_digest) throw ToolError("Backup checksum verification failed.");
  if (judged.current) {
    CheckCommitTarget(root, judged.working, *judged.current, write.updated, write.record_size,
                      environment);
  } else {
    CheckAbsentCommitTarget(root, judged.working, write.updated, write.record_size, environment);
  }
  judged.copy = std::move(write.updated);
}

// Whether the transaction ran to its end: every file holds its new bytes.
bool EveryFileNew(const std::vector<FileToRecover>& files) {
  for (const FileToRecover& file : files) {
    if (file.state != RecoveredState::kRestore) return false;
  }
  return true;
}

// What a file is, when recover writes nothing but the record's removal: the
// old bytes, the new ones, or anything else (absent too), never touched.
RecoveredState SettledState(RecoveredState judged) {
  switch (judged) {
    case RecoveredState::kAlreadyOld:
      return RecoveredState::kAlreadyOld;
    case RecoveredState::kRestore:
      return RecoveredState::kNew;
    default:
      return RecoveredState::kNeither;
  }
}

// The record's removal, the last step of every recovery; `what_went_before`
// begins the message of a failure.
void RemoveRecord(platform::Disk& disk, const std::string& prefix,
                  const std::string& what_went_before) {
  if (!disk.RemoveFile(TransactionRecordPath(prefix))) {
    throw ToolError(what_went_before + TransactionRecordPath(prefix) + " could not be removed.");
  }
}

std::string Relative(const std::string& prefix, const std::string& path) {
  return path.substr(prefix.size());
}

}  // namespace

CommittedTransaction CommitFiles(const std::string& root,
                                 const std::vector<TransactionFileChange>& files,
                                 const CommitEnvironment& environment) {
  platform::Disk& disk = *environment.disk;
  const std::string prefix = platform::JoinPath(root, "");  // R

  // 1. Every file's checks that touch nothing.
  std::vector<std::string> working;
  for (const TransactionFileChange& file : files) {
    if (file.record_size != 0) CheckRecordBound(file.updated.size(), file.record_size);
    working.push_back(CheckCommitTarget(root, file.target, file.inspected, file.updated,
                                        file.record_size, environment));
  }

  // 2. One lock, which refuses while a transaction is left open.
  const std::unique_ptr<platform::DiskHandle> lock = TakeWriterLock(disk, prefix);

  // 3. Every guard, one offline check, every file proven.
  std::vector<HeldFile> held;
  held.reserve(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    held.push_back(
        {&files[i], OpenTargetGuard(disk, working[i]), std::make_unique<TemporaryFile>(disk), {}});
  }
  environment.require_offline(root);
  for (HeldFile& file : held) ProveInspected(disk, file.guarded, file.change->inspected);

  // 4. The backup sets, all named by one id, and the temporary files.
  const std::string backups = PrepareBackupsDirectory(disk, prefix);
  CommittedTransaction result;
  result.id = TransactionId(environment.create_guid);
  TransactionRecord record{result.id, {}, true};
  for (HeldFile& file : held) {
    WriteBackupSet(disk, prefix, backups, result.id, file.guarded, file.change->inspected,
                   file.backup_path);
    file.temporary->Write(prefix, TransactionId(environment.create_guid), file.change->updated);
    record.files.push_back({Relative(prefix, file.guarded.working),
                            Relative(prefix, file.backup_path), file.guarded.inspected_digest,
                            Sha256Hex(file.change->updated)});
  }

  // 5. The record, then 6. everything proven again before the first replacement.
  RecordFile record_file(disk, TransactionRecordPath(prefix));
  record_file.Write(record);
  environment.require_offline(root);
  for (const HeldFile& file : held) ReproveTarget(disk, file.guarded);

  // 7. The replacements; a failure puts back what was replaced.
  for (std::size_t i = 0; i < held.size(); ++i) {
    HeldFile& file = held[i];
    try {
      result.files.push_back(
          {file.backup_path, ReplaceAndVerify(disk, file.guarded.working, *file.temporary,
                                              file.change->updated, file.backup_path)});
    } catch (const ToolError& error) {
      const std::string failure = platform::FileNameOf(file.guarded.working) + ": " + error.what();
      if (const std::optional<std::string> stuck =
              RollBack(disk, prefix, held, i + 1, environment)) {
        record_file.Keep();
        throw ToolError(failure + " Putting back " + *stuck +
                        " The transaction stays open; finish it with corvane-state recover "
                        "ROOT --apply.");
      }
      throw ToolError(failure + " Every file of the transaction holds its old bytes.");
    }
  }

  // 8.
  record_file.Close();
  return result;
}

Recovery RecoverTransaction(const std::string& root, const DataProfile& profile,
                            const RecordSizeLookup& record_size_of, bool apply,
                            const CommitEnvironment& environment) {
  platform::Disk& disk = *environment.disk;
  const std::string prefix = platform::JoinPath(root, "");
  std::unique_ptr<platform::DiskHandle> lock;
  if (apply) lock = TakeRecoveryLock(disk, prefix);

  Recovery recovery;
  std::optional<TransactionRecord> record = ReadTransactionRecord(disk, prefix);
  if (!record) return recovery;
  recovery.open = true;
  recovery.record = RecordStateOf(*record);
  // Nothing the record names is opened before every name in it is proven. A
  // whole record that fails is refused; one cut short replaced nothing, so
  // its removal never waits on what it names: a name that fails (an id cut
  // in the middle too) only leaves its files unjudged.
  if (recovery.record == RecordState::kWhole) {
    CheckRecordedNames(root, *record, record_size_of, environment);
  } else {
    try {
      CheckRecordedNames(root, *record, record_size_of, environment);
    } catch (const ToolError&) {
      record->files.clear();
    }
  }
  recovery.id = record->id;
  if (apply) environment.require_offline(root);

  std::vector<FileToRecover> judged;
  for (const TransactionFile& file : record->files) {
    judged.push_back(JudgeRecordedFile(disk, prefix, file));
    recovery.files.push_back({file.path, judged.back().state});
  }
  recovery.record_only = recovery.record != RecordState::kWhole || EveryFileNew(judged);
  if (recovery.record_only) {
    for (RecoveredFile& file : recovery.files) file.state = SettledState(file.state);
    if (apply) RemoveRecord(disk, prefix, "Nothing was written, but the record ");
    return recovery;
  }

  // Every copy a file needs proven before anything is written.
  std::vector<FileToRecover> pending;
  for (std::size_t i = 0; i < judged.size(); ++i) {
    FileToRecover& file = judged[i];
    if (file.state == RecoveredState::kRestore || file.state == RecoveredState::kAbsent) {
      ProveRecordedCopy(root, prefix, profile, record->files[i], record_size_of, environment, file);
      file.index = i;
      pending.push_back(std::move(file));
    }
  }
  if (!apply) return recovery;

  for (FileToRecover& file : pending) {
    RecoveredState& state = recovery.files[file.index].state;
    if (file.current) {
      PutBack(disk, prefix, file.working, *file.current, file.copy,
              prefix + record->files[file.index].backup, environment);
      state = RecoveredState::kRestored;
    } else {
      PlaceAndVerify(root, file.working, file.copy, environment);
      state = RecoveredState::kPlaced;
    }
  }
  RemoveRecord(disk, prefix, "The files were put back, but the record ");
  return recovery;
}

}  // namespace corvane
