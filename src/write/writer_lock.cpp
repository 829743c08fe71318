/*
 * Takes the root's writer lock and, for ordinary writers, refuses while a transaction record
 * exists. The ordinary path takes the recovery lock first and then adds the record check.
 */
#include "write/writer_lock.h"

#include <optional>

#include "platform/tool_error.h"
#include "write/backup_set_names.h"
#include "write/transaction_record.h"

namespace corvane {

std::unique_ptr<platform::DiskHandle> TakeRecoveryLock(platform::Disk& disk,
                                                       const std::string& root_prefix) {
  std::unique_ptr<platform::DiskHandle> lock = disk.OpenWriterLock(root_prefix + kWriterLockName);
  if (!lock) throw ToolError("Another writer holds the root lock or the lock is unavailable.");
  // The facts come from the open handle, not the path, so they describe the file that was locked.
  // Missing facts refuse too.
  const std::optional<platform::OpenFileFacts> facts = disk.QueryOpenFile(*lock);
  if (!facts || facts->reparse_point) throw ToolError("Writer lock must not be a reparse point.");
  return lock;
}

std::unique_ptr<platform::DiskHandle> TakeWriterLock(platform::Disk& disk,
                                                     const std::string& root_prefix) {
  std::unique_ptr<platform::DiskHandle> lock = TakeRecoveryLock(disk, root_prefix);
  // The throw destroys `lock`, so a refused writer does not keep it.
  if (TransactionIsOpen(disk, root_prefix)) throw ToolError(kOpenTransactionRefusal);
  return lock;
}

bool TransactionIsOpen(platform::Disk& disk, const std::string& root_prefix) {
  return disk.PathExists(TransactionRecordPath(root_prefix));
}

}  // namespace corvane
