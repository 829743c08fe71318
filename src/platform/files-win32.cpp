/*
 * Implements the opening and reading of input files with Windows calls. The constructor throws
 * unless it gets a handle, so the other methods can rely on an open one. Reads go through the
 * handle's own file pointer, which each ReadFile advances, so successive calls continue where the
 * last one stopped.
 */
#include <windows.h>

#include "platform/files.h"
#include "platform/printable_path.h"
#include "platform/system_text.h"
#include "platform/tool_error.h"

namespace corvane::platform {
namespace {

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

InputFile::InputFile(const std::string& path, Sharing sharing) : handle_(0) {
  RequirePrintablePath(path);
  // Sharing works both ways: without FILE_SHARE_WRITE the open fails if a writer already has the
  // file, and later opens for writing fail while this handle lives.
  const DWORD share =
      sharing == Sharing::kReadersOnly ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    throw ToolError(OpenFailureMessage(path, SystemErrorText(GetLastError())));
  }
  handle_ = reinterpret_cast<std::intptr_t>(h);
}

InputFile::~InputFile() { CloseHandle(Handle(handle_)); }

std::uint64_t InputFile::Size() const {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(Handle(handle_), &size)) throw ToolError("Stream read error");
  return static_cast<std::uint64_t>(size.QuadPart);
}

void InputFile::ReadInto(std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    std::size_t left = size - done;
    // ReadFile takes a 32-bit count, so larger requests go in steps of 1 GiB. A plain cast would
    // turn 4 GiB into 0.
    DWORD chunk = static_cast<DWORD>(left > (1u << 30) ? (1u << 30) : left);
    DWORD got = 0;
    // At the end of the file ReadFile succeeds with got at 0; without that test the loop would
    // never end.
    if (!::ReadFile(Handle(handle_), data + done, chunk, &got, nullptr) || got == 0) {
      throw ToolError("Stream read error");
    }
    done += got;
  }
}

}  // namespace corvane::platform
