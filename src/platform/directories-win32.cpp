/*
 * Answers questions about Windows paths through the wide-character system calls, while callers
 * pass in and get back 8-bit text. ExpandFullPath, FinalPathName and IsExistingDirectory first
 * convert the path with WideFromAnsi and give up before any path call when the result is empty.
 * The latter two then open the object and keep it in an OwnedHandle, which closes it on every
 * return. The drive root and delimiter tests look at the text alone.
 */
#include <windows.h>

#include <climits>
#include <vector>

#include "platform/directories-win32.h"
#include "platform/directories.h"
#include "platform/path_text.h"

namespace corvane::platform {
namespace {

// 0x8000 wide characters: the longest path the system can name.
constexpr DWORD kFinalPathCapacity = 32768;

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsDriveLetterRoot(const std::string& path) {
  // The delimiter is required: "C:\" passes, while "C:" has two characters and names the current
  // directory on that drive.
  return path.size() == 3 && IsAsciiLetter(path[0]) && path[1] == ':' && IsPathDelimiter(path[2]);
}

}  // namespace

HANDLE OpenExistingObject(const std::wstring& path) {
  // Backup semantics let a directory be opened.
  return CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::optional<std::string> FinalPathOfHandle(HANDLE handle) {
  std::vector<wchar_t> buffer(kFinalPathCapacity);
  // On success the length leaves out the terminating null, so it is exactly the count to convert.
  const DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(), kFinalPathCapacity,
                                                 FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  // A length of the capacity or more is the size the answer would need.
  if (length == 0 || length >= kFinalPathCapacity) return std::nullopt;
  std::string text = AnsiFromWide(buffer.data(), length);
  if (text.empty()) return std::nullopt;
  return text;
}

// An empty result means failure as well as empty input, so callers test for it. The first
// conversion call only measures; since the size is passed explicitly, no terminating null is
// counted or written.
std::wstring WideFromAnsi(const std::string& text) {
  if (text.empty() || text.size() > INT_MAX) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string AnsiFromWide(const wchar_t* text, std::size_t length) {
  // The conversion call takes its lengths as int, so a longer text is refused before the cast
  // could change its value.
  if (length == 0 || length > INT_MAX) return std::string();
  const int size = static_cast<int>(length);
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text, size, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string ansi(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, size, ansi.data(), bytes, nullptr, nullptr);
  return ansi;
}

std::optional<std::string> ExpandFullPath(const std::string& path) {
  const std::wstring wide = WideFromAnsi(path);
  if (wide.empty()) return std::nullopt;
  // This size includes the terminating null, while the second call's length does not: for "C:\a"
  // needed is 5 and length 4, so length < needed means it fitted.
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return std::nullopt;
  std::vector<wchar_t> buffer(needed);
  const DWORD length = GetFullPathNameW(wide.c_str(), needed, buffer.data(), nullptr);
  // A length that no longer fits means the current directory moved meanwhile.
  if (length == 0 || length >= needed) return std::nullopt;
  return AnsiFromWide(buffer.data(), length);
}

FinalPath FinalPathName(const std::string& path) {
  const std::wstring wide = WideFromAnsi(path);
  if (wide.empty()) return {FinalPathStatus::kCannotOpen, {}};
  OwnedHandle object(OpenExistingObject(wide));
  if (!object.IsOpen()) return {FinalPathStatus::kCannotOpen, {}};
  std::optional<std::string> text = FinalPathOfHandle(object.Get());
  if (!text) return {FinalPathStatus::kNoFinalPath, {}};
  return {FinalPathStatus::kResolved, *text};
}

bool IsExistingDirectory(const std::string& path) {
  const std::wstring wide = WideFromAnsi(path);
  if (wide.empty()) return false;
  // Opened rather than asked for attributes, so that a link counts as what
  // it points to.
  OwnedHandle object(OpenExistingObject(wide));
  BY_HANDLE_FILE_INFORMATION information;
  // The order matters: the attributes are read only after the query has filled the structure.
  return object.IsOpen() && GetFileInformationByHandle(object.Get(), &information) &&
         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsDriveRoot(const std::string& path) {
  if (IsDriveLetterRoot(path)) return true;
  // "\\?\C:\" has 7 characters, the 4 of the prefix and the 3 of the drive root.
  return path.size() == 7 && path.compare(0, 4, "\\\\?\\") == 0 &&
         IsDriveLetterRoot(path.substr(4));
}

// The last delimiter of any kind wins: "C:\a\b" gives 4, "C:b" gives 1.
std::size_t FindDirectoryPartEnd(const std::string& path) { return path.find_last_of("\\/:"); }

}  // namespace corvane::platform
