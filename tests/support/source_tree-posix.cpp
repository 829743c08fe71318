/*
 * Joins a relative path to the source directory fixed at compile time.
 */
#include "support/source_tree.h"

namespace corvane::testing {

std::string SourceTreePath(const std::string& relative) {
  return std::string(CORVANE_SOURCE_DIR) + "/" + relative;
}

}  // namespace corvane::testing
