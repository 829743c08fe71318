#pragma once

#include <string>
#include <string_view>

#include "platform/output.h"

namespace corvane::platform {

// Gathers output in large blocks so that a long listing costs few system
// calls; the platform writer only supplies Deliver.
class BufferedOutput : public Output {
 public:
  BufferedOutput();
  void Write(std::string_view bytes) override;
  void Flush() override;

 protected:
  // Hands bytes to the system; a stream that is closed swallows them, since
  // there is nowhere left to report to.
  virtual void Deliver(std::string_view bytes) = 0;

 private:
  static constexpr std::size_t kCapacity = 1 << 16;
  std::string buffer_;
};

}  // namespace corvane::platform
