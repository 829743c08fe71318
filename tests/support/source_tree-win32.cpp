#include "support/source_tree.h"

namespace corvane::testing {

// Under wine the POSIX file system is the drive Z:, so the source directory
// that the build recorded is reached as Z: plus its path.
std::string SourceTreePath(const std::string& relative) {
  std::string path = std::string("Z:") + CORVANE_SOURCE_DIR + "/" + relative;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

}  // namespace corvane::testing
