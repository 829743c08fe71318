#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace corvane::testing {

// How the idle helper is started.
enum class Launch {
  kDirect,         // this build's helper, as a program of its own
  kDynamicLinker,  // this build's helper, run by the dynamic linker as a command (POSIX build)
  kWine,           // the Windows build's helper, run by wine (POSIX build)
};

// Why `launch` cannot be used here, or "" when it can.
std::string LaunchUnavailable(Launch launch);

// The program that the system starts to run the helper for `launch`, with
// the helper's path as its first argument; "" for kDirect.
std::string LoaderOf(Launch launch);

// A copy of the built helper corvane_test_idle placed at a chosen path and
// running from there. The constructor returns once the process really runs
// (it has created its ready file); the destructor kills it and waits for its
// end (as its ChildProcess does), so the copy can be removed afterwards. A `loader` path, when
// given, is started in place of LoaderOf(launch), such as a link to a copy of it.
class RunningProgram {
 public:
  explicit RunningProgram(const std::string& path, Launch launch = Launch::kDirect,
                          const std::string& loader = "");
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  std::uint32_t Id() const { return child_->Id(); }

 private:
  void WaitUntilReady();

  TempDir control_;  // the ready and stop files
  std::unique_ptr<ChildProcess> child_;
};

// Copies the idle helper that `launch` runs to `path`, executable.
void CopyIdleProgram(const std::string& path, Launch launch = Launch::kDirect);

// Where the idle helper that `launch` runs was built.
std::string IdleProgramSource(Launch launch);

}  // namespace corvane::testing
