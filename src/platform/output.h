#pragma once

#include <string>
#include <string_view>

namespace corvane {

// A byte sink for standard output or standard error. Every line the program
// prints ends with CR LF, written here rather than by a text-mode stream, so
// both targets produce the same bytes.
class Output {
 public:
  virtual ~Output() = default;
  virtual void Write(std::string_view bytes) = 0;
  virtual void Flush() {}

  void Line(std::string_view text) {
    Write(text);
    Write("\r\n");
  }
};

// Collects everything written; the in-process entry and the tests use it.
class StringOutput : public Output {
 public:
  void Write(std::string_view bytes) override { text_.append(bytes); }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace corvane
