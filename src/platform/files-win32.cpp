#include <windows.h>

#include <vector>

#include "platform/ascii.h"
#include "platform/directories-win32.h"
#include "platform/file_view.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/printable_path.h"
#include "platform/system_text.h"
#include "platform/tool_error.h"

namespace corvane::platform {
namespace {

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// The first of `file_names` that the last name of `path` is, ASCII case ignored.
std::optional<std::string> NameAmong(const std::wstring& path,
                                     const std::vector<std::string>& file_names) {
  const std::string name = FileNameOf(AnsiFromWide(path.c_str(), path.size()));
  for (const std::string& candidate : file_names) {
    if (EqualsIgnoreAsciiCase(name, candidate)) return candidate;
  }
  return std::nullopt;
}

// The full path the system gives the open file, every link followed.
std::wstring FinalPathOf(HANDLE handle) {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    if (length == 0) throw ToolError("Stream read error");
    if (length < path.size()) return std::wstring(path.data(), length);
    path.resize(length + 1);
  }
}

// Whether the file at `path` is the file `open` describes: the same volume
// and file index. The file is opened for no access at all, which reads none
// of it (its attributes only).
bool IsSameFile(const std::string& path, const BY_HANDLE_FILE_INFORMATION& open) {
  HANDLE h = CreateFileW(WideFromAnsi(path).c_str(), 0,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION other;
  const bool known = GetFileInformationByHandle(h, &other) != 0;
  CloseHandle(h);
  return known && other.dwVolumeSerialNumber == open.dwVolumeSerialNumber &&
         other.nFileIndexHigh == open.nFileIndexHigh && other.nFileIndexLow == open.nFileIndexLow;
}

}  // namespace

InputFile::InputFile(const std::string& path, Sharing sharing)
    : handle_(0), served_(ServedFile(path)) {
  RequirePrintablePath(path);
  if (served_ != nullptr) return;
  const DWORD share =
      sharing == Sharing::kReadersOnly ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    throw ToolError(OpenFailureMessage(path, SystemErrorText(GetLastError())));
  }
  handle_ = reinterpret_cast<std::intptr_t>(h);
}

InputFile::~InputFile() {
  if (served_ == nullptr) CloseHandle(Handle(handle_));
}

std::uint64_t InputFile::Size() const {
  if (served_ != nullptr) return served_->size();
  LARGE_INTEGER size;
  if (!GetFileSizeEx(Handle(handle_), &size)) throw ToolError("Stream read error");
  return static_cast<std::uint64_t>(size.QuadPart);
}

void InputFile::ReadInto(std::uint8_t* data, std::size_t size) {
  if (ReadServed(data, size)) return;
  std::size_t done = 0;
  while (done < size) {
    std::size_t left = size - done;
    DWORD chunk = static_cast<DWORD>(left > (1u << 30) ? (1u << 30) : left);
    DWORD got = 0;
    if (!::ReadFile(Handle(handle_), data + done, chunk, &got, nullptr) || got == 0) {
      throw ToolError("Stream read error");
    }
    done += got;
  }
}

std::optional<std::string> InputFile::AlsoNamedAmong(
    const std::vector<std::string>& file_names, const std::vector<std::string>& directories) const {
  if (served_ != nullptr) return std::nullopt;
  if (auto named = NameAmong(FinalPathOf(Handle(handle_)), file_names)) return named;
  BY_HANDLE_FILE_INFORMATION open;
  if (!GetFileInformationByHandle(Handle(handle_), &open)) throw ToolError("Stream read error");
  if (open.nNumberOfLinks < 2) return std::nullopt;  // no other name at all
  for (const std::string& directory : directories) {
    for (const std::string& name : file_names) {
      if (IsSameFile(JoinPath(directory, name), open)) return name;
    }
  }
  return std::nullopt;
}

}  // namespace corvane::platform
