/*
 * Implements the opening and reading of input files with POSIX calls. The constructor either ends
 * with a descriptor on a regular file or throws; ReadInto then reads at position_, which it alone
 * moves here, so successive calls continue where the last one stopped.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/printable_path.h"
#include "platform/system_text.h"
#include "platform/tool_error.h"

namespace corvane::platform {
namespace {

int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

[[noreturn]] void FailOpen(const std::string& path, int error) {
  throw ToolError(OpenFailureMessage(path, SystemErrorText(static_cast<std::uint32_t>(error))));
}

}  // namespace

InputFile::InputFile(const std::string& path, Sharing) : handle_(-1) {
  RequirePrintablePath(path);
  // O_NONBLOCK keeps a FIFO from stalling the open; only regular files are read.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) FailOpen(path, errno);
  struct stat st;
  int error = 0;
  // Asking the descriptor rather than the path describes the very file that was opened, even if
  // the path has since been given to another.
  if (::fstat(fd, &st) != 0) {
    error = errno;
  } else if (!S_ISREG(st.st_mode)) {
    // A read-only open of a directory succeeds on POSIX, so the refusal has to be made here, with
    // the error code that names the cause.
    error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  }
  // The destructor does not run for a constructor that throws, so the descriptor is closed by
  // hand. The code was saved in error beforehand because close may change errno.
  if (error != 0) {
    ::close(fd);
    FailOpen(path, error);
  }
  handle_ = fd;
}

InputFile::~InputFile() {
  if (handle_ >= 0) ::close(Fd(handle_));
}

std::uint64_t InputFile::Size() const {
  struct stat st;
  if (::fstat(Fd(handle_), &st) != 0) throw ToolError("Stream read error");
  return static_cast<std::uint64_t>(st.st_size);
}

void InputFile::ReadInto(std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(Fd(handle_), data + done, size - done, static_cast<off_t>(position_));
    // An interrupted call has read nothing and is simply repeated. A result of 0 is the end of the
    // file before size bytes arrived, which counts as a failure.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw ToolError("Stream read error");
    done += static_cast<std::size_t>(n);
    position_ += static_cast<std::uint64_t>(n);
  }
}

}  // namespace corvane::platform
