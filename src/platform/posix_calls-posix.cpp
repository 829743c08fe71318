/*
 * Routes the port's system calls through one replaceable table. PortPosixCalls hands out a single
 * long-lived forwarding object whose next_ pointer first leads to the real system calls. A
 * PosixCallsReplacement redirects that pointer for its own lifetime and then puts the former
 * target back. Callers may therefore keep the reference they were given: it stays valid across a
 * replacement, and their next call reaches whichever table is current.
 */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/random.h>
#include <unistd.h>

#include <utility>

#include "platform/posix_calls.h"

namespace corvane::platform {
namespace {

// Passes arguments and results through unchanged. Failures arrive as the system reports them,
// through the return value and errno, and nothing is retried, so callers handle EINTR and short
// transfers themselves.
class SystemCalls : public PosixCalls {
 public:
  int Open(const char* path, int flags, mode_t mode) override { return ::open(path, flags, mode); }
  int Close(int fd) override { return ::close(fd); }
  ssize_t Read(int fd, void* data, std::size_t size) override { return ::read(fd, data, size); }
  ssize_t Write(int fd, const void* data, std::size_t size) override {
    return ::write(fd, data, size);
  }
  ssize_t ReadAt(int fd, void* data, std::size_t size, off_t offset) override {
    // pread takes its offset from the caller and leaves the descriptor's own offset where it was.
    return ::pread(fd, data, size, offset);
  }
  int Fsync(int fd) override { return ::fsync(fd); }
  int Fstat(int fd, struct stat* st) override { return ::fstat(fd, st); }
  int Stat(const char* path, struct stat* st) override { return ::stat(path, st); }
  // Unlike Stat, this describes a symbolic link itself and not the file it leads to.
  int Lstat(const char* path, struct stat* st) override { return ::lstat(path, st); }
  int Fstatat(int dirfd, const char* path, struct stat* st, int flags) override {
    return ::fstatat(dirfd, path, st, flags);
  }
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
    // AT_FDCWD resolves relative paths against the current directory, as rename does.
    // RENAME_NOREPLACE makes the existence check and the move one step, failing with EEXIST when
    // the target exists.
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
  }
  int Unlink(const char* path) override { return ::unlink(path); }
  int Mkdir(const char* path, mode_t mode) override { return ::mkdir(path, mode); }
  ssize_t Readlink(const char* path, char* buffer, std::size_t size) override {
    // The result is not null-terminated, and a target longer than size is cut without an error, so
    // callers must leave room and add the terminator from the returned length.
    return ::readlink(path, buffer, size);
  }
  char* Getcwd(char* buffer, std::size_t size) override { return ::getcwd(buffer, size); }
  // When resolved is null, the result is allocated with malloc and the caller must free it.
  char* Realpath(const char* path, char* resolved) override { return ::realpath(path, resolved); }
  DIR* Opendir(const char* path) override { return ::opendir(path); }
  struct dirent* Readdir(DIR* dir) override {
    // Null means either the end or an error; a caller can tell them apart only by setting errno to
    // 0 before the call.
    return ::readdir(dir);
  }
  // The descriptor still belongs to the stream and is closed by Closedir, so it must not be closed
  // separately.
  int Dirfd(DIR* dir) override { return ::dirfd(dir); }
  int Closedir(DIR* dir) override { return ::closedir(dir); }
  ssize_t Getrandom(void* data, std::size_t size, unsigned flags) override {
    return ::getrandom(data, size, flags);
  }
};

// The port's table: the system's calls until a replacement takes their place.
class PortCalls : public ForwardingPosixCalls {
 public:
  // Asking for the system table here finishes its construction before this object's, so it is also
  // destroyed later and next_ never outlives it at exit.
  PortCalls() : ForwardingPosixCalls(SystemPosixCalls()) {}
  // Returns the former target so that it can be restored. Only the address is kept, so next must
  // outlive its time in the table. This is a plain pointer write, to be made while no other thread
  // is using the table.
  PosixCalls* Exchange(PosixCalls& next) { return std::exchange(next_, &next); }
};

PortCalls& Port() {
  // Built on first use, so it is ready even for calls made during static initialization.
  static PortCalls calls;
  return calls;
}

}  // namespace

