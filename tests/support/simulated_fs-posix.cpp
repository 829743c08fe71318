/*
 * Keeps a file system in memory in two states, what the program sees and what is on the disk, so
 * that tests can cut the power between any two changes. The test works through a platform::Disk
 * built over this object, whose calls come back as the PosixCalls methods. Changing calls pass
 * Reach first, which records a numbered point and may fail it or lose the power there. Changes
 * show at once but last only after an fsync of the file or directory, or if the chosen PowerLoss
 * keeps them. After a loss calls other than Close fail until Reboot makes the disk's state the
 * visible one.
 */
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/posix_calls.h"
#include "support/simulated_fs.h"

namespace corvane::testing {
namespace {

using Ino = int;
constexpr Ino kRootIno = 1;
constexpr dev_t kDevice = 77;

// Kept with its offset so that a loss can replay part of the writes onto the durable bytes.
struct PendingWrite {
  std::size_t offset;
  Bytes bytes;
};

// While the power is on, data equals durable with pending applied in order. An inode stays in the
// table after its last name is gone, because open descriptors and durable_entries may still refer
// to it.
struct Inode {
  bool directory = false;
  mode_t mode = 0;
  Bytes data;                                  // as the program sees it
  Bytes durable;                               // as it is on the disk
  std::vector<PendingWrite> pending;           // written since the last fsync, in order
  std::map<std::string, Ino> entries;          // a directory's names as the program sees them
  std::map<std::string, Ino> durable_entries;  // ... and as they are on the disk
};

// One name of one directory set to an inode, or removed (nullopt).
struct EntryChange {
  Ino directory;
  std::string name;
  std::optional<Ino> inode;
};

// The name changes of one call. They reach the disk together, except that a
// flushed directory takes its own share of a rename into another directory.
using NameOp = std::vector<EntryChange>;

struct OpenFile {
  Ino inode;
  int flags;
  std::size_t offset;
  // As given to Open; it names the points of later calls, even after the file has been renamed.
  std::string path;
};

// Where a path leads: the directory that holds its last name, the name, and
// what that name stands for now.
struct Place {
  // For the root itself the name is empty and the parent is the root.
  Ino parent = kRootIno;
  std::string name;
  std::optional<Ino> inode;
};

int Fail(int error) {
  errno = error;
  return -1;
}

// Writing past the end fills the gap with zeros: 2 bytes at offset 5 of a 3-byte file give 7
// bytes, with 3 and 4 zero.
void WriteAt(Bytes& bytes, std::size_t offset, const std::uint8_t* data, std::size_t size) {
  if (bytes.size() < offset + size) bytes.resize(offset + size);
  std::copy(data, data + size, bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

// The access mode is a masked value and not a set of bits: O_RDONLY is 0 on Linux and cannot be
// tested with a plain &.
bool Writable(int flags) { return (flags & O_ACCMODE) != O_RDONLY; }
bool Readable(int flags) { return (flags & O_ACCMODE) != O_WRONLY; }

// Decides by position among the waiting name changes, oldest first. Of 5, kFirstHalf keeps 0, 1
// and 2, rounding up, while kEveryOther keeps 1 and 3, so that a later change can last although an
// earlier one is lost.
bool KeepsName(NamesAtLoss names, std::size_t index, std::size_t count) {
  switch (names) {
    case NamesAtLoss::kKept:
      return true;
    case NamesAtLoss::kDropped:
      return false;
    case NamesAtLoss::kFirstHalf:
      return index < (count + 1) / 2;
    case NamesAtLoss::kEveryOther:
      return index % 2 == 1;
  }
  return false;
}

class Simulation : public SimulatedFs, public platform::PosixCalls {
 public:
  // disk_ is the first member, so PosixDiskOver receives this object before inodes_ and the rest
  // are constructed: it can hold the reference but must not make calls yet.
  Simulation() : disk_(platform::PosixDiskOver(*this)) {
    inodes_[kRootIno] = Inode{.directory = true, .mode = 0755};
  }

  // SimulatedFs

  platform::Disk& Disk() override { return *disk_; }

  // Test setup: missing directories go into both maps directly, bypassing Reach and Change, so
  // they are durable from the start and count no point.
  void AddDirectory(const std::string& path) override {
    Ino at = kRootIno;
    for (const std::string& name : Components(path)) {
      auto found = inodes_[at].entries.find(name);
      if (found != inodes_[at].entries.end()) {
        at = found->second;
        continue;
      }
      const Ino made = NewInode(true, 0755);
      inodes_[at].entries[name] = made;
      inodes_[at].durable_entries[name] = made;
      at = made;
    }
  }

  void AddFile(const std::string& path, const Bytes& bytes) override {
    const std::size_t slash = path.rfind('/');
    // "/a/b.dat" makes "/a"; for "/b.dat" the part before the slash is empty and names the root.
    AddDirectory(path.substr(0, slash));
    Place place;
    Locate(path, place);
    const Ino made = NewInode(false, 0644);
    inodes_[made].data = bytes;
    inodes_[made].durable = bytes;
    inodes_[place.parent].entries[place.name] = made;
    inodes_[place.parent].durable_entries[place.name] = made;
  }

  // Points count from 1, starting again here: with 3, the third changing call from now on is the
  // one that does not happen.
  void LosePowerAt(int point, PowerLoss loss) override {
    points_.clear();
    armed_ = point;
    loss_ = loss;
  }

  // Unlike a power loss this is a single EIO: the call changes nothing, the power stays on and a
  // retry can succeed.
  void FailPointAt(int point) override {
    points_.clear();
    failing_ = point;
  }

  void LosePowerNow(PowerLoss loss) override {
    // A second loss must not run: the visible bytes are still there after the first, and keeping
    // data would then copy lost writes to the disk.
    if (!lost_) Lose(loss);
  }

  bool PowerLost() const override { return lost_; }

  const std::vector<std::string>& Points() const override { return points_; }

  // Visible state is rebuilt from the durable one, and descriptors and locks go as they would with
  // the process. Without a loss before it, this acts as one that drops everything not flushed.
  void Reboot() override {
    for (auto& [ino, node] : inodes_) {
      node.data = node.durable;
      node.pending.clear();
      node.entries = node.durable_entries;
    }
    names_.clear();
    files_.clear();
    locks_.clear();
    points_.clear();
    armed_.reset();
    failing_.reset();
    lost_ = false;
  }

  // Shows the program's view, keyed by path relative to `directory`, such as "sub/a.dat". To see
  // what survived a loss, call Reboot first. A missing directory gives an empty map.
  std::map<std::string, Bytes> FilesBelow(const std::string& directory) const override {
    std::map<std::string, Bytes> files;
    Place place;
    if (Locate(directory, place) == 0 && place.inode && inodes_.at(*place.inode).directory) {
      Collect(*place.inode, "", files);
    }
    return files;
  }

  // PosixCalls

  int Open(const char* path, int flags, mode_t mode) override {
    if (lost_) return Fail(EIO);
    if (flags & O_TRUNC) return Fail(EINVAL);  // not modelled; the program never truncates
    Place place;
    if (const int error = Locate(path, place)) return Fail(error);
    Ino ino;
    if (place.inode) {
      if ((flags & O_CREAT) && (flags & O_EXCL)) return Fail(EEXIST);
      const Inode& node = inodes_.at(*place.inode);
      if ((flags & O_DIRECTORY) && !node.directory) return Fail(ENOTDIR);
      if (node.directory && Writable(flags)) return Fail(EISDIR);
      ino = *place.inode;
    } else {
      if (!(flags & O_CREAT)) return Fail(ENOENT);
      // Only creating a file is a point, as opening an existing one changes nothing on the disk.
      // The inode is made afterwards, so a failed point leaves no trace.
      if (!Reach(std::string("create ") + path)) return Fail(EIO);
      ino = NewInode(false, mode & 07777);
      Change({{place.parent, place.name, ino}});
    }
    const int fd = next_fd_++;
    files_[fd] = OpenFile{ino, flags, 0, path};
    return fd;
  }

  int Close(int fd) override {
    // Allowed after a power loss too, so cleanup can still give its descriptors back.
    auto file = files_.find(fd);
    if (file == files_.end()) return Fail(EBADF);
    auto lock = locks_.find(file->second.inode);
    // Closing another descriptor of the same file leaves the lock with its holder.
    if (lock != locks_.end() && lock->second == fd) locks_.erase(lock);
    files_.erase(file);
    return 0;
  }

  ssize_t Write(int fd, const void* data, std::size_t size) override {
    if (lost_) return Fail(EIO);
    OpenFile* file = FileOf(fd);
    if (!file || !Writable(file->flags)) return Fail(EBADF);
    // The point comes before the change, so a loss here excludes this write altogether, while
    // earlier ones are still subject to the loss's data rule.
    if (!Reach("write " + file->path)) return Fail(EIO);
    Inode& node = inodes_.at(file->inode);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    WriteAt(node.data, file->offset, bytes, size);
    node.pending.push_back({file->offset, Bytes(bytes, bytes + size)});
    file->offset += size;
    return static_cast<ssize_t>(size);
  }

  ssize_t ReadAt(int fd, void* data, std::size_t size, off_t offset) override {
    if (lost_) return Fail(EIO);
    OpenFile* file = FileOf(fd);
    if (!file || !Readable(file->flags) || offset < 0) return Fail(EBADF);
    const Inode& node = inodes_.at(file->inode);
    if (node.directory) return Fail(EISDIR);
    const auto start = static_cast<std::size_t>(offset);
    // Needed before the subtraction below, which would wrap for a start past the end. With 10
    // bytes and start 8, a request for 16 returns 2.
    if (start >= node.data.size()) return 0;
    const std::size_t n = std::min(size, node.data.size() - start);
    std::memcpy(data, node.data.data() + start, n);
    return static_cast<ssize_t>(n);
  }

  int Fsync(int fd) override {
    if (lost_) return Fail(EIO);
    OpenFile* file = FileOf(fd);
    if (!file) return Fail(EBADF);
    if (!Reach("fsync " + file->path)) return Fail(EIO);
    Inode& node = inodes_.at(file->inode);
    // A file's fsync covers its bytes only. The name of a new file lasts once its directory has
    // been flushed as well.
    if (node.directory) {
      FlushNames(file->inode);
    } else {
      node.durable = node.data;
      node.pending.clear();
    }
    return 0;
  }

  int Fstat(int fd, struct stat* st) override {
    if (lost_) return Fail(EIO);
    const OpenFile* file = FileOf(fd);
    if (!file) return Fail(EBADF);
    Fill(file->inode, st);
    return 0;
  }

  // There are no links here, so both look the same.
  int Stat(const char* path, struct stat* st) override { return Lstat(path, st); }
  int Lstat(const char* path, struct stat* st) override {
    if (lost_) return Fail(EIO);
    Place place;
    if (const int error = Locate(path, place)) return Fail(error);
    if (!place.inode) return Fail(ENOENT);
    Fill(*place.inode, st);
    return 0;
  }

  // Permission bits take effect and last at once: what the checks look at
  // are bytes and names.
  int Fchmod(int fd, mode_t mode) override {
    if (lost_) return Fail(EIO);
    const OpenFile* file = FileOf(fd);
    if (!file) return Fail(EBADF);
    if (!Reach("fchmod " + file->path)) return Fail(EIO);
    inodes_.at(file->inode).mode = mode & 07777;
    return 0;
  }

  int Chmod(const char* path, mode_t mode) override {
    if (lost_) return Fail(EIO);
    Place place;
    if (const int error = Locate(path, place)) return Fail(error);
    if (!place.inode) return Fail(ENOENT);
    if (!Reach(std::string("chmod ") + path)) return Fail(EIO);
    inodes_.at(*place.inode).mode = mode & 07777;
    return 0;
  }

  // Owners are not modelled: every change of them is allowed and changes nothing.
  int Chown(const char* path, uid_t, gid_t) override {
    if (lost_) return Fail(EIO);
    Place place;
    if (const int error = Locate(path, place)) return Fail(error);
    if (!place.inode) return Fail(ENOENT);
    if (!Reach(std::string("chown ") + path)) return Fail(EIO);
    return 0;
  }

  // Only what the program asks for is modelled: a write lock on the lock
  // range, never waiting, held by one descriptor at a time.
  int FcntlLock(int fd, int command, struct flock* lock) override {
    if (lost_) return Fail(EIO);
    const OpenFile* file = FileOf(fd);
    if (!file) return Fail(EBADF);
    if ((command != F_OFD_SETLK && command != F_SETLK) || lock->l_type != F_WRLCK) {
      return Fail(EINVAL);
    }
    // Keyed by inode, so the lock follows the file through a rename. The holder may ask again and
    // succeeds.
    auto held = locks_.find(file->inode);
    if (held != locks_.end() && held->second != fd) return Fail(EAGAIN);
    locks_[file->inode] = fd;
    return 0;
  }

  int Rename(const char* from, const char* to) override { return Move(from, to, false); }

  int RenameNoReplace(const char* from, const char* to) override { return Move(from, to, true); }

  int Unlink(const char* path) override {
    if (lost_) return Fail(EIO);
    Place place;
    if (const int error = Locate(path, place)) return Fail(error);
    if (!place.inode) return Fail(ENOENT);
    if (inodes_.at(*place.inode).directory) return Fail(EISDIR);
    if (!Reach(std::string("unlink ") + path)) return Fail(EIO);
    // Only the name goes: open descriptors keep reading the inode, and the disk keeps the name
    // until the directory is flushed.
    Change({{place.parent, place.name, std::nullopt}});
    return 0;
  }

  int Mkdir(const char* path, mode_t mode) override {
    if (lost_) return Fail(EIO);
    Place place;
    if (const int error = Locate(path, place)) return Fail(error);
    if (place.inode) return Fail(EEXIST);
    if (!Reach(std::string("mkdir ") + path)) return Fail(EIO);
    Change({{place.parent, place.name, NewInode(true, mode & 07777)}});
    return 0;
  }

  // Not modelled: the disk never makes these calls, only the port's other
  // sources (input files, listings, path queries, /proc, GUIDs) do.
  ssize_t Read(int, void*, std::size_t) override { return Fail(ENOSYS); }
  int Fstatat(int, const char*, struct stat*, int) override { return Fail(ENOSYS); }
  ssize_t Readlink(const char*, char*, std::size_t) override { return Fail(ENOSYS); }
  char* Getcwd(char*, std::size_t) override { return Unmodelled<char>(); }
  char* Realpath(const char*, char*) override { return Unmodelled<char>(); }
  DIR* Opendir(const char*) override { return Unmodelled<DIR>(); }
  struct dirent* Readdir(DIR*) override {
    return Unmodelled<struct dirent>();
  }
  int Dirfd(DIR*) override { return Fail(ENOSYS); }
  int Closedir(DIR*) override { return Fail(ENOSYS); }
  ssize_t Getrandom(void*, std::size_t, unsigned) override { return Fail(ENOSYS); }

 private:
  template <typename T>
  static T* Unmodelled() {
    errno = ENOSYS;
    return nullptr;
  }

  // rename, or with `no_replace` renameat2's RENAME_NOREPLACE.
  int Move(const char* from, const char* to, bool no_replace) {
    if (lost_) return Fail(EIO);
    Place source;
    Place destination;
    if (const int error = Locate(from, source)) return Fail(error);
    if (!source.inode) return Fail(ENOENT);
    if (const int error = Locate(to, destination)) return Fail(error);
    if (inodes_.at(*source.inode).directory) return Fail(EINVAL);  // not modelled
    // Checked before the same-file case below, so moving a name onto itself without replacing
    // gives EEXIST and not success.
    if (no_replace && destination.inode) return Fail(EEXIST);
    if (destination.inode && inodes_.at(*destination.inode).directory) return Fail(EISDIR);
    // Without links, one inode means one name, and renaming it to itself is neither a change nor a
    // point.
    if (destination.inode == source.inode) return 0;
    if (!Reach(std::string("rename ") + from + " " + to)) return Fail(EIO);
    // Both halves form one change, so unless a directory flush splits them, a loss keeps the whole
    // rename or none of it.
    Change({{source.parent, source.name, std::nullopt},
            {destination.parent, destination.name, *source.inode}});
    return 0;
  }

  // Empty and "." parts vanish: "/a//b/./c/" gives a, b and c.
  static std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= path.size()) {
      std::size_t end = path.find('/', start);
      if (end == std::string::npos) end = path.size();
      const std::string name = path.substr(start, end - start);
      if (!name.empty() && name != ".") names.push_back(name);
      start = end + 1;
    }
    return names;
  }

  // 0, or the errno of a path that names nothing that could exist.
  int Locate(const std::string& path, Place& place) const {
    if (!path.starts_with("/")) return ENOENT;  // the program passes absolute paths only
    const std::vector<std::string> names = Components(path);
    // Refused rather than resolved, since the walk below only goes downwards.
    if (std::find(names.begin(), names.end(), "..") != names.end()) return EINVAL;
    place = Place{};
    if (names.empty()) {
      place.inode = kRootIno;
      return 0;
    }
    Ino at = kRootIno;
    // Walks every name but the last. A missing last name is still success, with place.inode empty,
    // so callers that need an existing file must test it themselves.
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
      const Inode& directory = inodes_.at(at);
      auto found = directory.entries.find(names[i]);
      if (found == directory.entries.end()) return ENOENT;
      if (!inodes_.at(found->second).directory) return ENOTDIR;
      at = found->second;
    }
    place.parent = at;
    place.name = names.back();
    const Inode& directory = inodes_.at(at);
    auto found = directory.entries.find(place.name);
    if (found != directory.entries.end()) place.inode = found->second;
    return 0;
  }

