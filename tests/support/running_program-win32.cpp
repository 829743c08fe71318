#include <windows.h>

#include <stdexcept>

#include "support/command.h"
#include "support/running_program.h"

namespace corvane::testing {

namespace {

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Paths never hold a double quote on Windows and these never end with a
// backslash, so plain quotes give each one back unchanged.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

// This build starts Windows programs itself; under wine, their Windows image
// paths are what its process snapshot shows, as the other tests see.
std::string LaunchUnavailable(Launch launch) {
  if (launch == Launch::kDirect) return "";
  return "the Windows build runs its programs without a loader of its own";
}

std::string LoaderOf(Launch /*launch*/) { return ""; }

std::string IdleProgramSource(Launch /*launch*/) { return BuiltProgramPath("corvane_test_idle"); }

void RunningProgram::Start(const std::string& path, const std::string& /*loader*/) {
  std::string command_line =
      Quoted(path) + " " + Quoted(control_.File("ready")) + " " + Quoted(control_.File("stop"));
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  wine_mark_ = HostErrorMark();
  if (!CreateProcessA(path.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    throw std::runtime_error("cannot start " + path);
  }
  CloseHandle(process.hThread);
  handle_ = reinterpret_cast<std::intptr_t>(process.hProcess);
  id_ = process.dwProcessId;
}

bool RunningProgram::HasEnded() {
  if (WaitForSingleObject(Handle(handle_), 0) != WAIT_OBJECT_0) return false;
  DWORD exit_code = 0;
  GetExitCodeProcess(Handle(handle_), &exit_code);
  exit_status_ = static_cast<int>(exit_code);
  return true;
}

bool RunningProgram::EndedAtWineStart() const {
  return IsWineStartFailure(exit_status_, "", wine_mark_.Since());
}

void RunningProgram::Stop() {
  if (handle_ == 0) return;
  TerminateProcess(Handle(handle_), 1);
  WaitForSingleObject(Handle(handle_), INFINITE);
  CloseHandle(Handle(handle_));
  handle_ = 0;
}

}  // namespace corvane::testing