// Each forwarding method reads next_ anew, so an exchange takes effect from the following call. A
// derived table can override the few calls it cares about and leave the others to pass through.
int ForwardingPosixCalls::Open(const char* path, int flags, mode_t mode) {
  return next_->Open(path, flags, mode);
}
int ForwardingPosixCalls::Close(int fd) { return next_->Close(fd); }
ssize_t ForwardingPosixCalls::Read(int fd, void* data, std::size_t size) {
  return next_->Read(fd, data, size);
}
ssize_t ForwardingPosixCalls::Write(int fd, const void* data, std::size_t size) {
  return next_->Write(fd, data, size);
}
ssize_t ForwardingPosixCalls::ReadAt(int fd, void* data, std::size_t size, off_t offset) {
  return next_->ReadAt(fd, data, size, offset);
}
int ForwardingPosixCalls::Fsync(int fd) { return next_->Fsync(fd); }
int ForwardingPosixCalls::Fstat(int fd, struct stat* st) { return next_->Fstat(fd, st); }
int ForwardingPosixCalls::Stat(const char* path, struct stat* st) { return next_->Stat(path, st); }
int ForwardingPosixCalls::Lstat(const char* path, struct stat* st) {
  return next_->Lstat(path, st);
}
int ForwardingPosixCalls::Fstatat(int dirfd, const char* path, struct stat* st, int flags) {
  return next_->Fstatat(dirfd, path, st, flags);
}
int ForwardingPosixCalls::Fchmod(int fd, mode_t mode) { return next_->Fchmod(fd, mode); }
int ForwardingPosixCalls::Chmod(const char* path, mode_t mode) { return next_->Chmod(path, mode); }
int ForwardingPosixCalls::Chown(const char* path, uid_t owner, gid_t group) {
  return next_->Chown(path, owner, group);
}
int ForwardingPosixCalls::FcntlLock(int fd, int command, struct flock* lock) {
  return next_->FcntlLock(fd, command, lock);
}
int ForwardingPosixCalls::Rename(const char* from, const char* to) {
  return next_->Rename(from, to);
}
int ForwardingPosixCalls::RenameNoReplace(const char* from, const char* to) {
  return next_->RenameNoReplace(from, to);
}
int ForwardingPosixCalls::Unlink(const char* path) { return next_->Unlink(path); }
int ForwardingPosixCalls::Mkdir(const char* path, mode_t mode) { return next_->Mkdir(path, mode); }
ssize_t ForwardingPosixCalls::Readlink(const char* path, char* buffer, std::size_t size) {
  return next_->Readlink(path, buffer, size);
}
char* ForwardingPosixCalls::Getcwd(char* buffer, std::size_t size) {
  return next_->Getcwd(buffer, size);
}
char* ForwardingPosixCalls::Realpath(const char* path, char* resolved) {
  return next_->Realpath(path, resolved);
}
DIR* ForwardingPosixCalls::Opendir(const char* path) { return next_->Opendir(path); }
struct dirent* ForwardingPosixCalls::Readdir(DIR* dir) {
  return next_->Readdir(dir);
}
int ForwardingPosixCalls::Dirfd(DIR* dir) { return next_->Dirfd(dir); }
int ForwardingPosixCalls::Closedir(DIR* dir) { return next_->Closedir(dir); }
ssize_t ForwardingPosixCalls::Getrandom(void* data, std::size_t size, unsigned flags) {
  return next_->Getrandom(data, size, flags);
}

// Reaches the system whatever replacement is active. A replacement that wants the real calls must
// forward here, because going through PortPosixCalls would lead back to itself.
PosixCalls& SystemPosixCalls() {
  static SystemCalls calls;
  return calls;
}

PosixCalls& PortPosixCalls() { return Port(); }

PosixCallsReplacement::PosixCallsReplacement(PosixCalls& calls)
    : previous_(Port().Exchange(calls)) {}

// Replacements nest and must end in reverse order. With A and then B installed, ending B restores
// A, and ending A restores the system's calls.
PosixCallsReplacement::~PosixCallsReplacement() { Port().Exchange(*previous_); }

}  // namespace corvane::platform
