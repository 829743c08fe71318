#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/buffered_output.h"
#include "platform/console.h"

namespace corvane::platform {
namespace {

// Writes with WriteFile, so no C runtime text-mode translation touches the bytes.
class HandleOutput : public BufferedOutput {
 public:
  explicit HandleOutput(DWORD which) : which_(which) {}
  ~HandleOutput() override { Flush(); }

 protected:
  void Deliver(std::string_view bytes) override {
    HANDLE handle = GetStdHandle(which_);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
    while (!bytes.empty()) {
      DWORD chunk = static_cast<DWORD>(bytes.size() > (1u << 30) ? (1u << 30) : bytes.size());
      DWORD written = 0;
      if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) return;
      bytes.remove_prefix(written);
    }
  }

 private:
  DWORD which_;
};

}  // namespace

void PrepareStandardStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::unique_ptr<Output> OpenStandardOutput() {
  return std::make_unique<HandleOutput>(STD_OUTPUT_HANDLE);
}
std::unique_ptr<Output> OpenStandardError() {
  return std::make_unique<HandleOutput>(STD_ERROR_HANDLE);
}

}  // namespace corvane::platform
