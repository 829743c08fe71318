/*
 * Prints corvane's help text from one fixed array, handing the entries to the caller's Output one
 * by one in array order.
 */
#include "cli/run_command.h"

namespace corvane {

void PrintUsage(Output& out) {
  // The entries hold no line endings, because Output::Line ends a line with carriage return and
  // line feed itself. Array order is print order, so the OSTYPE and FILE notes have to stay right
  // behind the record commands they explain. The two leading spaces of a command form are part of
  // the printed text.
  static constexpr const char* kLines[] = {
      "corvane 0.6.1 - qualified offline Velkor DAT tool",
      "  corvane --help | -h | /h | /?",
      "  corvane inspect ROOT",
      "  corvane get ROOT FIELD",
      "  corvane set ROOT FIELD VALUE [--apply]",
      "  corvane restore ROOT BACKUP [--apply]",
      "  corvane profile ROOT",
      "  corvane check-offline ROOT",
      "  corvane set-config ROOT REQUEST.ini [--apply]",
      "  corvane set-server ROOT PROTOCOL REQUEST.ini [--apply]",
      "  corvane disable-servers ROOT [--apply]",
      "  corvane ban-event ROOT REQUEST.ini [--apply]",
      "  corvane get-archive ROOT EXT OSTYPE",
      "  corvane set-archive ROOT EXT OSTYPE REQUEST.ini [--apply]",
      "  corvane schema ROOT FILE",
      "  corvane list ROOT FILE [FIELD ...]",
      "  corvane set-record ROOT FILE REQUEST.ini [--apply]",
      "OSTYPE is Windows, Linux, macOS or All; archive records need A49.",
      "FILE is a Velkor DAT name such as event.dat; its layout comes from records.112.",
      "  corvane --hash FILE",
      "  corvane --self-test",
      "Writes require a qualified native binary, stopped VIS/Velkor and --apply.",
  };
  for (const char* line : kLines) out.Line(line);
}

}  // namespace corvane
