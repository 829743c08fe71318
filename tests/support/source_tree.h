#pragma once

#include <string>

namespace corvane::testing {

// The path of a file of the source tree as the platform's file calls take it.
std::string SourceTreePath(const std::string& relative);

}  // namespace corvane::testing
