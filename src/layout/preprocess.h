#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Removes the three comment forms, evaluates the conditional directives
// against `symbols` (compared without regard to ASCII case), checks the
// packing directive and replaces include directives by "' '". Every LF of
// the text reaches the result exactly once, so line N stays line N.
std::string Preprocess(std::string_view text, const std::vector<std::string>& symbols);

}  // namespace corvane
