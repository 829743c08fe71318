#include "preview/preview_program.h"

#include "cli/command_table.h"
#include "cli/run_command.h"
#include "platform/tool_error.h"
#include "preview/change_preview.h"

namespace corvane {

namespace {

constexpr std::string_view kApplySuffix = " [--apply]";

// A previewable row's form: its usage line without the trailing --apply.
std::string PreviewForm(const CommandRow& row) {
  return std::string(row.usage.substr(0, row.usage.size() - kApplySuffix.size()));
}

// The plan's argument count, command word included: the form's words.
std::size_t PlanCount(const std::string& form) {
  std::size_t count = 1;
  for (char c : form) count += c == ' ' ? 1 : 0;
  return count;
}

// The refusal of another count: the form with REQUEST for REQUEST.ini.
std::string PreviewUsageLine(std::string form) {
  for (std::size_t at = form.find(".ini"); at != std::string::npos; at = form.find(".ini")) {
    form.erase(at, 4);
  }
  return "Use " + form + ".";
}

// Only the plan's own argument list of a previewable command passes, so
// --apply never reaches a command.
void AcceptPreviewArguments(const Arguments& args) {
  const CommandRow* row = FindCommandRow(args[0]);
  if (row == nullptr || !row->previewable) {
    throw ToolError("Use corvane-preview WRITE-COMMAND ROOT ...; see --help.");
  }
  const std::string form = PreviewForm(*row);
  AcceptArgumentCount(args, PlanCount(form), PreviewUsageLine(form).c_str());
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
    if (row.previewable) program.forms.push_back(PreviewForm(row));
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
