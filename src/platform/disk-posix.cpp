#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/disk.h"
#include "platform/files.h"
#include "platform/tool_error.h"

namespace corvane::platform {
namespace {

// An owned descriptor; closed on every path out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int fd() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

class PosixHandle : public DiskHandle {
 public:
  explicit PosixHandle(int fd) : descriptor_(fd) {}
  int fd() const { return descriptor_.fd(); }

 private:
  Descriptor descriptor_;
};

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool SyncDescriptor(int fd) {
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A new directory entry is durable only once its directory is synchronised.
bool SyncDirectoryOf(const std::string& path) {
  Descriptor dir(OpenRetrying(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return dir.valid() && SyncDescriptor(dir.fd());
}

bool WriteAll(int fd, const Bytes& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The replacement takes over who may use the replaced file, as a
// replacement on Windows keeps the replaced file's access list: the system
// that reads the DAT file must still be able to after a commit. The owner
// can only be given away with the privilege to; the group where allowed.
bool TakeOverAccess(const std::string& replaced, const std::string& replacement) {
  struct stat st;
  if (::stat(replaced.c_str(), &st) != 0) return false;
  if (::chown(replacement.c_str(), st.st_uid, st.st_gid) != 0 &&
      ::chown(replacement.c_str(), static_cast<uid_t>(-1), st.st_gid) != 0) {
    // Neither could be given away; the permission bits below still are.
  }
  return ::chmod(replacement.c_str(), st.st_mode & 07777) == 0;
}

class PosixDisk : public Disk {
 public:
  bool HasReparseAttribute(const std::string& path) override {
    struct stat st;
    return ::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode);
  }

  std::unique_ptr<DiskHandle> OpenWriterLock(const std::string& path) override {
    // Default permissions, as the lock holds nothing; the lock is the flock,
    // not the file, so a lock file left by an earlier run never blocks.
    int fd = OpenRetrying(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return nullptr;
    auto handle = std::make_unique<PosixHandle>(fd);
    int rc;
    do {
      rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return nullptr;
    return handle;
  }

  std::unique_ptr<DiskHandle> OpenGuard(const std::string& path) override {
    // O_NONBLOCK keeps a FIFO planted at the path from stalling the open; the
    // identity query then refuses it as not regular.
    int fd = OpenRetrying(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixHandle>(fd);
  }

  std::optional<OpenFileFacts> QueryOpenFile(const DiskHandle& handle) override {
    struct stat st;
    if (::fstat(static_cast<const PosixHandle&>(handle).fd(), &st) != 0) return std::nullopt;
    OpenFileFacts facts;
    facts.identity.high = static_cast<std::uint64_t>(st.st_dev);
    facts.identity.low = static_cast<std::uint64_t>(st.st_ino);
    facts.reparse_point = !S_ISREG(st.st_mode);
    return facts;
  }

  void WriteProtectedNewFile(const std::string& path, const Bytes& data) override {
    // O_EXCL with O_NOFOLLOW: never an existing file, never through a link.
    Descriptor file(OpenRetrying(
        path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
    if (!file.valid()) throw ToolError("Cannot create a protected new file.");
    // The umask may have taken bits away; the mode is exactly 0600 whatever it is.
    if (::fchmod(file.fd(), 0600) != 0) throw ToolError("Cannot create a protected new file.");
    if (!WriteAll(file.fd(), data)) throw ToolError("Protected file write failed.");
    if (!SyncDescriptor(file.fd()) || !SyncDirectoryOf(path)) {
      throw ToolError("Protected file synchronization failed.");
    }
  }

  Bytes ReadWholeFile(const std::string& path, std::optional<ReadLimit> limit) override {
    InputFile file(path, Sharing::kReadersAndWriters);
    const std::uint64_t size = file.Size();
    if (limit && size > limit->bytes) throw ToolError(limit->message);
    return file.ReadAll(size);
  }

  bool IsExistingDirectory(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  bool MakeDirectory(const std::string& path) override { return ::mkdir(path.c_str(), 0777) == 0; }

  bool ReplaceTarget(const std::string& replaced, const std::string& replacement) override {
    if (!TakeOverAccess(replaced, replacement)) return false;
    if (::rename(replacement.c_str(), replaced.c_str()) != 0) return false;
    return SyncDirectoryOf(replaced);
  }

  bool PathExists(const std::string& path) override {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
  }

  bool RemoveFile(const std::string& path) override { return ::unlink(path.c_str()) == 0; }
};

}  // namespace

Disk& SystemDisk() {
  static PosixDisk disk;
  return disk;
}

bool PathHasDirectoryPrefix(const std::string& path, const std::string& prefix) {
  return path.starts_with(prefix);
}

}  // namespace corvane::platform
