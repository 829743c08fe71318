#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/wine_start.h"

namespace corvane::testing {

// The one launcher of child programs: every test, helper fixture and
// campaign that starts a process does it through ChildProcess (RunChild,
// BackgroundProgram and RunningProgram are made of it, and the campaigns'
// children are). The -posix and -win32 sources are its two ports.

// Where a child's standard output or error goes.
enum class ChildOutput {
  kCaptured,    // a file, read back into `out` or `err`
  kFull,        // /dev/full, which refuses every write as a full disk (under
                // wine the same device through the Z: drive)
  kClosedPipe,  // a pipe whose reading end is closed before the child starts
  kClosed,      // no stream at all: the descriptor closed, or no handle
  kNull,        // the null device, which takes every write
  kPipe,        // a pipe the test reads with ReadLine (standard output only)
};

// What a child's three standard streams are, and whether it leads a
// process group of its own (POSIX: Kill then reaches what a wrapper such as
// wine or strace started; the Windows port has no groups).
struct ChildStreams {
  bool input_pipe = false;  // a pipe that CloseInput closes; else the null device
  ChildOutput out = ChildOutput::kCaptured;
  ChildOutput err = ChildOutput::kCaptured;
  bool own_group = false;
};

// How a child ended.
struct ChildResult {
  bool exited = false;     // it called exit: `status` holds its exit status
  int status = -1;         // exit status when `exited`
  int signal = 0;          // the signal that ended it otherwise
  bool timed_out = false;  // Finish killed it at the end of its time
  std::string out;         // its standard output, byte for byte, when captured
  std::string err;         // its standard error, when captured
};

// A short description such as "status 2", "killed by signal 9", "timed out".
std::string DescribeEnd(const ChildResult& result);

inline constexpr std::chrono::milliseconds kNoTimeLimit = std::chrono::milliseconds::max();

// One child process. argv[0] is the program's path (POSIX: or a name found on
// PATH). The destructor kills and reaps a child that Finish has not.
class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& argv, const ChildStreams& streams = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  std::uint32_t Id() const;

  // The input pipe: closing it ends a helper that waits for its end.
  void CloseInput();
  // The next line of the output pipe without its line end; blocks until the
  // line is complete. Empty at the end of the output.
  std::string ReadLine();

  // Whether it has ended, without waiting and without reaping it.
  bool HasEnded();

  // Ends it (POSIX: its whole group when it leads one) with SIGKILL, or
  // TerminateProcess.
  void Kill();

  // The processes of its group that are alive, each as its command name
  // ("wine64", "corvane.exe"), from /proc. Only the POSIX port has it (the
  // campaigns, its one user, are POSIX programs).
  std::vector<std::string> LivingGroupMembers() const;

  // Waits until it ends or `limit` has passed, kills what is left of it (a
  // wrapper's children too; after the limit the result says timed_out),
  // reaps it and returns how it ended. Later calls return the same result.
  ChildResult Finish(std::chrono::milliseconds limit = kNoTimeLimit);

  // After Finish: when this was the first start and it ended as wine's start
  // failure (see wine_start.h), says so on standard error, starts it once
  // more and returns true; otherwise returns false.
  bool RestartedAfterWineStartFailure();

 private:
  struct Process;
  void Start();
  // The port's parts of Finish: true when it ended before `limit`.
  bool WaitUntilEnded(std::chrono::milliseconds limit);
  void Reap(ChildResult& result);
  // What wine wrote for this child (see HostErrorMark).
  std::string WineLines() const;

  std::vector<std::string> argv_;
  ChildStreams streams_;
  TempDir capture_;  // its captured standard output and error
  HostErrorMark wine_mark_;
  // Shared so that its end is the port's, whose Process this file cannot see.
  std::shared_ptr<Process> process_;
  std::unique_ptr<ChildResult> result_;  // once Finish has reaped it
  bool restarted_ = false;
};

}  // namespace corvane::testing
