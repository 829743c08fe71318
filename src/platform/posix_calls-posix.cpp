#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "platform/posix_calls.h"

namespace corvane::platform {
namespace {

class SystemCalls : public PosixCalls {
 public:
  int Open(const char* path, int flags, mode_t mode) override { return ::open(path, flags, mode); }
  int Close(int fd) override { return ::close(fd); }
  ssize_t Write(int fd, const void* data, std::size_t size) override {
    return ::write(fd, data, size);
  }
  ssize_t ReadAt(int fd, void* data, std::size_t size, off_t offset) override {
    return ::pread(fd, data, size, offset);
  }
  int Fsync(int fd) override { return ::fsync(fd); }
  int Fstat(int fd, struct stat* st) override { return ::fstat(fd, st); }
  int Stat(const char* path, struct stat* st) override { return ::stat(path, st); }
  int Lstat(const char* path, struct stat* st) override { return ::lstat(path, st); }
  int Fchmod(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
  int Chmod(const char* path, mode_t mode) override { return ::chmod(path, mode); }
  int Chown(const char* path, uid_t owner, gid_t group) override {
    return ::chown(path, owner, group);
  }
  int FcntlLock(int fd, int command, struct flock* lock) override {
    return ::fcntl(fd, command, lock);
  }
  int Rename(const char* from, const char* to) override { return ::rename(from, to); }
  int RenameNoReplace(const char* from, const char* to) override {
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
  }
  int Unlink(const char* path) override { return ::unlink(path); }
  int Mkdir(const char* path, mode_t mode) override { return ::mkdir(path, mode); }
};

}  // namespace

PosixCalls& SystemPosixCalls() {
  static SystemCalls calls;
  return calls;
}

}  // namespace corvane::platform
