#include <windows.h>

#include <stdexcept>

#include "support/child_process.h"
#include "support/command.h"
#include "support/command_line.h"

namespace corvane::testing {

namespace {

std::string TestBinaryDirectory() {
  char buffer[MAX_PATH * 4];
  DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  if (n == 0 || n >= sizeof buffer) throw std::runtime_error("cannot find the test binary");
  std::string path(buffer, n);
  return path.substr(0, path.find_last_of("\\/"));
}

void CloseIfOpen(HANDLE& handle) {
  if (handle) CloseHandle(handle);
  handle = nullptr;
}

HANDLE InheritableFile(const std::string& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE h = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  return h;
}

// A pipe whose `child_end` (0 read, 1 write) is inherited and whose other
// end stays with the test.
void Pipe(HANDLE ends[2], int child_end) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!CreatePipe(&ends[0], &ends[1], &inherit, 0)) throw std::runtime_error("cannot make a pipe");
  SetHandleInformation(ends[1 - child_end], HANDLE_FLAG_INHERIT, 0);
}

// The child's standard output or error handle as `output` says; the caller
// closes it once the child has its own copy. A pipe's reading end goes to
// `read_end`.
HANDLE StreamFor(ChildOutput output, const std::string& path, HANDLE& read_end) {
  switch (output) {
    case ChildOutput::kCaptured:
      return InheritableFile(path, GENERIC_WRITE, CREATE_ALWAYS);
    case ChildOutput::kFull:
      // wine reaches the host's device through its Z: drive; every write
      // fails with ERROR_DISK_FULL.
      return InheritableFile("Z:\\dev\\full", GENERIC_WRITE, OPEN_EXISTING);
    case ChildOutput::kClosedPipe:
    case ChildOutput::kPipe: {
      HANDLE ends[2];
      Pipe(ends, 1);
      // Every write to a pipe whose reading end is closed fails with ERROR_NO_DATA.
      if (output == ChildOutput::kClosedPipe) {
        CloseHandle(ends[0]);
      } else {
        read_end = ends[0];
      }
      return ends[1];
    }
    case ChildOutput::kClosed:
      return nullptr;
    case ChildOutput::kNull:
      return InheritableFile("NUL", GENERIC_WRITE, OPEN_EXISTING);
  }
  throw std::runtime_error("unknown child output");
}

}  // namespace

std::string BuiltProgramPath(const std::string& program) {
  return TestBinaryDirectory() + "\\" + program + ".exe";
}

struct ChildProcess::Process {
  ~Process() {
    CloseIfOpen(input);
    CloseIfOpen(output);
    CloseIfOpen(info.hThread);
    CloseIfOpen(info.hProcess);
  }
  PROCESS_INFORMATION info{};  // no process when wine did not start it
  HANDLE input = nullptr;      // the write end of its input pipe
  HANDLE output = nullptr;     // the read end of its output pipe
  bool reaped = false;
};

void ChildProcess::Start() {
  auto process = std::make_shared<Process>();
  std::string command_line =
      WindowsCommandLine(argv_.front(), Arguments(argv_.begin() + 1, argv_.end()));
  HANDLE input[2] = {nullptr, nullptr};
  if (streams_.input_pipe) {
    Pipe(input, 0);
  } else {
    input[0] = InheritableFile("NUL", GENERIC_READ, OPEN_EXISTING);
  }
  HANDLE out = StreamFor(streams_.out, capture_.File("out"), process->output);
  HANDLE unused = nullptr;
  HANDLE err = StreamFor(streams_.err, capture_.File("err"), unused);
  CloseIfOpen(unused);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input[0];
  startup.hStdOutput = out;
  startup.hStdError = err;
  wine_mark_ = HostErrorMark();
  BOOL started = CreateProcessA(argv_.front().c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                0, nullptr, nullptr, &startup, &process->info);
  CloseIfOpen(input[0]);
  CloseIfOpen(out);
  CloseIfOpen(err);
  process->input = input[1];
  process_ = process;
  // Under wine a process that dies before wine has set it up may fail its
  // start: that is wine's start failure, a child that ended with status 1.
  if (!started && !IsWineStartReport(wine_mark_.Since())) {
    throw std::runtime_error("cannot start " + argv_.front());
  }
}

std::uint32_t ChildProcess::Id() const { return process_->info.dwProcessId; }

void ChildProcess::CloseInput() { CloseIfOpen(process_->input); }

std::string ChildProcess::ReadLine() {
  std::string line;
  char c;
  DWORD got = 0;
  while (process_->output && ReadFile(process_->output, &c, 1, &got, nullptr) && got == 1 &&
         c != '\n') {
    if (c != '\r') line.push_back(c);
  }
  return line;
}

bool ChildProcess::HasEnded() {
  return process_->reaped || !process_->info.hProcess ||
         WaitForSingleObject(process_->info.hProcess, 0) == WAIT_OBJECT_0;
}

bool ChildProcess::WaitUntilEnded(std::chrono::milliseconds limit) {
  if (!process_->info.hProcess) return true;
  const DWORD wait = limit == kNoTimeLimit ? INFINITE : static_cast<DWORD>(limit.count());
  return WaitForSingleObject(process_->info.hProcess, wait) == WAIT_OBJECT_0;
}

void ChildProcess::Kill() {
  if (process_->reaped || !process_->info.hProcess) return;
  if (WaitForSingleObject(process_->info.hProcess, 0) != WAIT_OBJECT_0) {
    TerminateProcess(process_->info.hProcess, 1);
  }
}

void ChildProcess::Reap(ChildResult& result) {
  DWORD exit_code = 1;  // wine's start failure
  if (process_->info.hProcess) {
    WaitForSingleObject(process_->info.hProcess, INFINITE);
    GetExitCodeProcess(process_->info.hProcess, &exit_code);
  }
  process_->reaped = true;
  CloseIfOpen(process_->input);
  CloseIfOpen(process_->output);
  result.exited = true;
  result.status = static_cast<int>(exit_code);
}

}  // namespace corvane::testing
