/*
 * Gathers written bytes in one block and hands them on through Send, which turns an error code
 * from Deliver into a ToolError or into silence. Write and Flush both deliver through Send, so the
 * failed_ flag it sets stops later output from either.
 */
#include "platform/buffered_output.h"

#include "platform/system_text.h"
#include "platform/tool_error.h"

namespace corvane::platform {

std::string LostOutputMessage(const std::string& system_text) {
  return "Standard output could not be written: " + system_text;
}

std::string LostAppliedReportMessage(const std::string& system_text) {
  return "The change was applied, but its report could not be written to standard output: " +
         system_text;
}

BufferedOutput::BufferedOutput(DeliveryFailure on_failure) : on_failure_(on_failure) {
  buffer_.reserve(kCapacity);
}

void BufferedOutput::Write(std::string_view bytes) {
  if (failed_) return;
  // Earlier bytes leave first, which keeps the order when a piece of kCapacity or more bypasses
  // the block.
  if (buffer_.size() + bytes.size() > kCapacity) Flush();
  if (bytes.size() >= kCapacity) {
    Send(bytes);
  } else {
    buffer_.append(bytes);
  }
}

void BufferedOutput::Flush() {
  if (buffer_.empty()) return;
  Send(buffer_);
  buffer_.clear();
}

void BufferedOutput::FlushQuietly() {
  on_failure_ = DeliveryFailure::kDiscard;
  Flush();
}

void BufferedOutput::Send(std::string_view bytes) {
  if (failed_) return;
  const std::uint32_t error = Deliver(bytes);
  if (error == 0) return;
  failed_ = true;
  // Flush does not reach its own clear when this call throws, so the undelivered bytes are dropped
  // here.
  buffer_.clear();
  if (on_failure_ == DeliveryFailure::kDiscard) return;
  const std::string system_text = SystemErrorText(error);
  throw ToolError(CarriesAppliedReport() ? LostAppliedReportMessage(system_text)
                                         : LostOutputMessage(system_text));
}

}  // namespace corvane::platform
