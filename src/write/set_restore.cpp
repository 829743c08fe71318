#include "write/set_restore.h"

#include "platform/ascii.h"
#include "platform/unavailable.h"

namespace corvane {

void RunSetRestore(const Arguments& args, Output&) {
  // The dispatch only sends "set" and "restore" here, in any ASCII case.
  if (AsciiLower(args[0]) == "set") {
    AcceptApplyArguments(args, 4, "Use set ROOT FIELD VALUE [--apply].");
  } else {
    AcceptApplyArguments(args, 3, "Use restore ROOT BACKUP [--apply].");
  }
  FailUnavailable();
}

}  // namespace corvane
