#include "layout/record_command.h"

#include "platform/ascii.h"
#include "platform/tool_error.h"
#include "platform/unavailable.h"

namespace corvane {

void RunRecordCommand(const Arguments& args, Output&) {
  const std::string command = AsciiLower(args[0]);
  if (command == "schema") {
    AcceptArgumentCount(args, 3, "Use schema ROOT FILE.");
  } else if (command == "list") {
    if (args.size() < 3) throw ToolError("Use list ROOT FILE [FIELD ...].");
  } else {
    AcceptApplyArguments(args, 4, "Use set-record ROOT FILE REQUEST [--apply].");
  }
  FailUnavailable();
}

}  // namespace corvane
