/*
 * Gives tests the POSIX side of file locking, in-place overwriting, permission bits and the
 * creation mask; what has no counterpart here reports false or no value.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/disk.h"
#include "support/fault_disk.h"

namespace corvane::testing {

bool GuardShutsOutWriters() { return false; }

HostRecordLock::HostRecordLock(const std::string& path)
    : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(platform::kWriterLockRange.offset);
  range.l_len = static_cast<off_t>(platform::kWriterLockRange.length);
  // F_SETLK does not wait: a conflicting lock held by another process makes it fail at once.
  taken_ = fd_ >= 0 && ::fcntl(fd_, F_SETLK, &range) == 0;
}

HostRecordLock::~HostRecordLock() {
  // Closing the descriptor also releases the lock.
  if (fd_ >= 0) ::close(fd_);
}

bool HostRecordLock::Supported() { return true; }

bool OverwriteInPlace(const std::string& path, const Bytes& bytes) {
  // Without O_TRUNC, a file longer than the new bytes keeps its tail.
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written =
      ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  return written;
}

std::optional<unsigned> PermissionBits(const std::string& path) {
  struct stat st;
  // lstat describes a symbolic link itself, not its target.
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<unsigned>(st.st_mode & 07777);
}

std::optional<std::string> ReportedSecurity(const std::string&) { return std::nullopt; }

unsigned SetCreationMask(unsigned mask) { return ::umask(static_cast<mode_t>(mask)); }

}  // namespace corvane::testing
