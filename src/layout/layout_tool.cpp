/*
 * Loads a records file into a catalog, settles which types are wanted and prints their layouts in
 * that order. The work runs inside RunGuarded, which supplies the exit status.
 */
#include "layout/layout_tool.h"

#include <memory>
#include <vector>

#include "layout/layout_lines.h"
#include "layout/record_catalog.h"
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
    // Pointers are compared, not names: a type that FindType returns but the declared list lacks
    // is refused.
    const TRecordType* type = catalog.FindType(args[i]);
    bool is_declared = false;
    for (const TRecordType* d : declared) is_declared = is_declared || d == type;
    if (!is_declared) throw ToolError(args[0] + " declares no type " + args[i] + ".");
    chosen.push_back(type);
  }
  // Argument order and repeats are kept, so a type named twice is printed twice.
  return chosen;
}

void PrintLayouts(const Arguments& args, Output& out) {
  if (args.empty()) throw ToolError("Use corvane-layout FILE [TYPE ...].");
  auto catalog = std::make_unique<TRecordCatalog>(8);
  catalog->LoadFromFile(args[0], {"WINDOWS"});
  // The heading uses the type's own name, not the spelling of the argument.
  for (const TRecordType* type : ChosenTypes(*catalog, args)) {
    PrintTypeLayout(out, type->Name, *type);
  }
}

}  // namespace

int RunLayoutTool(const Arguments& args, Output& out, Output& err) {
  return RunGuarded(
      "corvane-layout", [&] { PrintLayouts(args, out); }, out, err);
}

}  // namespace corvane
