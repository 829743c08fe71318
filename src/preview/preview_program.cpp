#include "preview/preview_program.h"

#include "cli/run_command.h"
#include "platform/ascii.h"
#include "platform/guarded_run.h"
#include "platform/tool_error.h"
#include "preview/change_preview.h"

namespace corvane {

namespace {

// A write command and the argument count of its plan, command word included.
struct PreviewedCommand {
  const char* word;
  std::size_t count;
  const char* usage;
};

constexpr PreviewedCommand kCommands[] = {
    {"set", 4, "Use set ROOT FIELD VALUE."},
    {"restore", 3, "Use restore ROOT BACKUP."},
    {"set-config", 3, "Use set-config ROOT REQUEST."},
    {"set-server", 4, "Use set-server ROOT PROTOCOL REQUEST."},
    {"disable-servers", 2, "Use disable-servers ROOT."},
    {"ban-event", 3, "Use ban-event ROOT REQUEST."},
    {"set-archive", 5, "Use set-archive ROOT EXT OSTYPE REQUEST."},
    {"set-record", 4, "Use set-record ROOT FILE REQUEST."},
};

// Only the plan's own argument list passes, so --apply never reaches a
// command.
void AcceptPreviewArguments(const Arguments& args) {
  const std::string word = AsciiLower(args[0]);
  for (const PreviewedCommand& command : kCommands) {
    if (word == command.word) {
      AcceptArgumentCount(args, command.count, command.usage);
      return;
    }
  }
  throw ToolError("Use corvane-preview WRITE-COMMAND ROOT ...; see --help.");
}

void RunPreview(const Arguments& args, Output& out) {
  if (args.empty() || IsHelpWord(args[0])) {
    PrintPreviewUsage(out);
    return;
  }
  AcceptPreviewArguments(args);
  // The plan's lines come before the change, and a value of the change can
  // still fail to format (a damaged string length); held until the change
  // is complete, a refusal prints nothing on standard output.
  StringOutput held;
  ChangePreview preview;
  RunCommand(args, held, &preview);
  out.Write(held.Text());
}

}  // namespace

int RunPreviewProgram(const Arguments& args, Output& out, Output& err) {
  return RunGuarded(
      "corvane-preview", [&] { RunPreview(args, out); }, out, err);
}

void PrintPreviewUsage(Output& out) {
  static constexpr const char* kLines[] = {
      "corvane-preview 0.6.1 - the field-level change of a corvane write, before it is applied",
      "  corvane-preview --help | -h | /h | /?",
      "  corvane-preview set ROOT FIELD VALUE",
      "  corvane-preview restore ROOT BACKUP",
      "  corvane-preview set-config ROOT REQUEST.ini",
      "  corvane-preview set-server ROOT PROTOCOL REQUEST.ini",
      "  corvane-preview disable-servers ROOT",
      "  corvane-preview ban-event ROOT REQUEST.ini",
      "  corvane-preview set-archive ROOT EXT OSTYPE REQUEST.ini",
      "  corvane-preview set-record ROOT FILE REQUEST.ini",
      "Prints what corvane prints for the plan, then RecordsBefore=, RecordsAfter=,",
      "Before.R.PATH= and After.R.PATH= for each changed field (SecretChanged.R.PATH=true",
      "for a credential), HiddenBytesChanged= and ChangedFields=.",
      "Nothing is written, created or locked; apply with corvane and --apply.",
  };
  for (const char* line : kLines) out.Line(line);
}

}  // namespace corvane
