#include "platform/guarded_run.h"

#include <new>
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

int Fail(std::string_view program, Output& out, Output& err, const std::string& message) {
  out.Flush();
  err.Line(std::string(program) + ": " + OneLine(message));
  err.Flush();
  return 2;
}

}  // namespace

int RunGuarded(std::string_view program, const std::function<void()>& body, Output& out,
               Output& err) {
  try {
    body();
    out.Flush();
    return 0;
  } catch (const ToolError& e) {
    return Fail(program, out, err, e.Message());
  } catch (const std::bad_alloc&) {
    return Fail(program, out, err, "Out of memory.");
  } catch (const std::exception& e) {
    // Nothing else is meant to get here; still one line and status 2.
    return Fail(program, out, err, e.what());
  }
}

}  // namespace corvane
