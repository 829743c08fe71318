#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/running_program.h"

extern char** environ;

namespace corvane::testing {

void RunningProgram::Start(const std::string& path) {
  const std::string ready = control_.File("ready");
  const std::string stop = control_.File("stop");
  std::vector<char*> argv = {const_cast<char*>(path.c_str()), const_cast<char*>(ready.c_str()),
                             const_cast<char*>(stop.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = 0;
  // A copy just written may still be busy for exec for a moment.
  for (int attempt = 0; attempt < 100; ++attempt) {
    rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    if (rc != ETXTBSY) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + path);
  handle_ = pid;
  id_ = static_cast<std::uint32_t>(pid);
}

bool RunningProgram::HasEnded() {
  int status = 0;
  if (waitpid(static_cast<pid_t>(handle_), &status, WNOHANG) == 0) return false;
  handle_ = 0;  // reaped (or not ours): nothing left to stop
  return true;
}

void RunningProgram::Stop() {
  if (handle_ <= 0) return;
  const auto pid = static_cast<pid_t>(handle_);
  kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  handle_ = 0;
}

}  // namespace corvane::testing
