#include "platform/guarded_run.h"

#include <new>
#include <string>

#include "platform/tool_error.h"

namespace corvane {

namespace {

int Fail(std::string_view program, Output& out, Output& err, const std::string& message) {
  out.Flush();
  err.Line(std::string(program) + ": " + message);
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
    return Fail(program, out, err, e.what());
  } catch (const std::bad_alloc&) {
    return Fail(program, out, err, "Out of memory.");
  } catch (const std::exception& e) {
    // Nothing else is meant to get here; still one line and status 2.
    return Fail(program, out, err, e.what());
  }
}

}  // namespace corvane
