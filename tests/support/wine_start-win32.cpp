#include <windows.h>

#include <cstdlib>

#include "support/command.h"
#include "support/wine_start.h"

namespace corvane::testing {

namespace {

// The file this program's host standard error is, as scripts/wine-test-run
// names it, in the form wine opens (drive Z:); "" when it names none. Wine
// gives no path for the handle itself, and it opens files in its server,
// whose /proc/self is another process.
std::string StandardErrorFile() {
  const char* host = std::getenv("CORVANE_TEST_HOST_ERRORS");
  if (host == nullptr || host[0] != '/') return "";
  std::string path = std::string("Z:") + host;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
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
