/*
 * Reads regular files on POSIX, either from bytes a view already holds or through a descriptor,
 * with system calls going through the port's table. The constructor settles which source an object
 * has, and the other methods branch on it, since a served file has no descriptor behind it.
 * Successive reads continue from a position kept in the object, not from the descriptor's own
 * offset.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/ascii.h"
#include "platform/file_view.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/posix_calls.h"
#include "platform/printable_path.h"
#include "platform/system_text.h"
#include "platform/tool_error.h"

namespace corvane::platform {
namespace {

int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

PosixCalls& Calls() { return PortPosixCalls(); }

[[noreturn]] void FailOpen(const std::string& path, int error) {
  throw ToolError(OpenFailureMessage(path, SystemErrorText(static_cast<std::uint32_t>(error))));
}

// The first of `file_names` that `name` is, ASCII case ignored.
std::optional<std::string> NameAmong(const std::string& name,
                                     const std::vector<std::string>& file_names) {
  for (const std::string& candidate : file_names) {
    if (EqualsIgnoreAsciiCase(name, candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace

InputFile::InputFile(const std::string& path, Sharing) : handle_(-1), served_(ServedFile(path)) {
  RequirePrintablePath(path);
  // handle_ stays -1 here, which is how the destructor knows there is nothing to close.
  if (served_ != nullptr) return;
  // O_NONBLOCK keeps a FIFO from stalling the open; only regular files are read.
  int fd = Calls().Open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
  if (fd < 0) FailOpen(path, errno);
  struct stat st;
  int error = 0;
  if (Calls().Fstat(fd, &st) != 0) {
    error = errno;
  } else if (!S_ISREG(st.st_mode)) {
    // Fstat succeeded here, so errno says nothing useful and a code is chosen: EISDIR for a
    // directory, EINVAL for a FIFO, socket or device.
    error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  }
  if (error != 0) {
    // The destructor does not run when a constructor throws, so the descriptor is closed here. The
    // error was saved first because Close may overwrite errno.
    Calls().Close(fd);
    FailOpen(path, error);
  }
  handle_ = fd;
}

InputFile::~InputFile() {
  if (handle_ >= 0) Calls().Close(Fd(handle_));
}

std::uint64_t InputFile::Size() const {
  if (served_ != nullptr) return served_->size();
  struct stat st;
  if (Calls().Fstat(Fd(handle_), &st) != 0) throw ToolError("Stream read error");
  return static_cast<std::uint64_t>(st.st_size);
}

void InputFile::ReadInto(std::uint8_t* data, std::size_t size) {
  if (ReadServed(data, size)) return;
  std::size_t done = 0;
  while (done < size) {
    ssize_t n =
        Calls().ReadAt(Fd(handle_), data + done, size - done, static_cast<off_t>(position_));
    // An interrupted call moved neither done nor position_, so the same request is simply
    // repeated.
    if (n < 0 && errno == EINTR) continue;
    // Zero means the file ended before size bytes arrived, which counts as a failure just as an
    // error does.
    if (n <= 0) throw ToolError("Stream read error");
    // Short reads are normal: if 10 bytes are wanted and 6 arrive, the next call asks for 4 at
    // data + 6, from an offset 6 further on.
    done += static_cast<std::size_t>(n);
    position_ += static_cast<std::uint64_t>(n);
  }
}

std::optional<std::string> InputFile::AlsoNamedAmong(
    const std::vector<std::string>& file_names, const std::vector<std::string>& directories) const {
  if (served_ != nullptr) return std::nullopt;
  struct stat open_file;
  if (Calls().Fstat(Fd(handle_), &open_file) != 0) throw ToolError("Stream read error");
  // The path as opened is gone from this object; /proc names the open file.
  char final_path[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(Fd(handle_));
  const ssize_t length = Calls().Readlink(link.c_str(), final_path, sizeof final_path - 1);
  // A failed or empty readlink is not an error; the search by device and inode below still runs.
  if (length > 0) {
    final_path[length] = '\0';
    if (auto named = NameAmong(FileNameOf(final_path), file_names)) return named;
  }
  for (const std::string& directory : directories) {
    for (const std::string& name : file_names) {
      struct stat other;
      // A name that cannot be examined is passed over. Both numbers must match, because an inode
      // number is unique only within its device.
      if (Calls().Stat(JoinPath(directory, name).c_str(), &other) == 0 &&
          other.st_dev == open_file.st_dev && other.st_ino == open_file.st_ino) {
        return name;
      }
    }
  }
  return std::nullopt;
}

}  // namespace corvane::platform
