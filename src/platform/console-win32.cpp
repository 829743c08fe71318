#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/buffered_output.h"
#include "platform/console.h"
#include "platform/tool_error.h"

namespace corvane::platform {
namespace {

std::uint32_t LastErrorOr(DWORD fallback) {
  const DWORD error = GetLastError();
  return error != 0 ? error : fallback;
}

// Writes with WriteFile, so no C runtime text-mode translation touches the bytes.
class HandleOutput : public BufferedOutput {
 public:
  HandleOutput(DWORD which, DeliveryFailure on_failure)
      : BufferedOutput(on_failure), which_(which) {}
  ~HandleOutput() override { FlushQuietly(); }

 protected:
  std::uint32_t Deliver(std::string_view bytes) override {
    HANDLE handle = GetStdHandle(which_);
    if (handle == INVALID_HANDLE_VALUE) return LastErrorOr(ERROR_INVALID_HANDLE);
    if (handle == nullptr) return ERROR_INVALID_HANDLE;  // started without this stream
    while (!bytes.empty()) {
      DWORD chunk = static_cast<DWORD>(bytes.size() > (1u << 30) ? (1u << 30) : bytes.size());
      DWORD written = 0;
      if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr)) {
        return LastErrorOr(ERROR_WRITE_FAULT);
      }
      // A write that takes nothing and names no error would be retried forever.
      if (written == 0) return ERROR_WRITE_FAULT;
      bytes.remove_prefix(written);
    }
    return 0;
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
  return std::make_unique<HandleOutput>(STD_OUTPUT_HANDLE, DeliveryFailure::kRaise);
}
std::unique_ptr<Output> OpenStandardError() {
  return std::make_unique<HandleOutput>(STD_ERROR_HANDLE, DeliveryFailure::kDiscard);
}

std::string ReadStandardInput() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == INVALID_HANDLE_VALUE) throw ToolError("Cannot read standard input.");
  std::string text;
  // No standard input at all (a detached process) reads as empty.
  if (input == nullptr) return text;
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(input, buffer, sizeof buffer, &got, nullptr)) {
      // The writer end of a pipe closed: the end of the input.
      if (GetLastError() == ERROR_BROKEN_PIPE) return text;
      throw ToolError("Cannot read standard input.");
    }
    if (got == 0) return text;
    text.append(buffer, got);
  }
}

}  // namespace corvane::platform
