/*
 * Checks the length of an argument list and, where applying is optional, its last word, throwing
 * the usage text as a ToolError on a mismatch.
 */
#include "platform/arguments.h"

#include "platform/tool_error.h"

namespace corvane {

void AcceptArgumentCount(const Arguments& args, std::size_t count, const char* usage) {
  if (args.size() != count) throw ToolError(usage);
}

bool AcceptApplyArguments(const Arguments& args, std::size_t base, const char* usage) {
  if (args.size() == base) return false;
  if (args.size() == base + 1 && args.back() == "--apply") return true;
  throw ToolError(usage);
}

}  // namespace corvane
