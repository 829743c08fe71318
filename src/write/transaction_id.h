#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/guid.h"

namespace corvane {

using GuidSource = std::function<std::optional<platform::Guid>()>;

// A fresh GUID as 36 characters (upper-case hexadecimal, 8-4-4-4-12, no
// braces). It names one commit's backup set and temporary file, so two
// commits never share a name. Fails with "Cannot allocate a unique
// transaction ID." when no GUID can be had.
std::string TransactionId(const GuidSource& source = platform::CreateGuid);

}  // namespace corvane
