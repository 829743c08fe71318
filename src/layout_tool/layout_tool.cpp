#include "layout_tool/layout_tool.h"

#include <memory>
#include <vector>

#include "layout/layout_lines.h"
#include "layout/record_catalog.h"
#include "layout/records_file.h"
#include "layout_tool/layout_diff.h"
#include "layout_tool/qualify_installation.h"
#include "platform/guarded_run.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

// Every named type is looked up before anything is printed.
std::vector<const TRecordType*> ChosenTypes(const TRecordCatalog& catalog, const Arguments& args) {
  if (args.size() == 1) return catalog.DeclaredTypes();
  const std::vector<const TRecordType*> declared = catalog.DeclaredTypes();
  std::vector<const TRecordType*> chosen;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const TRecordType* type = catalog.FindType(args[i]);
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
    PrintTypeLayout(out, type->Name, *type);
  }
}

// 0 when the types are the same, 1 when they differ.
int DiffLayouts(const Arguments& args, Output& out) {
  if (args.size() < 3) throw ToolError(kUsage);
  const std::vector<std::string> names(args.begin() + 3, args.end());
  return DiffRecordsFiles(args[1], args[2], names, out) ? 1 : 0;
}

int RunVerb(const Arguments& args, std::span<const CommandLayout> command_layouts, Output& out) {
  if (args.empty()) throw ToolError(kUsage);
  if (args[0] == "--diff") return DiffLayouts(args, out);
  if (args[0] == "--qualify") {
    if (args.size() != 2) throw ToolError(kUsage);
    return QualifyInstallation(args[1], command_layouts, out);
  }
  PrintLayouts(args, out);
  return 0;
}

}  // namespace

int RunLayoutTool(const Arguments& args, std::span<const CommandLayout> command_layouts,
                  Output& out, Output& err) {
  int status = 0;
  const int guarded = RunGuarded(
      "corvane-layout", [&] { status = RunVerb(args, command_layouts, out); }, out, err);
  return guarded != 0 ? guarded : status;
}

}  // namespace corvane
