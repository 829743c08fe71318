#include "platform/buffered_output.h"

namespace corvane::platform {

BufferedOutput::BufferedOutput() { buffer_.reserve(kCapacity); }

void BufferedOutput::Write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kCapacity) Flush();
  if (bytes.size() >= kCapacity) {
    Deliver(bytes);
  } else {
    buffer_.append(bytes);
  }
}

void BufferedOutput::Flush() {
  if (buffer_.empty()) return;
  Deliver(buffer_);
  buffer_.clear();
}

}  // namespace corvane::platform
