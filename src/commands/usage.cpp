/*
 * Prints the help text: a version line, the help spellings, then a usage line and any notes for
 * each row of CommandTable, so new rows appear here by themselves.
 */
#include "commands/command_table.h"
#include "commands/run_command.h"
#include "frontend/front_end.h"

namespace corvane {

void PrintUsage(Output& out) {
  const std::string lead = "  corvane ";
  out.Line("corvane " + std::string(ProgramVersion()) + " - qualified offline Velkor DAT tool");
  out.Line(lead + "--help | -h | /h | /?");
  for (const CommandRow& row : CommandTable()) {
    out.Line(lead + UsageLine(row));
    for (std::string_view note : row.notes) out.Line(note);
  }
  out.Line("Writes require a qualified native binary, stopped VIS/Velkor and --apply.");
}

}  // namespace corvane
