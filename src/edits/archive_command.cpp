#include "edits/archive_command.h"

#include "platform/ascii.h"
#include "platform/unavailable.h"

namespace corvane {

void RunArchiveCommand(const Arguments& args, Output&) {
  if (AsciiLower(args[0]) == "get-archive") {
    AcceptArgumentCount(args, 4, "Use get-archive ROOT EXT OSTYPE.");
  } else {
    AcceptApplyArguments(args, 5, "Use set-archive ROOT EXT OSTYPE REQUEST [--apply].");
  }
  FailUnavailable();
}

}  // namespace corvane
