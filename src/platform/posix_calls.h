#pragma once

// POSIX only: included by the -posix sources and by POSIX-only test support.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>

#include "platform/disk.h"

namespace corvane::platform {

// Every call of the POSIX port that can fail: the disk's, the input files',
// the directory listings', the path queries', the process walk's over /proc
// and the GUIDs' random bytes. Each one behaves as the libc function of the
// same name: the same arguments, the same result, errno set on failure.
// SystemPosixCalls() passes straight through to the system; a test puts
// another table in its place (PosixCallsReplacement) to fail one call and
// see the program's message, or a simulated file system under a disk
// (PosixDiskOver) to see exactly what is written, flushed and renamed, and in
// which order. Left outside it: the standard streams (console-posix.cpp),
// whose writes a test replaces whole as an Output and whose failures the
// real programs meet on /dev/full and closed pipes; getpid, strerror and
// signal(SIGPIPE), which cannot fail; and madvise (memory_advice-posix.cpp),
// whose refusal changes nothing but the speed.
class PosixCalls {
 public:
  virtual ~PosixCalls() = default;

  virtual int Open(const char* path, int flags, mode_t mode) = 0;
  virtual int Close(int fd) = 0;
  virtual ssize_t Read(int fd, void* data, std::size_t size) = 0;
  virtual ssize_t Write(int fd, const void* data, std::size_t size) = 0;
  virtual ssize_t ReadAt(int fd, void* data, std::size_t size, off_t offset) = 0;  // pread
  virtual int Fsync(int fd) = 0;
  virtual int Fstat(int fd, struct stat* st) = 0;
  virtual int Stat(const char* path, struct stat* st) = 0;
  virtual int Lstat(const char* path, struct stat* st) = 0;
  virtual int Fstatat(int dirfd, const char* path, struct stat* st, int flags) = 0;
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
  virtual ssize_t Readlink(const char* path, char* buffer, std::size_t size) = 0;
  virtual char* Getcwd(char* buffer, std::size_t size) = 0;
  // With a null `resolved`, the result is the caller's to free().
  virtual char* Realpath(const char* path, char* resolved) = 0;
  virtual DIR* Opendir(const char* path) = 0;
  virtual struct dirent* Readdir(DIR* dir) = 0;
  virtual int Dirfd(DIR* dir) = 0;
  virtual int Closedir(DIR* dir) = 0;
  virtual ssize_t Getrandom(void* data, std::size_t size, unsigned flags) = 0;
};

// Every call handed on to another table: the base of a table that changes a
// few calls only, as a test's that fails one.
class ForwardingPosixCalls : public PosixCalls {
 public:
  explicit ForwardingPosixCalls(PosixCalls& next) : next_(&next) {}

  int Open(const char* path, int flags, mode_t mode) override;
  int Close(int fd) override;
  ssize_t Read(int fd, void* data, std::size_t size) override;
  ssize_t Write(int fd, const void* data, std::size_t size) override;
  ssize_t ReadAt(int fd, void* data, std::size_t size, off_t offset) override;
  int Fsync(int fd) override;
  int Fstat(int fd, struct stat* st) override;
  int Stat(const char* path, struct stat* st) override;
  int Lstat(const char* path, struct stat* st) override;
  int Fstatat(int dirfd, const char* path, struct stat* st, int flags) override;
  int Fchmod(int fd, mode_t mode) override;
  int Chmod(const char* path, mode_t mode) override;
  int Chown(const char* path, uid_t owner, gid_t group) override;
  int FcntlLock(int fd, int command, struct flock* lock) override;
  int Rename(const char* from, const char* to) override;
  int RenameNoReplace(const char* from, const char* to) override;
  int Unlink(const char* path) override;
  int Mkdir(const char* path, mode_t mode) override;
  ssize_t Readlink(const char* path, char* buffer, std::size_t size) override;
  char* Getcwd(char* buffer, std::size_t size) override;
  char* Realpath(const char* path, char* resolved) override;
  DIR* Opendir(const char* path) override;
  struct dirent* Readdir(DIR* dir) override;
  int Dirfd(DIR* dir) override;
  int Closedir(DIR* dir) override;
  ssize_t Getrandom(void* data, std::size_t size, unsigned flags) override;

 protected:
  PosixCalls* next_;
};

// The real system calls.
PosixCalls& SystemPosixCalls();

// The table that every POSIX source of the port calls through, the disk that
// SystemDisk() returns among them: the system's, or the one a
// PosixCallsReplacement has put in its place.
PosixCalls& PortPosixCalls();

// While it lives, `calls` is the port's table; the one before comes back
// when it goes. For tests, while the program's code runs on one thread; a
// table that hands calls on must hand them to SystemPosixCalls(), not to
// PortPosixCalls(), which would come back to it.
class PosixCallsReplacement {
 public:
  explicit PosixCallsReplacement(PosixCalls& calls);
  ~PosixCallsReplacement();
  PosixCallsReplacement(const PosixCallsReplacement&) = delete;
  PosixCallsReplacement& operator=(const PosixCallsReplacement&) = delete;

 private:
  PosixCalls* previous_;
};

// The program's disk (the one SystemDisk() returns) working through `calls`,
// which must outlive it.
std::unique_ptr<Disk> PosixDiskOver(PosixCalls& calls);

}  // namespace corvane::platform
