/*
 * Opens a root's lock file and hands its handle to the caller once it has passed the reparse point
 * check.
 */
#include "write/writer_lock.h"

#include <optional>

#include "platform/tool_error.h"
#include "write/backup_set_names.h"

namespace corvane {

std::unique_ptr<platform::DiskHandle> TakeWriterLock(platform::Disk& disk,
                                                     const std::string& root_prefix) {
  std::unique_ptr<platform::DiskHandle> lock = disk.OpenWriterLock(root_prefix + kWriterLockName);
  if (!lock) throw ToolError("Another writer holds the root lock or the lock is unavailable.");
  // Asked of the open handle, not the path, so the answer concerns the file actually locked.
  // Missing facts refuse it too.
  const std::optional<platform::OpenFileFacts> facts = disk.QueryOpenFile(*lock);
  if (!facts || facts->reparse_point) throw ToolError("Writer lock must not be a reparse point.");
  return lock;
}

}  // namespace corvane