  // Numbers are not reused, not even after Reboot.
  Ino NewInode(bool directory, mode_t mode) {
    const Ino ino = next_ino_++;
    inodes_[ino] = Inode{.directory = directory, .mode = mode};
    return ino;
  }

  // The pointer stays valid while other files are opened or closed, since map entries do not move;
  // closing `fd` itself ends it.
  OpenFile* FileOf(int fd) {
    auto file = files_.find(fd);
    return file == files_.end() ? nullptr : &file->second;
  }

  void Fill(Ino ino, struct stat* st) const {
    const Inode& node = inodes_.at(ino);
    std::memset(st, 0, sizeof *st);
    st->st_dev = kDevice;
    st->st_ino = static_cast<ino_t>(ino);
    st->st_mode = (node.directory ? S_IFDIR : S_IFREG) | node.mode;
    st->st_nlink = 1;
    // Files appear to belong to the user running the tests, so ownership comparisons see a match.
    st->st_uid = ::getuid();
    st->st_gid = ::getgid();
    st->st_size = static_cast<off_t>(node.directory ? 4096 : node.data.size());
    st->st_blksize = 4096;
  }

  // Counts a point; false when the power goes right here.
  bool Reach(const std::string& what) {
    points_.push_back(what);
    // Disarmed before failing, which makes it one-shot. It is tested ahead of the loss, so a
    // failure wins when both name the same point.
    if (failing_ && static_cast<int>(points_.size()) == *failing_) {
      failing_.reset();
      errno = EIO;
      return false;
    }
    if (armed_ && static_cast<int>(points_.size()) == *armed_) {
      Lose(loss_);
      return false;
    }
    return true;
  }

