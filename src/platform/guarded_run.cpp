#include "platform/guarded_run.h"

#include <new>
#include <optional>
#include <string>

#include "platform/ascii.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

// A message may quote a value from a file; its control bytes are shown as
// \xHH so that the error stays one line and every byte of it shows.
std::string OneLine(const std::string& message) {
  std::string line;
  for (char c : message) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      AppendHexEscape(line, byte);
    } else {
      line.push_back(c);
    }
  }
  return line;
}

// The message of what escaped `step`; none when it returned.
std::optional<std::string> FailureOf(const std::function<void()>& step) {
  try {
    step();
    return std::nullopt;
  } catch (const ToolError& e) {
    return e.Message();
  } catch (const std::bad_alloc&) {
    return "Out of memory.";
  } catch (const std::exception& e) {
    // Nothing else is meant to get here; still one line and status 2.
    return std::string(e.what());
  }
}

}  // namespace

int RunGuarded(std::string_view program, const std::function<void()>& body, Output& out,
               Output& err) {
  const std::optional<std::string> failure = FailureOf([&] {
    body();
    out.Flush();
  });
  if (!failure) return 0;
  // The lines printed before the failure go out ahead of its line; when they
  // cannot, the failure that ended the run is still the one to report.
  FailureOf([&] { out.Flush(); });
  err.Line(std::string(program) + ": " + OneLine(*failure));
  err.Flush();
  return 2;
}

}  // namespace corvane
