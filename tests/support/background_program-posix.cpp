/*
 * Runs a helper as a child process through posix_spawn, with pipes for its input and output and a
 * temporary file for its errors. Start makes a new Process each time, so a second start shares
 * nothing with the first. Stop ends the child by closing its input, reaps it and keeps the status,
 * because a process can be waited for only once. EndedAtWineStart stops the child before it reads
 * the error file, so the text is complete.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <stdexcept>

#include "support/background_program.h"
#include "support/command.h"
#include "support/temp_dir.h"
#include "support/wine_start.h"

// POSIX leaves this declaration to the program; the child is given the test's own environment.
extern char** environ;

namespace corvane::testing {

struct BackgroundProgram::Process {
  pid_t pid = -1;
  int input = -1;   // the write end of the program's standard input
  int output = -1;  // the read end of its standard output
  TempDir errors;   // its standard error, where wine says why it did not start
  std::optional<int> status;
};

namespace {

void Pipe(int ends[2]) {
  // Without O_CLOEXEC the child would inherit the write end of its own input and never see the end
  // of it. The copies dup2 makes on 0 and 1 do not carry the flag.
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("cannot create a pipe");
}

void CloseIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

void BackgroundProgram::Start() {
  process_ = std::make_shared<Process>();
  const std::string& exe = exe_;
  const Arguments& args = args_;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(exe.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  int input[2];
  int output[2];
  Pipe(input);
  Pipe(output);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  const std::string errors = process_->errors.File("errors");
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // posix_spawn returns the error number itself, so errno is not consulted.
  int rc = posix_spawn(&process_->pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  ::close(output[1]);
  process_->input = input[1];
  process_->output = output[0];
  if (rc != 0) {
    CloseIfOpen(process_->input);
    CloseIfOpen(process_->output);
    throw std::runtime_error("cannot start " + exe);
  }
}

std::string BackgroundProgram::ReadOneLine() {
  std::string line;
  char c;
  for (;;) {
    // One byte at a time, so nothing after the line end is taken from the next call.
    ssize_t n = ::read(process_->output, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    if (c != '\r') line.push_back(c);
  }
  return line;
}

int BackgroundProgram::Stop() {
  if (process_->status) return *process_->status;
  if (process_->pid < 0) return *(process_->status = -1);  // never started
  // Must come before the wait: a helper reading to the end of its input would otherwise never
  // exit.
  CloseIfOpen(process_->input);
  int wait_status = 0;
  while (::waitpid(process_->pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  CloseIfOpen(process_->output);
  // A child ended by a signal has no exit status and gives -1.
  process_->status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return *process_->status;
}

bool BackgroundProgram::EndedAtWineStart() {
  const int status = Stop();
  return IsWineStartFailure(status, "", ReadFileTextForTest(process_->errors.File("errors")));
}

}  // namespace corvane::testing
