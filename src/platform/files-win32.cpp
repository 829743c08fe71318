#include <windows.h>

#include <optional>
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
std::optional<std::string> NameAmong(const std::string& path,
                                     const std::vector<std::string>& file_names) {
  const std::string name = FileNameOf(path);
  for (const std::string& candidate : file_names) {
    if (EqualsIgnoreAsciiCase(name, candidate)) return candidate;
  }
  return std::nullopt;
}

// Whether the file at `path` is the file `open` describes: the same volume
// and file index, asked of an open for no access, which reads none of it.
bool IsSameFile(const std::string& path, const BY_HANDLE_FILE_INFORMATION& open) {
  OwnedHandle object(OpenExistingObject(WideFromAnsi(path)));
  BY_HANDLE_FILE_INFORMATION other;
  return object.IsOpen() && GetFileInformationByHandle(object.Get(), &other) &&
         other.dwVolumeSerialNumber == open.dwVolumeSerialNumber &&
         other.nFileIndexHigh == open.nFileIndexHigh && other.nFileIndexLow == open.nFileIndexLow;
}

}  // namespace

InputFile::InputFile(const std::string& path, Sharing sharing)
    : handle_(0), served_(ServedFile(path)) {
  RequirePrintablePath(path);
  if (served_ != nullptr) return;
  // A DAT file's reader also lets the file be replaced while it reads (the
  // commit's ReplaceFileW deletes the old file): the handle keeps reading the
  // bytes it opened, and a writer never fails because someone reads.
  const DWORD share = sharing == Sharing::kReadersOnly
                          ? FILE_SHARE_READ
                          : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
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
  const std::optional<std::string> final_path = FinalPathOfHandle(Handle(handle_));
  if (!final_path) throw ToolError("Stream read error");
  if (auto named = NameAmong(*final_path, file_names)) return named;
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
