#pragma once

#include <string>
#include <string_view>

namespace corvane {

// A byte sink for standard output or standard error. Every line the program
// prints ends with CR LF, written here rather than by a text-mode stream, so
// both targets produce the same bytes.
//
// The writer of standard output raises a ToolError when the system does not
// take its bytes (a full disk, a reader that has gone), so a command stops
// where its output is lost; see guarded_run.h for how the run ends then.
class Output {
 public:
  virtual ~Output() = default;
  virtual void Write(std::string_view bytes) = 0;
  virtual void Flush() {}

  void Line(std::string_view text) {
    Write(text);
    Write("\r\n");
  }

  // Called after a change has been made and before its report is written: a
  // report that then cannot be delivered is refused with a message that says
  // the change was applied, so a script knows to look.
  void BeginAppliedReport() { carries_applied_report_ = true; }
  bool CarriesAppliedReport() const { return carries_applied_report_; }

 private:
  bool carries_applied_report_ = false;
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
