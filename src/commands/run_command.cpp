#include "commands/run_command.h"

#include "commands/command_table.h"
#include "frontend/front_end.h"
#include "platform/tool_error.h"

namespace corvane {

void RunCommand(const Arguments& args, Output& out, WritePreview* preview) {
  // The order of these rules is part of the interface: the first that applies
  // is the only one taken.
  if (args.empty() || IsHelpWord(args[0])) {
    PrintUsage(out);
    return;
  }
  const CommandRow* row = FindCommandRow(args[0]);
  if (row == nullptr || (row->count != 0 && row->count != args.size())) {
    throw ToolError("Unsupported command. Use --help.");
  }
  row->handler(args, out, preview);
}

}  // namespace corvane
