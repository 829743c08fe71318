#include <filesystem>

#include "support/command.h"
#include "support/source_tree.h"
#include "support/wine_start.h"

namespace corvane::testing {

std::string WineRunner() { return SourceTreePath("scripts/wine-run"); }

// The Windows build sits beside this one (build/windows next to
// build/native), as scripts/test builds them.
std::string WindowsBuildProgram(const std::string& program) {
  return std::string(CORVANE_WINDOWS_BUILD_DIR) + "/" + program + ".exe";
}

std::string WinePath(const std::string& path) {
  std::string text = "Z:" + path;
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

std::string WindowsBuildUnavailable() {
  const std::string idle = WindowsBuildProgram("corvane_test_idle");
  if (!std::filesystem::exists(idle)) {
    return "the Windows build is not here (" + idle + "); scripts/test builds it before the tests";
  }
  static const bool runs = RunChild(WineRunner(), {"--version"}).status == 0;
  if (!runs) return "wine does not run here (" + WineRunner() + " --version failed)";
  return "";
}

// Wine runs as the child here: its lines are on the child's standard error.
HostErrorMark::HostErrorMark() = default;
std::string HostErrorMark::Since() const { return ""; }

}  // namespace corvane::testing
