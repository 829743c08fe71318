#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "platform/disk.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/posix_calls.h"
#include "platform/posix_handles.h"
#include "platform/system_text.h"
#include "platform/tool_error.h"

namespace corvane::platform {
namespace {

class PosixHandle : public DiskHandle {
 public:
  PosixHandle(PosixCalls& calls, int fd) : descriptor_(calls, fd) {}
  int fd() const { return descriptor_.fd(); }

 private:
  Descriptor descriptor_;
};

// The directory whose entry names `path`: the current one for a bare name.
std::string EntryDirectoryOf(const std::string& path) {
  const std::string directory = DirectoryOf(path);
  return directory.empty() ? "." : directory;
}

[[noreturn]] void FailOpen(const std::string& path, int error) {
  throw ToolError(OpenFailureMessage(path, SystemErrorText(static_cast<std::uint32_t>(error))));
}

class PosixDisk : public Disk {
 public:
  explicit PosixDisk(PosixCalls& calls) : calls_(calls) {}

  bool HasReparseAttribute(const std::string& path) override {
    struct stat st;
    return calls_.Lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode);
  }

  std::unique_ptr<DiskHandle> OpenWriterLock(const std::string& path) override {
    // Default permissions, as the lock holds nothing; the lock is the record
    // lock, not the file, so a lock file left by an earlier run never blocks.
    int fd = OpenRetrying(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return nullptr;
    auto handle = std::make_unique<PosixHandle>(calls_, fd);
    if (!LockWriterRange(fd)) return nullptr;
    return handle;
  }

  std::unique_ptr<DiskHandle> OpenGuard(const std::string& path) override {
    // O_NONBLOCK keeps a FIFO planted at the path from stalling the open; the
    // identity query then refuses it as not regular.
    int fd = OpenRetrying(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixHandle>(calls_, fd);
  }

  std::optional<OpenFileFacts> QueryOpenFile(const DiskHandle& handle) override {
    struct stat st;
    if (calls_.Fstat(static_cast<const PosixHandle&>(handle).fd(), &st) != 0) return std::nullopt;
    OpenFileFacts facts;
    facts.identity.high = static_cast<std::uint64_t>(st.st_dev);
    facts.identity.low = static_cast<std::uint64_t>(st.st_ino);
    facts.reparse_point = !S_ISREG(st.st_mode);
    return facts;
  }

  void WriteProtectedNewFile(const std::string& path, const Bytes& data) override {
    // O_EXCL with O_NOFOLLOW: never an existing file, never through a link.
    Descriptor file(
        calls_,
        OpenRetrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                     0600));
    if (!file.valid()) throw ToolError("Cannot create a protected new file.");
    // The umask may have taken bits away; the mode is exactly 0600 whatever it is.
    if (calls_.Fchmod(file.fd(), 0600) != 0) throw ToolError("Cannot create a protected new file.");
    if (!WriteAll(file.fd(), data)) throw ToolError("Protected file write failed.");
    if (!SyncDescriptor(file.fd()) || !SyncDirectoryOf(path)) {
      throw ToolError("Protected file synchronization failed.");
    }
  }

  Bytes ReadWholeFile(const std::string& path, std::optional<ReadLimit> limit) override {
    Bytes bytes;
    ReadOpenFile(path, limit,
                 [&](int fd, std::uint64_t size) { bytes = ReadImage(size, ExactReadOf(fd)); });
    return bytes;
  }

  void ReadWholeFileInPieces(const std::string& path, std::optional<ReadLimit> limit,
                             const PieceSink& take) override {
    ReadOpenFile(path, limit,
                 [&](int fd, std::uint64_t size) { ReadInPieces(size, ExactReadOf(fd), take); });
  }

  bool IsExistingDirectory(const std::string& path) override {
    struct stat st;
    return calls_.Stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  bool MakeDirectory(const std::string& path) override {
    return calls_.Mkdir(path.c_str(), 0777) == 0;
  }

  MoveOutcome ReplaceTarget(const std::string& replaced, const std::string& replacement) override {
    struct stat st;
    if (calls_.Stat(replaced.c_str(), &st) != 0) return MoveOutcome::kNothingMoved;
    // A file without a single write permission bit is marked read-only, as
    // the read-only attribute marks it on Windows, where the replacement
    // then fails. rename ignores the mode (for root as for anyone), so the
    // refusal is made here, before anything moves.
    if ((st.st_mode & 0222) == 0) return MoveOutcome::kNothingMoved;
    if (!TakeOverAccess(st, replacement)) return MoveOutcome::kNothingMoved;
    if (calls_.Rename(replacement.c_str(), replaced.c_str()) != 0) {
      return MoveOutcome::kNothingMoved;
    }
    return SyncBothDirectories(replaced, replacement);
  }

  MoveOutcome PlaceAbsentTarget(const std::string& target, const std::string& temporary) override {
    if (calls_.RenameNoReplace(temporary.c_str(), target.c_str()) != 0) {
      return MoveOutcome::kNothingMoved;
    }
    return SyncBothDirectories(target, temporary);
  }

  bool PathExists(const std::string& path) override {
    struct stat st;
    return calls_.Lstat(path.c_str(), &st) == 0;
  }

  bool RemoveFile(const std::string& path) override {
    if (calls_.Unlink(path.c_str()) != 0) return false;
    // A removal is durable only once its directory is flushed: without it a
    // power loss after a refused commit can bring its temporary file back.
    return SyncDirectoryOf(path);
  }

  bool SyncDirectory(const std::string& path) override {
    Descriptor dir(calls_, OpenRetrying(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir.valid() && SyncDescriptor(dir.fd());
  }

 private:
  int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
      fd = calls_.Open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
  }

  // A write lock on kWriterLockRange, never waiting: an open-file-description
  // lock, or a process lock where the kernel does not know those (EINVAL).
  bool LockWriterRange(int fd) {
    for (const int command : {F_OFD_SETLK, F_SETLK}) {
      struct flock range {};
      range.l_type = F_WRLCK;
      range.l_whence = SEEK_SET;
      range.l_start = static_cast<off_t>(kWriterLockRange.offset);
      range.l_len = static_cast<off_t>(kWriterLockRange.length);
      int rc;
      do {
        rc = calls_.FcntlLock(fd, command, &range);
      } while (rc != 0 && errno == EINTR);
      if (rc == 0) return true;
      if (errno != EINVAL) return false;  // held by another writer, or no locks here
    }
    return false;
  }

  bool SyncDescriptor(int fd) {
    int rc;
    do {
      rc = calls_.Fsync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
  }

  // A new directory entry is durable only once its directory is synchronised.
  bool SyncDirectoryOf(const std::string& path) { return SyncDirectory(EntryDirectoryOf(path)); }

  // After a move from `from` to `to`: the directory that gained the name is
  // flushed and, when `from` lay in another one (the temporary file lies in
  // the root, a target may lie below it), the one that lost it, or a power
  // loss brings the old name back beside the moved file.
  MoveOutcome SyncBothDirectories(const std::string& to, const std::string& from) {
    const bool durable = SyncDirectoryOf(to) &&
                         (EntryDirectoryOf(from) == EntryDirectoryOf(to) || SyncDirectoryOf(from));
    return durable ? MoveOutcome::kMovedDurable : MoveOutcome::kMovedNotDurable;
  }

  bool WriteAll(int fd, const Bytes& data) {
    std::size_t done = 0;
    while (done < data.size()) {
      ssize_t n = calls_.Write(fd, data.data() + done, data.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Opens the regular file at `path` and hands its descriptor and size to
  // `read`; a file above `limit` is refused before a byte of it is read.
  void ReadOpenFile(const std::string& path, std::optional<ReadLimit> limit,
                    const std::function<void(int fd, std::uint64_t size)>& read) {
    // O_NONBLOCK keeps a FIFO from stalling the open; only regular files are read.
    Descriptor file(calls_,
                    OpenRetrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file.valid()) FailOpen(path, errno);
    struct stat st;
    if (calls_.Fstat(file.fd(), &st) != 0) FailOpen(path, errno);
    if (!S_ISREG(st.st_mode)) FailOpen(path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    if (limit && size > limit->bytes) throw ToolError(limit->message);
    read(file.fd(), size);
  }

  // Consecutive reads from the start of `fd`: each yields exactly the count
  // asked for, or the file is shorter than it was and that is a "Stream read
  // error".
  ExactRead ExactReadOf(int fd) {
    return [this, fd, at = off_t{0}](std::uint8_t* data, std::size_t size) mutable {
      std::size_t done = 0;
      while (done < size) {
        ssize_t n = calls_.ReadAt(fd, data + done, size - done, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw ToolError("Stream read error");
        done += static_cast<std::size_t>(n);
        at += n;
      }
    };
  }

  // The replacement takes over who may use the replaced file, as a
  // replacement on Windows keeps the replaced file's access list: the system
  // that reads the DAT file must still be able to after a commit. The owner
  // can only be given away with the privilege to; the group where allowed.
  bool TakeOverAccess(const struct stat& st, const std::string& replacement) {
    if (calls_.Chown(replacement.c_str(), st.st_uid, st.st_gid) != 0 &&
        calls_.Chown(replacement.c_str(), static_cast<uid_t>(-1), st.st_gid) != 0) {
      // Neither could be given away; the permission bits below still are.
    }
    return calls_.Chmod(replacement.c_str(), st.st_mode & 07777) == 0;
  }

  PosixCalls& calls_;
};

}  // namespace

Disk& SystemDisk() {
  static PosixDisk disk(PortPosixCalls());
  return disk;
}

std::unique_ptr<Disk> PosixDiskOver(PosixCalls& calls) {
  return std::make_unique<PosixDisk>(calls);
}

bool PathHasDirectoryPrefix(const std::string& path, const std::string& prefix) {
  return path.starts_with(prefix);
}

}  // namespace corvane::platform
