/*
 * Turns a snapshot change or a gap into key=value lines on an Output. A step and a diff share the
 * header and change printers and differ in prefix and buffering. PrintStep collects the change in
 * memory and copies it out once complete, while PrintDiffLines writes straight through and lets a
 * ToolError reach its caller.
 */
#include "backups/history_lines.h"

#include <string_view>

#include "backups/utc_time.h"
#include "change/record_change.h"
#include "platform/ascii.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

// Puts `prefix` in front of every line written through it, so the change
// engine's lines keep their own form behind a step's number.
class PrefixedOutput : public Output {
 public:
  PrefixedOutput(Output& out, std::string prefix) : out_(out), prefix_(std::move(prefix)) {}

  // Bytes may arrive cut anywhere, so line_start_ carries over between calls. With the prefix
  // "Step.1.", writing "A=" and then "1\nB=2\n" gives "Step.1.A=1" and "Step.1.B=2"; an empty
  // write adds nothing.
  void Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      if (line_start_) out_.Write(prefix_);
      const std::size_t end = bytes.find('\n');
      line_start_ = end != std::string_view::npos;
      const std::size_t length = line_start_ ? end + 1 : bytes.size();
      out_.Write(bytes.substr(0, length));
      bytes.remove_prefix(length);
    }
  }

 private:
  Output& out_;
  std::string prefix_;
  bool line_start_ = true;
};

void PrintHeader(Output& out, const std::string& prefix, const SnapshotChange& change) {
  out.Line(prefix + "From=" + DisplayText(change.from.name));
  out.Line(prefix + "To=" + DisplayText(change.to.name));
  out.Line(prefix + "Created=" + IsoUtcSeconds(change.to.created_ns));
  out.Line(prefix + "Target=" + DisplayText(change.target_text));
}

void PrintChange(Output& out, const SnapshotChange& change) {
  PrintRecordChange(out, *change.type, *change.before, *change.after);
}

}  // namespace

void PrintStep(Output& out, std::size_t n, const SnapshotChange& change) {
  const std::string prefix = "Step." + std::to_string(n) + ".";
  PrintHeader(out, prefix, change);
  // Compares the bytes, not the pointers: both must be set even for an unchanged step, while type
  // is needed only past this point.
  if (*change.before == *change.after) {
    out.Line(prefix + "Unchanged=true");
    return;
  }
  // Held until the change is complete: a value that cannot be formatted
  // replaces the whole change with its message.
  StringOutput held;
  try {
    PrefixedOutput prefixed(held, prefix);
    PrintChange(prefixed, change);
  } catch (const ToolError& e) {
    // The four header lines are already out, so the step keeps them and loses only its change
    // lines.
    out.Line(prefix + "Problem=" + DisplayText(e.Message()));
    return;
  }
  out.Write(held.Text());
}

void PrintGap(Output& out, std::size_t n, const SnapshotLabel& snapshot,
              const std::string& reason) {
  const std::string key = "Gap." + std::to_string(n);
  out.Line(key + ".Backup=" + DisplayText(snapshot.name));
  out.Line(key + ".Created=" + IsoUtcSeconds(snapshot.created_ns));
  out.Line(key + "=" + DisplayText(reason));
}

void PrintDiffLines(Output& out, const SnapshotChange& change) {
  PrintHeader(out, "", change);
  PrintChange(out, change);
}

}  // namespace corvane
