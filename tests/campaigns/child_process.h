#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace corvane::campaigns {

// How a child process ended.
struct ChildResult {
  bool exited = false;     // it called exit: `status` holds its exit status
  int status = -1;         // exit status when `exited`
  int signal = 0;          // the signal that ended it otherwise
  bool timed_out = false;  // the campaign killed it at the end of its time
  std::string out;         // its standard output, byte for byte
  std::string err;         // its standard error
};

// A short description such as "status 2", "killed by signal 9", "timed out".
std::string DescribeEnd(const ChildResult& result);

// A program started in a process group of its own, standard input from
// /dev/null, standard output and error captured in files. The destructor
// kills the group and reaps the process if the campaign has not.
class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& argv);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Sends SIGKILL to the whole process group (a wrapper and what it started).
  void Kill();

  // The processes of its group that are alive (not yet ended), each as its
  // command name ("wine64", "corvane.exe"), from /proc.
  std::vector<std::string> LivingGroupMembers() const;

  // Waits until the process ends or `limit` has passed; after the limit the
  // group is killed and the result says timed_out.
  ChildResult Finish(std::chrono::milliseconds limit);

 private:
  bool WaitUntil(std::chrono::steady_clock::time_point deadline);
  void Reap();

  testing::TempDir capture_;
  pid_t pid_ = -1;
  int pidfd_ = -1;
  int wait_status_ = 0;
  bool reaped_ = false;
};

// Starts `argv` and waits for it for at most `limit`.
ChildResult RunChildProcess(const std::vector<std::string>& argv,
                            std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace corvane::campaigns
