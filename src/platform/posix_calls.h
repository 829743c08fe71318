#pragma once

// POSIX only: included by the -posix sources and by POSIX-only test support.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>

#include "platform/disk.h"

namespace corvane::platform {

// The system calls through which the POSIX disk reaches the file system, and
// nothing else. Each one behaves as the libc function of the same name: the
// same arguments, the same result, errno set on failure. SystemPosixCalls()
// passes straight through to the system; a test puts a simulated file system
// in its place to see exactly what is written, flushed and renamed, and in
// which order.
class PosixCalls {
 public:
  virtual ~PosixCalls() = default;

  virtual int Open(const char* path, int flags, mode_t mode) = 0;
  virtual int Close(int fd) = 0;
  virtual ssize_t Write(int fd, const void* data, std::size_t size) = 0;
  virtual ssize_t ReadAt(int fd, void* data, std::size_t size, off_t offset) = 0;  // pread
  virtual int Fsync(int fd) = 0;
  virtual int Fstat(int fd, struct stat* st) = 0;
  virtual int Stat(const char* path, struct stat* st) = 0;
  virtual int Lstat(const char* path, struct stat* st) = 0;
  virtual int Fchmod(int fd, mode_t mode) = 0;
  virtual int Chmod(const char* path, mode_t mode) = 0;
  virtual int Chown(const char* path, uid_t owner, gid_t group) = 0;
  // fcntl with one of the record-lock commands (F_OFD_SETLK, F_SETLK).
  virtual int FcntlLock(int fd, int command, struct flock* lock) = 0;
  virtual int Rename(const char* from, const char* to) = 0;
  // renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE): fails with
  // EEXIST when anything exists at `to`.
  virtual int RenameNoReplace(const char* from, const char* to) = 0;
  virtual int Unlink(const char* path) = 0;
  virtual int Mkdir(const char* path, mode_t mode) = 0;
};

// The real system calls.
PosixCalls& SystemPosixCalls();

// The program's disk (the one SystemDisk() returns) working through `calls`,
// which must outlive it.
std::unique_ptr<Disk> PosixDiskOver(PosixCalls& calls);

}  // namespace corvane::platform
