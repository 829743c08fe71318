#pragma once

#include <cstdint>
#include <string>

#include "support/temp_dir.h"
#include "support/wine_start.h"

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
// end, so the copy can be removed afterwards. A `loader` path, when given,
// is started in place of LoaderOf(launch), such as a link to a copy of it.
class RunningProgram {
 public:
  explicit RunningProgram(const std::string& path, Launch launch = Launch::kDirect,
                          const std::string& loader = "");
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  std::uint32_t Id() const { return id_; }

 private:
  void Start(const std::string& path, const std::string& loader);
  void WaitUntilReady();
  bool HasEnded();
  // After HasEnded: whether it ended as wine's start failure.
  bool EndedAtWineStart() const;
  void Stop();

  TempDir control_;  // the ready and stop files, and its standard error
  std::intptr_t handle_ = 0;
  std::uint32_t id_ = 0;
  int exit_status_ = -1;     // once it has ended
  HostErrorMark wine_mark_;  // taken at its start
};

// Copies the idle helper that `launch` runs to `path`, executable.
void CopyIdleProgram(const std::string& path, Launch launch = Launch::kDirect);

// Where the idle helper that `launch` runs was built.
std::string IdleProgramSource(Launch launch);

}  // namespace corvane::testing
