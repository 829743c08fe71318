#include "edits/native_edit.h"

#include "platform/ascii.h"
#include "platform/unavailable.h"

namespace corvane {

void RunNativeEdit(const Arguments& args, Output&) {
  const std::string command = AsciiLower(args[0]);
  if (command == "set-server") {
    AcceptApplyArguments(args, 4, "Use set-server ROOT PROTOCOL REQUEST [--apply].");
  } else if (command == "disable-servers") {
    AcceptApplyArguments(args, 2, "Use disable-servers ROOT [--apply].");
  } else {
    AcceptApplyArguments(args, 3, "Use command ROOT REQUEST [--apply].");
  }
  FailUnavailable();
}

}  // namespace corvane