  // Alters only the disk's view; the visible entries were already updated by Change.
  static void ApplyDurable(std::map<Ino, Inode>& inodes, const EntryChange& change) {
    auto& entries = inodes.at(change.directory).durable_entries;
    if (change.inode) {
      entries[change.name] = *change.inode;
    } else {
      entries.erase(change.name);
    }
  }

  // A name change as the program sees it at once; on the disk it waits.
  void Change(NameOp op) {
    for (const EntryChange& change : op) {
      auto& entries = inodes_.at(change.directory).entries;
      if (change.inode) {
        entries[change.name] = *change.inode;
      } else {
        entries.erase(change.name);
      }
    }
    // The queue order matters: KeepsName selects by position in it, and Lose and FlushNames apply
    // changes oldest first.
    names_.push_back(std::move(op));
  }

  // Takes only this directory's share of each change. After a rename from /x to /y, flushing /x
  // alone makes the removal durable, so dropping the rest leaves the file under neither name;
  // flushing /y alone leaves it under both.
  void FlushNames(Ino directory) {
    for (NameOp& op : names_) {
      std::erase_if(op, [&](const EntryChange& change) {
        if (change.directory != directory) return false;
        ApplyDurable(inodes_, change);
        return true;
      });
    }
    // Emptied changes must go, or they would shift the positions and the count that KeepsName
    // works with.
    std::erase_if(names_, [](const NameOp& op) { return op.empty(); });
  }

