/*
 * Lists a directory with one FindFirstFileW search, turning each record into a portable
 * DirectoryEntry. Kind, size and time come from the record itself, so no entry is opened.
 * FindHandle ends the search on every return.
 */
#include <windows.h>

#include <cwchar>

#include "platform/directories-win32.h"
#include "platform/directory_listing.h"
#include "platform/path_text.h"

namespace corvane::platform {
namespace {

// FILETIME counts 100-nanosecond ticks from 1601-01-01; this many lie
// between then and 1970-01-01.
constexpr std::int64_t kTicksBefore1970 = 116444736000000000;

// Search handles need FindClose, not CloseHandle; copying is deleted so that no handle is closed
// twice.
class FindHandle {
 public:
  explicit FindHandle(HANDLE handle) : handle_(handle) {}
  ~FindHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) FindClose(handle_);
  }
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

EntryKind KindOf(DWORD attributes) {
  // Tested first, as a junction carries the directory bit too and would otherwise become kOther.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::kLink;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::kOther : EntryKind::kRegularFile;
}

std::int64_t NanosecondsSince1970(const FILETIME& time) {
  const std::int64_t ticks = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  // 116444736010000000 ticks leave 10000000, giving 1000000000 ns, one second; times before 1970
  // come out negative.
  return (ticks - kTicksBefore1970) * 100;
}

DirectoryEntry EntryOf(const WIN32_FIND_DATAW& found) {
  DirectoryEntry entry;
  entry.name = AnsiFromWide(found.cFileName, std::wcslen(found.cFileName));
  entry.kind = KindOf(found.dwFileAttributes);
  if (entry.kind == EntryKind::kRegularFile) {
    entry.bytes = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
  }
  entry.modified_ns = NanosecondsSince1970(found.ftLastWriteTime);
  return entry;
}

}  // namespace

std::optional<std::vector<DirectoryEntry>> ListDirectory(const std::string& path) {
  WIN32_FIND_DATAW found;
  FindHandle find(FindFirstFileW(WideFromAnsi(JoinPath(path, "*")).c_str(), &found));
  if (find.get() == INVALID_HANDLE_VALUE) return std::nullopt;
  std::vector<DirectoryEntry> entries;
  do {
    // In a do-while, continue still evaluates the condition, so the search advances.
    if (std::wcscmp(found.cFileName, L".") == 0 || std::wcscmp(found.cFileName, L"..") == 0) {
      continue;
    }
    entries.push_back(EntryOf(found));
  } while (FindNextFileW(find.get(), &found));
  // Read directly after the failed FindNextFileW, before another call can change it; any other
  // error discards the partial list.
  if (GetLastError() != ERROR_NO_MORE_FILES) return std::nullopt;
  return entries;
}

}  // namespace corvane::platform
