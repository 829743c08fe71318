/*
 * Turns an argument list into one of three jobs: printing the layouts of a records file, comparing
 * two such files, or qualifying an installation. The shared front end sees the arguments first and
 * calls back into RunVerb, which picks the job by the first word and returns its exit status.
 * Refused requests are thrown as ToolError and not caught here.
 */
#include "layout_tool/layout_tool.h"

#include <memory>
#include <vector>

#include "frontend/front_end.h"
#include "layout/layout_lines.h"
#include "layout/record_catalog.h"
#include "layout/records_file.h"
#include "layout_tool/layout_diff.h"
#include "layout_tool/qualify_installation.h"
#include "platform/ascii.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

// Every named type is looked up before anything is printed.
std::vector<const TRecordType*> ChosenTypes(const TRecordCatalog& catalog, const Arguments& args) {
  // args[0] is the file, so a size of 1 means that no type was named.
  if (args.size() == 1) return catalog.DeclaredTypes();
  const std::vector<const TRecordType*> declared = catalog.DeclaredTypes();
  std::vector<const TRecordType*> chosen;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const TRecordType* type = catalog.FindType(args[i]);
    // Finding a name is not enough: the pointer must be among the declared types, which keeps out
    // a built-in such as Word. A null result is refused the same way.
    bool is_declared = false;
    for (const TRecordType* d : declared) is_declared = is_declared || d == type;
    if (!is_declared) throw ToolError(args[0] + " declares no type " + args[i] + ".");
    chosen.push_back(type);
  }
  return chosen;
}

constexpr const char* kUsage =
    "Use corvane-layout FILE [TYPE ...], corvane-layout --diff OLD NEW [TYPE ...] or "
    "corvane-layout --qualify ROOT.";

void PrintLayouts(const Arguments& args, Output& out) {
  const auto catalog = LoadRecordsFile(args[0]);
  for (const TRecordType* type : ChosenTypes(*catalog, args)) {
    // type->Name gives the declared spelling, so asking for RECUSER prints Type=RecUser.
    PrintTypeLayout(out, type->Name, *type);
  }
}

// 0 when the types are the same, 1 when they differ.
int DiffLayouts(const Arguments& args, Output& out) {
  // The verb itself is args[0], so two file names need a size of 3; type names start at index 3
  // and may be absent.
  if (args.size() < 3) throw ToolError(kUsage);
  const std::vector<std::string> names(args.begin() + 3, args.end());
  return DiffRecordsFiles(args[1], args[2], names, out) ? 1 : 0;
}

// Needs at least one argument, since args[0] is read at once; the front end answers an empty list
// itself.
int RunVerb(const Arguments& args, std::span<const CommandLayout> command_layouts, Output& out) {
  if (EqualsIgnoreAsciiCase(args[0], "--diff")) return DiffLayouts(args, out);
  if (EqualsIgnoreAsciiCase(args[0], "--qualify")) {
    if (args.size() != 2) throw ToolError(kUsage);
    return QualifyInstallation(args[1], command_layouts, out);
  }
  PrintLayouts(args, out);
  return 0;
}

ProgramFrontEnd LayoutFrontEnd() {
  ProgramFrontEnd program;
  program.name = "corvane-layout";
  program.summary = "record layouts of records.112 files and the evidence of a release";
  program.forms = {"FILE [TYPE ...]", "--diff OLD NEW [TYPE ...]", "--qualify ROOT"};
  program.notes = {"Status 1: --diff found a difference, or --qualify fits no one profile."};
  program.options = {"--diff", "--qualify"};
  program.no_arguments_status = 2;
  return program;
}

}  // namespace

int RunLayoutTool(const Arguments& args, std::span<const CommandLayout> command_layouts,
                  Output& out, Output& err) {
  return RunFrontEnd(LayoutFrontEnd(), args, out, err,
                     [&] { return RunVerb(args, command_layouts, out); });
}

}  // namespace corvane
