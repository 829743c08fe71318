#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/output.h"

namespace corvane::platform {

// What a writer does when the system does not take its bytes.
enum class DeliveryFailure {
  kRaise,    // standard output: a ToolError that ends the run
  kDiscard,  // standard error: there is nowhere left to report to
};

// The messages of a standard output that the system did not take, with the
// system's text for why.
std::string LostOutputMessage(const std::string& system_text);
std::string LostAppliedReportMessage(const std::string& system_text);

// Gathers output in large blocks so that a long listing costs few system
// calls; the platform writer only supplies Deliver.
//
// The first delivery that fails ends the writer: with kRaise it throws the
// ToolError of LostOutputMessage (LostAppliedReportMessage once the output
// carries an applied report), and from then on every byte is dropped, so a
// Flush on the way out cannot fail a second time.
class BufferedOutput : public Output {
 public:
  explicit BufferedOutput(DeliveryFailure on_failure);
  void Write(std::string_view bytes) override;
  void Flush() override;

 protected:
  // Hands every byte to the system, retrying short writes; returns 0 when all
  // were taken, else the system's error code.
  virtual std::uint32_t Deliver(std::string_view bytes) = 0;

  // For the platform writer's destructor: delivers what is left without
  // raising. An entry flushes before that (RunGuarded does), since a failure
  // found here can no longer be reported.
  void FlushQuietly();

 private:
  void Send(std::string_view bytes);

  static constexpr std::size_t kCapacity = 1 << 16;
  std::string buffer_;
  DeliveryFailure on_failure_;
  bool failed_ = false;
};

}  // namespace corvane::platform
