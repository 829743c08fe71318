#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/buffered_output.h"
#include "platform/console.h"
#include "platform/tool_error.h"

namespace corvane::platform {
namespace {

class DescriptorOutput : public BufferedOutput {
 public:
  DescriptorOutput(int fd, DeliveryFailure on_failure) : BufferedOutput(on_failure), fd_(fd) {}
  ~DescriptorOutput() override { FlushQuietly(); }

 protected:
  std::uint32_t Deliver(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return static_cast<std::uint32_t>(errno);
      // A write that takes nothing and names no error would be retried forever.
      if (n == 0) return EIO;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
  }

 private:
  int fd_;
};

// A standard stream the caller closed is held on /dev/null opened for reading
// only, for the life of the process: a write to it still fails (EBADF, lost
// output), and no file the program opens can take its number and receive
// the output. open() returns the lowest free number, which is `fd` here.
void HoldClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      if (::open("/dev/null", O_RDONLY) != fd) return;
    }
  }
}

}  // namespace

void PrepareStandardStreams() {
  HoldClosedStandardStreams();
  // A reader that has gone is reported like any other lost output, with
  // status 2 and one line (as on Windows), instead of ending the process by
  // a signal; so a closed standard error cannot change the status either.
  std::signal(SIGPIPE, SIG_IGN);
}

std::unique_ptr<Output> OpenStandardOutput() {
  return std::make_unique<DescriptorOutput>(1, DeliveryFailure::kRaise);
}
std::unique_ptr<Output> OpenStandardError() {
  return std::make_unique<DescriptorOutput>(2, DeliveryFailure::kDiscard);
}

std::string ReadStandardInput() {
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got == 0) return text;
    if (got < 0) {
      if (errno == EINTR) continue;
      throw ToolError("Cannot read standard input.");
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace corvane::platform
