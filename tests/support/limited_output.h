#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/buffered_output.h"

namespace corvane::testing {

// A buffered writer whose system takes the first `capacity` bytes and then
// refuses every write with `kError`. Header-only test support.
class LimitedOutput : public platform::BufferedOutput {
 public:
  static constexpr std::uint32_t kError = 28;  // any code; tests take its text from the system

  LimitedOutput(std::size_t capacity, platform::DeliveryFailure on_failure)
      : BufferedOutput(on_failure), capacity_(capacity) {}
  ~LimitedOutput() override { FlushQuietly(); }

  const std::string& Delivered() const { return delivered_; }
  int Deliveries() const { return deliveries_; }

 protected:
  std::uint32_t Deliver(std::string_view bytes) override {
    ++deliveries_;
    const std::size_t taken = std::min(bytes.size(), capacity_ - delivered_.size());
    delivered_.append(bytes.substr(0, taken));
    return taken == bytes.size() ? 0 : kError;
  }

 private:
  std::size_t capacity_;
  std::string delivered_;
  int deliveries_ = 0;
};

}  // namespace corvane::testing
