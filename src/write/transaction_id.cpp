/*
 * Turns a GUID drawn from the source into the transaction's ID text, or throws when none comes.
 */
#include "write/transaction_id.h"

#include "platform/tool_error.h"

namespace corvane {

std::string TransactionId(const GuidSource& source) {
  const std::optional<platform::Guid> guid = source();
  if (!guid) throw ToolError("Cannot allocate a unique transaction ID.");
  return platform::GuidText(*guid);
}

}  // namespace corvane
