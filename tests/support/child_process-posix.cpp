/*
 * Starts a child with posix_spawnp, its standard streams wired by file actions, and keeps its pid
 * and pipe ends in the Process that Start stores in process_. Ending and reaping are separate
 * steps: HasEnded and WaitUntilEnded only look at the status, Kill signals while the child or its
 * zombie still holds the pid, and Reap gives the pid up. The `reaped` flag then keeps the waits
 * and Kill off that pid. The other methods use process_ unchecked, so Start must have succeeded
 * first.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "support/child_process.h"
#include "support/command.h"

extern char** environ;

namespace corvane::testing {

namespace {

// Setting -1 makes a second call harmless: CloseInput, Reap and ~Process may all close the same
// field, and a stale number could by then belong to another file.
void CloseIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A pipe whose ends close with it unless taken.
struct Pipe {
  Pipe() {
    // O_CLOEXEC keeps the original ends out of the child, whose dup2 copy lacks the flag.
    // Otherwise the child would hold its own input's write end and never see that input end.
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
  }
  ~Pipe() {
    CloseIfOpen(ends[0]);
    CloseIfOpen(ends[1]);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int Take(int end) { return std::exchange(ends[end], -1); }

  int ends[2] = {-1, -1};
};

// The child's end of its standard stream `fd`, as `output` says. A closed
// pipe's reading end is closed before the child starts: every write to the
// other end fails with EPIPE (the programs ignore SIGPIPE).
void Connect(posix_spawn_file_actions_t& actions, int fd, ChildOutput output,
             const std::string& path, std::optional<Pipe>& pipe) {
  switch (output) {
    case ChildOutput::kCaptured:
      posix_spawn_file_actions_addopen(&actions, fd, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0600);
      return;
    case ChildOutput::kFull:
      posix_spawn_file_actions_addopen(&actions, fd, "/dev/full", O_WRONLY, 0);
      return;
    case ChildOutput::kClosedPipe:
    case ChildOutput::kPipe:
      // The action records only a descriptor number, so the pipe lives in the caller's optional
      // and stays open until the spawn has used it.
      if (!pipe) pipe.emplace();
      if (output == ChildOutput::kClosedPipe) CloseIfOpen(pipe->ends[0]);
      posix_spawn_file_actions_adddup2(&actions, pipe->ends[1], fd);
      return;
    case ChildOutput::kClosed:
      posix_spawn_file_actions_addclose(&actions, fd);
      return;
    case ChildOutput::kNull:
      posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_WRONLY, 0);
      return;
  }
}

std::string TestBinaryDirectory() {
  char buffer[PATH_MAX];
  // readlink adds no terminator, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) throw std::runtime_error("cannot find the test binary");
  std::string path(buffer, static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/'));
}

}  // namespace

std::string BuiltProgramPath(const std::string& program) {
  return TestBinaryDirectory() + "/" + program;
}

struct ChildProcess::Process {
  ~Process() {
    CloseIfOpen(input);
    CloseIfOpen(output);
    CloseIfOpen(pidfd);
  }
  pid_t pid = -1;
  int pidfd = -1;   // readable once it has ended; -1 on kernels without them
  int input = -1;   // the write end of its input pipe
  int output = -1;  // the read end of its output pipe
  bool reaped = false;
};

void ChildProcess::Start() {
  auto process = std::make_shared<Process>();
  std::vector<char*> pointers;
  for (const std::string& arg : argv_) pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);

  // Leaving Start, also by an exception, closes the ends not taken. The test's copy of the
  // output's write end must go, or ReadLine would never meet the end of the output.
  std::optional<Pipe> input;
  std::optional<Pipe> out_pipe;
  std::optional<Pipe> err_pipe;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (streams_.input_pipe) {
    input.emplace();
    posix_spawn_file_actions_adddup2(&actions, input->ends[0], 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  Connect(actions, 1, streams_.out, capture_.File("out"), out_pipe);
  Connect(actions, 2, streams_.err, capture_.File("err"), err_pipe);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (streams_.own_group) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child's pid its group id, which Kill and LivingGroupMembers rely on.
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  wine_mark_ = HostErrorMark();
  int rc = 0;
  // A program copied just now may still be busy for exec for a moment.
  for (int attempt = 0; attempt < 100; ++attempt) {
    rc = posix_spawnp(&process->pid, pointers[0], &actions, &attributes, pointers.data(), environ);
    // Only ETXTBSY is retried, for about a second in all; posix_spawnp returns its error instead
    // of setting errno, so the message below is made from rc.
    if (rc != ETXTBSY) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    throw std::runtime_error("cannot start " + argv_.front() + ": " + std::strerror(rc));
  }
  if (input) process->input = input->Take(1);
  if (out_pipe && streams_.out == ChildOutput::kPipe) process->output = out_pipe->Take(0);
  process->pidfd = static_cast<int>(::syscall(SYS_pidfd_open, process->pid, 0));
  // Stored last, so a failed start leaves process_ as it was.
  process_ = process;
}

std::uint32_t ChildProcess::Id() const { return static_cast<std::uint32_t>(process_->pid); }

void ChildProcess::CloseInput() { CloseIfOpen(process_->input); }

std::string ChildProcess::ReadLine() {
  std::string line;
  char c;
  for (;;) {
    // Reading single bytes leaves whatever follows the newline in the pipe for the next call:
    // "a\r\nb\n" gives "a", then "b".
    ssize_t n = ::read(process_->output, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    if (c != '\r') line.push_back(c);
  }
  return line;
}

// Looks at its end without reaping it: while it is a zombie its group id
// stays reserved, so the group can still be killed safely.
bool ChildProcess::HasEnded() {
  if (process_->reaped) return true;
  // With WNOHANG waitid also returns 0 while the child runs; the zeroed si_pid tells the two cases
  // apart.
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(process_->pid), &info, WEXITED | WNOHANG | WNOWAIT) ==
             0 &&
         info.si_pid == process_->pid;
}

bool ChildProcess::WaitUntilEnded(std::chrono::milliseconds limit) {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  // Handled apart because adding kNoTimeLimit to the clock's time would overflow.
  if (limit == kNoTimeLimit) {
    siginfo_t info{};
    while (!process_->reaped &&
           ::waitid(P_PID, static_cast<id_t>(process_->pid), &info, WEXITED | WNOWAIT) < 0 &&
           errno == EINTR) {
    }
    return true;
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!HasEnded()) {
    const auto left = duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    // The status is checked before the time, so a limit of 0 still reports a child that has
    // already ended.
    if (left.count() <= 0) return false;
    if (process_->pidfd >= 0) {
      pollfd readable{process_->pidfd, POLLIN, 0};
      ::poll(&readable, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
    } else {
      ::usleep(1000);  // no process descriptors on this kernel: poll the status
    }
  }
  return true;
}

void ChildProcess::Kill() {
  if (process_->reaped) return;
  // Done even when the leader has ended, since its group may live on; a zombie's exit status is
  // not changed by the signal.
  if (streams_.own_group) ::kill(-process_->pid, SIGKILL);
  ::kill(process_->pid, SIGKILL);
}

void ChildProcess::Reap(ChildResult& result) {
  int status = 0;
  // Blocks until the child ends, so Finish calls Kill first.
  while (::waitpid(process_->pid, &status, 0) < 0 && errno == EINTR) {
  }
  process_->reaped = true;
  CloseIfOpen(process_->input);
  CloseIfOpen(process_->output);
  result.exited = WIFEXITED(status);
  // A child ended by SIGKILL gives exited false, status -1 and signal 9.
  result.status = result.exited ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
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
    const std::size_t close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    // Starting after the last parenthesis, "42 (a) b) S 1 42" gives the name "a) b", state S,
    // parent 1 and group 42.
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    long parent = 0;
    long group = 0;
    rest >> state >> parent >> group;
    // Zombies are left out, so a leader that has ended but is not yet reaped does not count as
    // alive.
    if (group == process_->pid && state != 'Z' && state != 'X') {
      members.push_back(stat.substr(open + 1, close - open - 1));
    }
  }
  return members;
}

}  // namespace corvane::testing
