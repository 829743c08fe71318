#pragma once

#include <stdexcept>
#include <string>
#include <utility>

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

  // The request entry the failure concerns, when it concerns one: its
  // section in lower case ("match", "fields" or "options") and its key as
  // given; both empty otherwise. The message itself stays as it is;
  // corvane-state names the entry's document line by them.
  const std::string& EntrySection() const { return entry_section_; }
  const std::string& EntryKey() const { return entry_key_; }
  void SetEntry(std::string section, std::string key) {
    entry_section_ = std::move(section);
    entry_key_ = std::move(key);
  }

 private:
  std::string message_;
  std::string entry_section_;
  std::string entry_key_;
};

}  // namespace corvane
