#include "preview/preview_program.h"

#include "commands/command_table.h"
#include "commands/run_command.h"
#include "platform/tool_error.h"
#include "preview/change_preview.h"

namespace corvane {

namespace {

// The refusal of another count: the form with REQUEST for REQUEST.ini.
std::string PreviewUsageLine(std::string form) {
  for (std::size_t at = form.find(".ini"); at != std::string::npos; at = form.find(".ini")) {
    form.erase(at, 4);
  }
  return "Use " + form + ".";
}

// Only the plan's own argument list of a write command passes, so --apply
// never reaches a command.
void AcceptPreviewArguments(const Arguments& args) {
  const CommandRow* row = FindCommandRow(args[0]);
  if (row == nullptr || !row->writes) {
    throw ToolError("Use corvane-preview WRITE-COMMAND ROOT ...; see --help.");
  }
  AcceptArgumentCount(args, PlanCount(*row), PreviewUsageLine(PlanForm(*row)).c_str());
}

void RunPreview(const Arguments& args, Output& out) {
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

ProgramFrontEnd PreviewFrontEnd() {
  ProgramFrontEnd program;
  program.name = "corvane-preview";
  program.summary = "the field-level change of a corvane write, before it is applied";
  for (const CommandRow& row : CommandTable()) {
    if (row.writes) program.forms.push_back(PlanForm(row));
    // corvane's own "--" words are commands here too, refused as not
    // previewable rather than as unknown options.
    if (row.word.starts_with("--")) program.options.emplace_back(row.word);
  }
  program.notes = {
      "Prints what corvane prints for the plan; after a plan Target= (the file the apply",
      "would replace) and, where the apply would meet them, Refusal= and Warning=; then",
      "RecordsBefore=, RecordsAfter=, Before.R.PATH= and After.R.PATH= for each changed field",
      "(SecretChanged.R.PATH=true for a credential), HiddenBytesChanged= and ChangedFields=.",
      "Nothing is written, created or locked; apply with corvane and --apply.",
  };
  return program;
}

int RunPreviewProgram(const Arguments& args, Output& out, Output& err) {
  return RunFrontEnd(PreviewFrontEnd(), args, out, err, [&] {
    RunPreview(args, out);
    return 0;
  });
}

void PrintPreviewUsage(Output& out) { PrintProgramUsage(PreviewFrontEnd(), out); }

}  // namespace corvane