  static void KeepData(Inode& node, DataAtLoss data) {
    switch (data) {
      case DataAtLoss::kKept:
        node.durable = node.data;
        break;
      case DataAtLoss::kDropped:
        // The durable bytes stay as the last fsync left them.
        break;
      case DataAtLoss::kHalfKept: {
        std::size_t total = 0;
        for (const PendingWrite& write : node.pending) total += write.bytes.size();
        // Half is counted in bytes over all waiting writes, rounded up: writes of 4 and 5 bytes
        // keep 5, the whole first and one byte of the second, which leaves a torn write.
        std::size_t keep = (total + 1) / 2;
        for (const PendingWrite& write : node.pending) {
          const std::size_t n = std::min(keep, write.bytes.size());
          WriteAt(node.durable, write.offset, write.bytes.data(), n);
          keep -= n;
          if (keep == 0) break;
        }
        break;
      }
    }
    node.pending.clear();
  }

  void Lose(PowerLoss loss) {
    // Data and names are decided separately. A new file whose name is kept while its data is
    // dropped comes back empty.
    for (auto& [ino, node] : inodes_) KeepData(node, loss.data);
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (!KeepsName(loss.names, i, names_.size())) continue;
      for (const EntryChange& change : names_[i]) ApplyDurable(inodes_, change);
    }
    names_.clear();
    // The visible state is left as it was; this flag is what keeps the program from using it
    // before Reboot.
    lost_ = true;
  }

