#include "cli/program.h"

#include "commands/run_command.h"
#include "platform/guarded_run.h"

namespace corvane {

int RunProgram(const Arguments& args, Output& out, Output& err) {
  return RunGuarded(
      "corvane", [&] { RunCommand(args, out); }, out, err);
}

}  // namespace corvane
