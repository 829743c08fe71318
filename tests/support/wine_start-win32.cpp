#include <windows.h>

#include "support/wine_start.h"

namespace corvane::testing {

namespace {

// The file this program's standard error is, or "" when it is none.
std::string StandardErrorFile() {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE || GetFileType(error) != FILE_TYPE_DISK) {
    return "";
  }
  char buffer[MAX_PATH * 4];
  const DWORD n = GetFinalPathNameByHandleA(error, buffer, sizeof buffer, FILE_NAME_NORMALIZED);
  if (n == 0 || n >= sizeof buffer) return "";
  return std::string(buffer, n);
}

// The file's size, or 0 when it cannot be read.
std::uint64_t SizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

// Inside wine there is no wine to start: the Windows build starts its
// programs itself.
std::string WineRunner() { return ""; }
std::string WindowsBuildProgram(const std::string& program) { return BuiltProgramPath(program); }
std::string WinePath(const std::string& path) { return path; }
std::string WindowsBuildUnavailable() { return "the Windows build runs its programs itself"; }

HostErrorMark::HostErrorMark() : path_(StandardErrorFile()) {
  if (!path_.empty()) size_ = SizeOf(path_);
}

std::string HostErrorMark::Since() const {
  if (path_.empty()) return "";
  HANDLE file = CreateFileA(path_.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "";
  std::string text;
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(size_);
  if (SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
      text.append(buffer, got);
  }
  CloseHandle(file);
  return text;
}

}  // namespace corvane::testing
