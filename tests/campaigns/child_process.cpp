/*
 * Starts a program in its own process group and collects how it ended and what it printed. The
 * constructor spawns it with its output going to files. Finish waits without reaping, kills what
 * is left of the group, reaps, and only then reads the captured output. The flag reaped_ separates
 * the time when pid_ still names this process from the time when the system may hand the number to
 * another.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace corvane::campaigns {

std::string DescribeEnd(const ChildResult& result) {
  // Tested first because a run past its limit was ended by SIGKILL and would otherwise read as
  // "killed by signal 9".
  if (result.timed_out) return "timed out";
  if (result.exited) return "status " + std::to_string(result.status);
  return "killed by signal " + std::to_string(result.signal);
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
  if (argv.empty()) throw std::invalid_argument("no program to start");
  const std::string out_path = capture_.File("out");
  const std::string err_path = capture_.File("err");
  // The pointers borrow the strings of argv, which outlive the spawn; the closing null ends the
  // list.
  std::vector<char*> pointers;
  for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A group of its own, so that a kill reaches a wrapper's children too.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group numbered like the child's own pid, which is why Kill can address it
  // as -pid_.
  posix_spawnattr_setpgroup(&attributes, 0);
  const int rc = posix_spawnp(&pid_, pointers[0], &actions, &attributes, pointers.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns its error number instead of setting errno.
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
}

ChildProcess::~ChildProcess() {
  if (!reaped_) {
    Kill();
    Reap();
  }
  if (pidfd_ >= 0) ::close(pidfd_);
}

void ChildProcess::Kill() {
  // After the reap the pid may belong to a stranger, so nothing is sent any more.
  if (reaped_) return;
  ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
}

std::vector<std::string> ChildProcess::LivingGroupMembers() const {
  std::vector<std::string> members;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream file(entry.path() / "stat");
    std::string stat;
    if (!std::getline(file, stat)) continue;  // it ended meanwhile
    // "pid (comm) state ppid pgrp ...": the name may hold blanks and parentheses.
    const std::size_t open = stat.find('(');
    // The last parenthesis closes the name: "12 (a) b) S 1 12" gives the name "a) b", state S,
    // parent 1 and group 12.
    const std::size_t close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    long parent = 0;
    long group = 0;
    rest >> state >> parent >> group;
    if (group == pid_ && state != 'Z' && state != 'X') {
      members.push_back(stat.substr(open + 1, close - open - 1));
    }
  }
  return members;
}

// Waits for the end without reaping: while the process is a zombie its
// group id stays reserved, so the group can still be killed safely.
bool ChildProcess::WaitUntil(std::chrono::steady_clock::time_point deadline) {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  while (true) {
    // With WNOHANG waitid also returns 0 when nothing has ended yet; the zeroed si_pid then tells
    // that case apart.
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid_) {
      return true;
    }
    const auto left = duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    // Tested after the status, so a process that has already ended counts as ended even with no
    // time left.
    if (left.count() <= 0) return false;
    if (pidfd_ >= 0) {
      pollfd readable{pidfd_, POLLIN, 0};
      ::poll(&readable, 1, static_cast<int>(left.count()));
    } else {
      ::usleep(1000);  // no process descriptors on this kernel: poll the status
    }
  }
}

void ChildProcess::Reap() {
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  wait_status_ = status;
  reaped_ = true;
}

ChildResult ChildProcess::Finish(std::chrono::milliseconds limit) {
  ChildResult result;
  if (!reaped_) {
    result.timed_out = !WaitUntil(std::chrono::steady_clock::now() + limit);
    // Whatever a wrapper left running in the group goes too.
    Kill();
    // SIGKILL does not alter the status of a process that had already ended, so the status read
    // here is still its own.
    Reap();
  }
  result.exited = WIFEXITED(wait_status_);
  result.status = result.exited ? WEXITSTATUS(wait_status_) : -1;
  result.signal = WIFSIGNALED(wait_status_) ? WTERMSIG(wait_status_) : 0;
  result.out = testing::ReadFileTextForTest(capture_.File("out"));
  result.err = testing::ReadFileTextForTest(capture_.File("err"));
  return result;
}

ChildResult RunChildProcess(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
  ChildProcess child(argv);
  return child.Finish(limit);
}

}  // namespace corvane::campaigns
