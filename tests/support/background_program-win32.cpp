/*
 * Runs a helper through CreateProcessA, with anonymous pipes for its input and output and the NUL
 * device for its errors. Start puts everything about one run into a new Process, including a mark
 * against which wine's messages are later read. ReadOneLine takes from the output pipe, and Stop
 * closes the input pipe, waits without a limit and releases the handles. The stored status guards
 * those handles, which must not be used again after Stop.
 */
#include <windows.h>

#include <optional>
#include <stdexcept>

#include "support/background_program.h"
#include "support/command.h"
#include "support/command_line.h"
#include "support/wine_start.h"

namespace corvane::testing {

struct BackgroundProgram::Process {
  PROCESS_INFORMATION info{};
  HANDLE input = nullptr;   // the write end of the program's standard input
  HANDLE output = nullptr;  // the read end of its standard output
  HostErrorMark wine_mark;  // taken at its start
  std::optional<int> status;
};

namespace {

// A pipe whose `child_end` (0 read, 1 write) is inherited and whose other
// end stays with the test.
void Pipe(HANDLE ends[2], int child_end) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!CreatePipe(&ends[0], &ends[1], &inherit, 0))
    throw std::runtime_error("cannot create a pipe");
  // CreatePipe made both ends inheritable. For child_end 0 this clears the flag on ends[1], the
  // write end; if the child inherited that, its input would never end.
  SetHandleInformation(ends[1 - child_end], HANDLE_FLAG_INHERIT, 0);
}

void CloseIfOpen(HANDLE& handle) {
  if (handle) CloseHandle(handle);
  handle = nullptr;
}

}  // namespace

void BackgroundProgram::Start() {
  process_ = std::make_shared<Process>();
  const std::string& exe = exe_;
  // Not const, because CreateProcessA is given a writable buffer for the command line.
  std::string command_line = WindowsCommandLine(exe, args_);

  HANDLE input[2];
  HANDLE output[2];
  Pipe(input, 0);
  Pipe(output, 1);
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE error = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  // With this flag the child takes the three handles below, which works only if they are
  // inheritable and CreateProcessA is told to inherit, hence its TRUE.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input[0];
  startup.hStdOutput = output[1];
  startup.hStdError = error;
  BOOL started = CreateProcessA(exe.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0,
                                nullptr, nullptr, &startup, &process_->info);
  CloseHandle(input[0]);
  // While the test held this write end, ReadFile would wait forever instead of reporting the end
  // of the output.
  CloseHandle(output[1]);
  if (error != INVALID_HANDLE_VALUE) CloseHandle(error);
  process_->input = input[1];
  process_->output = output[0];
  if (!started) {
    CloseIfOpen(process_->input);
    CloseIfOpen(process_->output);
    throw std::runtime_error("cannot start " + exe);
  }
}

std::string BackgroundProgram::ReadOneLine() {
  std::string line;
  char c;
  DWORD got = 0;
  // ReadFile fails once the child has gone and the pipe is empty, which ends the loop. A last line
  // without a line end is still returned.
  while (ReadFile(process_->output, &c, 1, &got, nullptr) && got == 1 && c != '\n') {
    if (c != '\r') line.push_back(c);
  }
  return line;
}

int BackgroundProgram::Stop() {
  if (process_->status) return *process_->status;
  // Closed before the wait, since the end of its input is what tells a helper to exit.
  CloseIfOpen(process_->input);
  WaitForSingleObject(process_->info.hProcess, INFINITE);
  DWORD exit_code = 0;
  GetExitCodeProcess(process_->info.hProcess, &exit_code);
  CloseHandle(process_->info.hThread);
  CloseHandle(process_->info.hProcess);
  CloseIfOpen(process_->output);
  process_->status = static_cast<int>(exit_code);
  return *process_->status;
}

bool BackgroundProgram::EndedAtWineStart() {
  const int status = Stop();
  // The child's own errors went to NUL, so the evidence is what wine_mark finds was added since
  // the start.
  return IsWineStartFailure(status, "", process_->wine_mark.Since());
}

}  // namespace corvane::testing
