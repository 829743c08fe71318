#include <windows.h>

#include <stdexcept>

#include "support/command.h"
#include "support/command_line.h"
#include "support/temp_dir.h"
#include "support/wine_start.h"

namespace corvane::testing {

namespace {

std::string TestBinaryDirectory() {
  char buffer[MAX_PATH * 4];
  DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  if (n == 0 || n >= sizeof buffer) throw std::runtime_error("cannot find the test binary");
  std::string path(buffer, n);
  return path.substr(0, path.find_last_of("\\/"));
}

HANDLE InheritableFile(const std::string& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE h = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  return h;
}

// The child's standard output or error handle as `output` says; the caller
// closes it once the child has its own copy.
HANDLE StreamFor(ChildOutput output, const std::string& path) {
  switch (output) {
    case ChildOutput::kCaptured:
      return InheritableFile(path, GENERIC_WRITE, CREATE_ALWAYS);
    case ChildOutput::kFull:
      // wine reaches the host's device through its Z: drive; every write
      // fails with ERROR_DISK_FULL.
      return InheritableFile("Z:\\dev\\full", GENERIC_WRITE, OPEN_EXISTING);
    case ChildOutput::kClosedPipe: {
      // Every write to a pipe whose reading end is closed fails with ERROR_NO_DATA.
      SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
      HANDLE read_end = nullptr;
      HANDLE write_end = nullptr;
      if (!CreatePipe(&read_end, &write_end, &inherit, 0)) {
        throw std::runtime_error("cannot make a pipe");
      }
      CloseHandle(read_end);
      return write_end;
    }
    case ChildOutput::kClosed:
      return nullptr;
  }
  throw std::runtime_error("unknown child output");
}

}  // namespace

std::string BuiltProgramPath(const std::string& program) {
  return TestBinaryDirectory() + "\\" + program + ".exe";
}

namespace {

CommandResult RunOnce(const std::string& exe, const Arguments& args, ChildOutput out_to,
                      ChildOutput err_to) {
  TempDir capture;
  const std::string out_path = capture.File("out");
  const std::string err_path = capture.File("err");
  std::string command_line = WindowsCommandLine(exe, args);

  HANDLE in = InheritableFile("NUL", GENERIC_READ, OPEN_EXISTING);
  HANDLE out = StreamFor(out_to, out_path);
  HANDLE err = StreamFor(err_to, err_path);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  BOOL started = CreateProcessA(exe.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0,
                                nullptr, nullptr, &startup, &process);
  CloseHandle(in);
  CloseHandle(out);
  CloseHandle(err);
  if (!started) throw std::runtime_error("cannot start " + exe);

  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exit_code = 0;
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  CommandResult result;
  result.status = static_cast<int>(exit_code);
  if (out_to == ChildOutput::kCaptured) result.out = ReadFileTextForTest(out_path);
  if (err_to == ChildOutput::kCaptured) result.err = ReadFileTextForTest(err_path);
  return result;
}

}  // namespace

CommandResult RunChild(const std::string& program, const Arguments& args, ChildOutput out_to,
                       ChildOutput err_to) {
  const std::string exe =
      program.find_first_of("\\/") == std::string::npos ? BuiltProgramPath(program) : program;
  // Under wine every child is started inside it; wine's lines for the child
  // go to the host standard error it shares with this program.
  return RetryWineStartFailure([&](std::string& wine_lines) {
    const HostErrorMark mark;
    try {
      CommandResult result = RunOnce(exe, args, out_to, err_to);
      wine_lines = mark.Since() + result.err;
      return result;
    } catch (const std::runtime_error&) {
      // A process that dies before wine has set it up may fail its start.
      wine_lines = mark.Since();
      if (!IsWineStartReport(wine_lines)) throw;
      return CommandResult{1, "", ""};
    }
  });
}

}  // namespace corvane::testing