  void Collect(Ino directory, const std::string& prefix,
               std::map<std::string, Bytes>& files) const {
    for (const auto& [name, ino] : inodes_.at(directory).entries) {
      const Inode& node = inodes_.at(ino);
      if (node.directory) {
        Collect(ino, prefix + name + "/", files);
      } else {
        files[prefix + name] = node.data;
      }
    }
  }

  std::unique_ptr<platform::Disk> disk_;
  std::map<Ino, Inode> inodes_;
  std::vector<NameOp> names_;  // name changes not yet durable, in the order made
  std::map<int, OpenFile> files_;
  std::map<Ino, int> locks_;  // inode -> the descriptor that holds its lock
  std::vector<std::string> points_;
  std::optional<int> armed_;
  std::optional<int> failing_;
  // Read only when armed_ is reached; LosePowerNow brings its own.
  PowerLoss loss_{DataAtLoss::kKept, NamesAtLoss::kKept};
  bool lost_ = false;
  Ino next_ino_ = kRootIno + 1;
  // Not set back by Reboot, so a descriptor held across it stays unknown and gets EBADF instead of
  // meeting a new file.
  int next_fd_ = 1000;
};

}  // namespace

std::unique_ptr<SimulatedFs> MakeSimulatedFs() { return std::make_unique<Simulation>(); }

}  // namespace corvane::testing
