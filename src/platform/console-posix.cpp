#include <unistd.h>

#include <cerrno>

#include "platform/buffered_output.h"
#include "platform/console.h"

namespace corvane::platform {
namespace {

class DescriptorOutput : public BufferedOutput {
 public:
  explicit DescriptorOutput(int fd) : fd_(fd) {}
  ~DescriptorOutput() override { Flush(); }

 protected:
  void Deliver(std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
};

}  // namespace

void PrepareStandardStreams() {}

std::unique_ptr<Output> OpenStandardOutput() { return std::make_unique<DescriptorOutput>(1); }
std::unique_ptr<Output> OpenStandardError() { return std::make_unique<DescriptorOutput>(2); }

}  // namespace corvane::platform
