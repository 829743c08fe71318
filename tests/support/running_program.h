#pragma once

#include <cstdint>
#include <string>

#include "support/temp_dir.h"

namespace corvane::testing {

// A copy of the built helper corvane_test_idle placed at a chosen path and
// running from there. The constructor returns once the process really runs
// (it has created its ready file); the destructor kills it and waits for its
// end, so the copy can be removed afterwards.
class RunningProgram {
 public:
  explicit RunningProgram(const std::string& path);
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  std::uint32_t Id() const { return id_; }

 private:
  void Start(const std::string& path);
  void WaitUntilReady();
  bool HasEnded();
  void Stop();

  TempDir control_;  // the ready and stop files
  std::intptr_t handle_ = 0;
  std::uint32_t id_ = 0;
};

// Copies the built idle helper to `path`, executable.
void CopyIdleProgram(const std::string& path);

}  // namespace corvane::testing
