/*
 * Starts a program as a child process with posix_spawn, waits for it to end and returns its exit
 * status with the text it wrote. RunChild settles the program's path and hands it to RunOnce,
 * which connects both output streams before the start. Captured output goes to files in a
 * temporary directory that are read only after the wait, so a child that writes much cannot block
 * on a full pipe. A run of the Wine runner goes through RetryWineStartFailure, which receives the
 * child's standard error.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <optional>
#include <stdexcept>

#include "support/command.h"
#include "support/temp_dir.h"
#include "support/wine_start.h"

extern char** environ;

namespace corvane::testing {

namespace {

std::string TestBinaryDirectory() {
  char buffer[PATH_MAX];
  // readlink writes no terminating zero, so the path is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) throw std::runtime_error("cannot find the test binary");
  std::string path(buffer, static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/'));
}

// A pipe whose reading end is already closed: every write to the other end
// fails with EPIPE (the child ignores SIGPIPE). Owns the writing end.
class ClosedPipe {
 public:
  ClosedPipe() {
    int ends[2];
    // Close-on-exec keeps the child from holding this descriptor under its own number; the copy
    // that dup2 makes on 1 or 2 does not carry the flag.
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
    close(ends[0]);
    write_end_ = ends[1];
  }
  ~ClosedPipe() { close(write_end_); }
  ClosedPipe(const ClosedPipe&) = delete;
  ClosedPipe& operator=(const ClosedPipe&) = delete;

  int WriteEnd() const { return write_end_; }

 private:
  int write_end_ = -1;
};

void Connect(posix_spawn_file_actions_t& actions, int fd, ChildOutput output,
             const std::string& path, const std::optional<ClosedPipe>& pipe) {
  switch (output) {
    case ChildOutput::kCaptured:
      posix_spawn_file_actions_addopen(&actions, fd, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0600);
      return;
    case ChildOutput::kFull:
      posix_spawn_file_actions_addopen(&actions, fd, "/dev/full", O_WRONLY, 0);
      return;
    case ChildOutput::kClosedPipe:
      posix_spawn_file_actions_adddup2(&actions, pipe->WriteEnd(), fd);
      return;
    case ChildOutput::kClosed:
      posix_spawn_file_actions_addclose(&actions, fd);
      return;
  }
}

}  // namespace

std::string BuiltProgramPath(const std::string& program) {
  return TestBinaryDirectory() + "/" + program;
}

namespace {

CommandResult RunOnce(const std::string& exe, const Arguments& args, ChildOutput out,
                      ChildOutput err) {
  TempDir capture;
  const std::string out_path = capture.File("out");
  const std::string err_path = capture.File("err");
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(exe.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  std::optional<ClosedPipe> pipe;
  // One pipe serves both streams when both ask for it. It must exist before Connect, which reads
  // its descriptor, and stays open here until the child has ended.
  if (out == ChildOutput::kClosedPipe || err == ChildOutput::kClosedPipe) pipe.emplace();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  Connect(actions, 1, out, out_path, pipe);
  Connect(actions, 2, err, err_path, pipe);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + exe);

  int wait_status = 0;
  // A signal can interrupt the wait and make it return -1, so it is repeated until the child is
  // reaped.
  while (waitpid(pid, &wait_status, 0) < 0) {
  }
  CommandResult result;
  // A child ended by a signal has no exit code and gives -1; one that exits with 3 gives 3.
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  if (out == ChildOutput::kCaptured) result.out = ReadFileTextForTest(out_path);
  if (err == ChildOutput::kCaptured) result.err = ReadFileTextForTest(err_path);
  return result;
}

}  // namespace

CommandResult RunChild(const std::string& program, const Arguments& args, ChildOutput out,
                       ChildOutput err) {
  // A bare name such as "corvane" is looked up beside the test binary; a name with a slash is used
  // as it stands.
  const std::string exe =
      program.find('/') == std::string::npos ? BuiltProgramPath(program) : program;
  if (exe != WineRunner()) return RunOnce(exe, args, out, err);
  // Wine is the child: its start failure shows on the child's standard error.
  return RetryWineStartFailure([&](std::string& wine_lines) {
    CommandResult result = RunOnce(exe, args, out, err);
    wine_lines = result.err;
    return result;
  });
}

}  // namespace corvane::testing
