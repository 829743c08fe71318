#pragma once

#include <windows.h>

#include <optional>
#include <string>

// Paths are the program's 8-bit text in the system's ANSI code page; the
// Win32 calls that need wide characters get a converted copy, and their wide
// answers are converted back before use.
namespace corvane::platform {

std::wstring WideFromAnsi(const std::string& text);
std::string AnsiFromWide(const wchar_t* text, std::size_t length);

// A handle closed when the object goes away.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() {
    if (IsOpen()) CloseHandle(handle_);
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Opens a file or directory for no access rights at all, which reads
// nothing of it; everyone may go on reading, writing and deleting beside
// this open.
HANDLE OpenExistingObject(const std::wstring& path);

// The full path of the open `handle`, every link followed
// (GetFinalPathNameByHandleW); nullopt when the system gives none within
// 32,768 characters.
std::optional<std::string> FinalPathOfHandle(HANDLE handle);

}  // namespace corvane::platform
