#pragma once

#include <stdexcept>
#include <string>

namespace corvane {

// The program's one failure kind. It carries the complete message that the
// program entry prints after "corvane: "; checks raise it where they fail and
// nothing catches it on the way up.
class ToolError : public std::runtime_error {
 public:
  explicit ToolError(const std::string& message) : std::runtime_error(message), message_(message) {}

  // The whole message; what() stops at the first NUL byte that a value
  // quoted in the message may hold.
  const std::string& Message() const { return message_; }

 private:
  std::string message_;
};

}  // namespace corvane
