#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/path_text.h"
#include "platform/posix_handles.h"
#include "platform/process_maps.h"
#include "platform/processes.h"

namespace corvane::platform {
namespace {

// The same bound as the Windows build's image-path buffer.
constexpr std::size_t kImagePathCapacity = 32768;

Descriptor OpenProcFile(const std::string& path) {
  return Descriptor(PortPosixCalls().Open(path.c_str(), O_RDONLY | O_CLOEXEC, 0));
}

ssize_t ReadSome(int fd, char* buffer, std::size_t size) {
  ssize_t n;
  do {
    n = PortPosixCalls().Read(fd, buffer, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

// The whole text of a /proc file, which the kernel makes as it is read;
// none when it cannot be opened or read.
std::optional<std::string> ReadProcText(const std::string& path) {
  const Descriptor file = OpenProcFile(path);
  if (!file.valid()) return std::nullopt;
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ReadSome(file.fd(), buffer, sizeof buffer);
    if (n < 0) return std::nullopt;
    if (n == 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

std::optional<std::uint32_t> ProcessIdOf(std::string_view name) {
  if (name.empty() || name.size() > 9) return std::nullopt;
  std::uint32_t id = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return std::nullopt;
    id = id * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return id;
}

// What /proc/PID/stat tells of a process: the name the kernel keeps for it
// (at most 15 bytes, as /proc/PID/comm holds it) and whether it runs any
// executable at all. One read serves both, which matters with thousands of
// processes.
struct ProcStat {
  std::string name;
  bool ended = false;          // not yet reaped; Windows snapshots leave these out too
  bool kernel_thread = false;  // runs no image, like the system processes on Windows
};

// The kernel's PF_KTHREAD flag in the flags field of /proc/PID/stat.
constexpr unsigned long kKernelThreadFlag = 0x00200000;

// The flags field: the seventh field after the name's closing parenthesis.
unsigned long FlagsAfterName(std::string_view rest) {
  for (int field = 0; field < 6; ++field) {
    const std::size_t blank = rest.find(' ');
    if (blank == std::string_view::npos) return 0;
    rest.remove_prefix(blank + 1);
  }
  unsigned long flags = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') break;
    flags = flags * 10 + static_cast<unsigned long>(c - '0');
  }
  return flags;
}

// Empty when the process has gone meanwhile.
std::optional<ProcStat> ReadProcStat(std::uint32_t id) {
  const Descriptor file = OpenProcFile("/proc/" + std::to_string(id) + "/stat");
  if (!file.valid()) return std::nullopt;
  char buffer[512];
  const ssize_t n = ReadSome(file.fd(), buffer, sizeof buffer);
  if (n <= 0) return std::nullopt;
  // "PID (NAME) STATE ...": the name may itself hold parentheses.
  const std::string_view stat(buffer, static_cast<std::size_t>(n));
  const std::size_t open = stat.find('(');
  const std::size_t close = stat.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open ||
      close + 2 >= stat.size()) {
    return std::nullopt;
  }
  const char state = stat[close + 2];
  const unsigned long flags = FlagsAfterName(stat.substr(close + 2));
  return ProcStat{std::string(stat.substr(open + 1, close - open - 1)),
                  state == 'Z' || state == 'X', (flags & kKernelThreadFlag) != 0};
}

// Loaders that map the program they run themselves, so that the image link
// names the loader: wine's (wine, wine64 and their preloaders, wherever they
// are installed) and the dynamic linker run as a command
// (ld-linux-x86-64.so.2, ld-musl-x86_64.so.1).
bool IsLoaderImage(std::string_view image) {
  const std::string name = FileNameOf(image);
  return name.starts_with("wine") ||
         (name.starts_with("ld-") && name.find(".so") != std::string_view::npos);
}

// The kernel names a process after the file it was started as, cut to 15
// bytes; another name means that the process was started through a link,
// renamed itself, or runs something other than its image (a script, or a
// program that a loader runs, as wine names its processes after the
// Windows program).
constexpr std::size_t kProcessNameCapacity = 15;

bool RunsUnderImageName(std::string_view name, std::string_view image) {
  return name == FileNameOf(image).substr(0, kProcessNameCapacity);
}

class ProcProcess : public OpenedProcess {
 public:
  ProcProcess(ProcessEntry entry, std::string image, bool complete)
      : entry_(std::move(entry)), image_(std::move(image)), complete_(complete) {}

  std::optional<std::string> ImagePath() override {
    if (!complete_) return std::nullopt;
    return image_;
  }

  // Reading the mappings costs far more than the image link, so it is left
  // to the few processes where they can say more.
  std::optional<std::vector<std::string>> MappedProgramPaths(
      const std::function<bool()>& matters) override {
    if (!IsLoaderImage(image_) && (RunsUnderImageName(entry_.name, image_) || !matters())) {
      return std::vector<std::string>();
    }
    const std::optional<std::string> listing =
        ReadProcText("/proc/" + std::to_string(entry_.id) + "/maps");
    if (!listing) return std::nullopt;
    std::vector<std::string> files = MappedFilesIn(*listing);
    // A running process maps at least its image; none left means it has
    // ended meanwhile, and nothing can be told about it.
    if (files.empty()) return std::nullopt;
    return files;
  }

 private:
  ProcessEntry entry_;
  std::string image_;
  bool complete_;
};

// The process list read from /proc in one pass when the snapshot is taken,
// each id with its name, so that the walk sees one moment as on Windows.
class ProcSnapshot : public ProcessSnapshot {
 public:
  ProcSnapshot(std::vector<ProcessEntry> entries, bool complete)
      : entries_(std::move(entries)), complete_(complete) {}

  bool First(ProcessEntry& entry) override {
    next_ = 0;
    return Read(entry);
  }

  SnapshotStep Next(ProcessEntry& entry) override {
    if (Read(entry)) return SnapshotStep::kEntry;
    return complete_ ? SnapshotStep::kEndOfList : SnapshotStep::kFailed;
  }

  // The image link is the one thing /proc guards by permission; not being
  // able to read it is not being able to open the process.
  std::unique_ptr<OpenedProcess> Open(const ProcessEntry& entry) override {
    const std::string link = "/proc/" + std::to_string(entry.id) + "/exe";
    std::vector<char> buffer(kImagePathCapacity);
    const ssize_t n = PortPosixCalls().Readlink(link.c_str(), buffer.data(), buffer.size());
    if (n <= 0) return nullptr;
    const auto length = static_cast<std::size_t>(n);
    // A link that fills the whole buffer may have been cut short.
    const bool complete = length < buffer.size();
    return std::make_unique<ProcProcess>(entry, std::string(buffer.data(), length), complete);
  }

 private:
  bool Read(ProcessEntry& entry) {
    if (next_ >= entries_.size()) return false;
    entry = entries_[next_++];
    return true;
  }

  std::vector<ProcessEntry> entries_;
  bool complete_;
  std::size_t next_ = 0;
};

}  // namespace

std::unique_ptr<ProcessSnapshot> TakeProcessSnapshot() {
  DirectoryStream proc("/proc");
  if (proc.get() == nullptr) return nullptr;
  std::vector<ProcessEntry> entries;
  for (;;) {
    errno = 0;
    const dirent* item = PortPosixCalls().Readdir(proc.get());
    if (item == nullptr) break;
    const std::optional<std::uint32_t> id = ProcessIdOf(item->d_name);
    if (!id) continue;
    const std::optional<ProcStat> stat = ReadProcStat(*id);
    if (stat && !stat->ended && !stat->kernel_thread) entries.push_back({*id, stat->name});
  }
  // readdir ends with errno untouched at the end of the list, set on failure.
  const bool complete = errno == 0;
  return std::make_unique<ProcSnapshot>(std::move(entries), complete);
}

std::uint32_t CurrentProcessId() { return static_cast<std::uint32_t>(::getpid()); }

}  // namespace corvane::platform
