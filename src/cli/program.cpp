#include "cli/program.h"

#include <new>

#include "cli/run_command.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

int Fail(Output& out, Output& err, const std::string& message) {
  // Lines printed before the failure stay printed, ahead of the error line.
  out.Flush();
  err.Line("corvane: " + message);
  err.Flush();
  return 2;
}

}  // namespace

int RunProgram(const Arguments& args, Output& out, Output& err) {
  try {
    RunCommand(args, out);
    out.Flush();
    return 0;
  } catch (const ToolError& e) {
    return Fail(out, err, e.what());
  } catch (const std::bad_alloc&) {
    return Fail(out, err, "Out of memory.");
  } catch (const std::exception& e) {
    // Nothing else is meant to get here; still one line and status 2.
    return Fail(out, err, e.what());
  }
}

}  // namespace corvane
