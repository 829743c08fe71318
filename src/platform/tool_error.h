#pragma once

#include <stdexcept>
#include <string>

namespace corvane {

// The programs' one failure kind. It carries the complete message that the
// program entry (RunGuarded) prints after the program's name and ": ", as in
// "corvane: MESSAGE". Checks raise it where they fail, and it travels up to
// the entry; the few that catch it on the way make it a result instead: the
// backup inventory's problem of a set, the offline check's unresolvable
// process directory, and the records.112 parser's constant that it leaves
// undefined.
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
