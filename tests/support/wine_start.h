#pragma once

#include <cstdint>
#include <string>

namespace corvane::testing {

// Starting a child program inside wine.
//
// Now and then (about one start in 7,000) wine's loader cannot map the
// shared user data into a new process, as the address is taken, and ends it
// with status 1 before any of the program has run. Wine says so only on its
// err:virtual channel ("err:virtual:virtual_alloc_first_teb wine: failed to
// map the shared user data: c0000018"), which kWineDebug, scripts/wine-test-run
// and the campaigns switch on. Every child a test starts is a ChildProcess
// (support/child_process.h), whose RestartedAfterWineStartFailure starts it
// once more in exactly that case (RunChild, BackgroundProgram and
// RunningProgram call it; the campaigns count such a run and run it again).

// Wine's messages off, except those of its memory set-up.
inline constexpr const char* kWineDebug = "-all,err+virtual";

// POSIX build: scripts/wine-run, which runs a Windows program under wine with
// the project's prefix; a program of the Windows build (CMake's
// CORVANE_WINDOWS_BUILD_DIR, such as "corvane" or "corvane_test_lock_holder")
// with ".exe"; and a path of this machine as such a program names it (drive
// Z:, backslashes).
std::string WineRunner();
std::string WindowsBuildProgram(const std::string& program);
std::string WinePath(const std::string& path);

// Why the POSIX tests cannot run the Windows build under wine here, or "".
std::string WindowsBuildUnavailable();

// Whether `lines` (LF-ended, as wine writes them) are one or more lines of
// wine's err:virtual channel and nothing else.
bool IsWineStartReport(const std::string& lines);

// Whether a child ended as wine's start failure: status 1, nothing on its
// standard output, and `wine_lines` (what wine wrote for it) a start report.
bool IsWineStartFailure(int status, const std::string& out, const std::string& wine_lines);

// Where wine's lines for a child go. Run by wine from this machine (the POSIX
// build) the child is wine itself, and they are on its standard error.
// Started inside wine (the Windows build's tests), the child shares the host
// standard error of this program, not its own standard error handle: a mark
// taken before the child starts gives what was written there since. That
// file is the one scripts/wine-test-run names in CORVANE_TEST_HOST_ERRORS;
// without it, and on POSIX, the mark gives nothing.
class HostErrorMark {
 public:
  HostErrorMark();
  std::string Since() const;

 private:
  std::string path_;
  std::uint64_t size_ = 0;
};

}  // namespace corvane::testing
