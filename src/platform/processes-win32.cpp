/*
 * Lists the system's processes through a Toolhelp snapshot and opens single ones to ask for their
 * image path. TakeProcessSnapshot hands out the snapshot object; the caller walks it with First
 * and then Next, and passes an entry to Open. Snapshot and process each own one handle and close
 * it when destroyed, so an opened process stays usable after its snapshot is gone.
 */
#include <windows.h>
// tlhelp32.h needs the definitions of windows.h first.
#include <tlhelp32.h>

#include <vector>

#include "platform/directories-win32.h"
#include "platform/processes.h"

namespace corvane::platform {
namespace {

// 0x8000 wide characters: the longest path the system can name.
constexpr DWORD kImagePathCapacity = 32768;

class Win32Process : public OpenedProcess {
 public:
  // Takes over the handle, which must be a valid one; copying is deleted because two owners would
  // close it twice.
  explicit Win32Process(HANDLE handle) : handle_(handle) {}
  ~Win32Process() override { CloseHandle(handle_); }
  Win32Process(const Win32Process&) = delete;
  Win32Process& operator=(const Win32Process&) = delete;

  std::optional<std::string> ImagePath() override {
    std::vector<wchar_t> buffer(kImagePathCapacity);
    // Goes in as the buffer's capacity in characters and comes back as the path's length without
    // the terminating null.
    DWORD length = kImagePathCapacity;
    // Flag 0 asks for the Win32 form with a drive letter, not the device form.
    if (!QueryFullProcessImageNameW(handle_, 0, buffer.data(), &length) || length == 0) {
      return std::nullopt;
    }
    std::string path = AnsiFromWide(buffer.data(), length);
    if (path.empty()) return std::nullopt;
    return path;
  }

  // The image path names the program itself: wine's processes, too, show
  // the Windows image they run.
  std::optional<std::vector<std::string>> MappedProgramPaths(
      const std::function<bool()>& /*matters*/) override {
    // An empty list says that there is nothing to add; nullopt would mean that the mappings could
    // not be read.
    return std::vector<std::string>();
  }

 private:
  HANDLE handle_;
};

class Win32Snapshot : public ProcessSnapshot {
 public:
  explicit Win32Snapshot(HANDLE handle) : handle_(handle) {}
  ~Win32Snapshot() override { CloseHandle(handle_); }
  Win32Snapshot(const Win32Snapshot&) = delete;
  Win32Snapshot& operator=(const Win32Snapshot&) = delete;

  bool First(ProcessEntry& entry) override {
    PROCESSENTRY32 native{};
    // Process32First fails unless the structure's size is filled in beforehand.
    native.dwSize = sizeof native;
    if (!Process32First(handle_, &native)) return false;
    Copy(native, entry);
    return true;
  }

  SnapshotStep Next(ProcessEntry& entry) override {
    PROCESSENTRY32 native{};
    native.dwSize = sizeof native;
    if (!Process32Next(handle_, &native)) {
      // Reaching the end is reported as an error code too, so the code alone tells a complete list
      // from one that broke off.
      return GetLastError() == ERROR_NO_MORE_FILES ? SnapshotStep::kEndOfList
                                                   : SnapshotStep::kFailed;
    }
    Copy(native, entry);
    return SnapshotStep::kEntry;
  }

  std::unique_ptr<OpenedProcess> Open(const ProcessEntry& entry) override {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.id);
    // OpenProcess reports failure with null, while the snapshot call below uses
    // INVALID_HANDLE_VALUE; the two checks are not interchangeable.
    if (process == nullptr) return nullptr;
    return std::make_unique<Win32Process>(process);
  }

 private:
  static void Copy(const PROCESSENTRY32& native, ProcessEntry& entry) {
    entry.id = native.th32ProcessID;
    // This needs a build without UNICODE, where PROCESSENTRY32 holds char text; the wide form
    // would not compile here.
    entry.name = native.szExeFile;
  }

  HANDLE handle_;
};

}  // namespace

std::unique_ptr<ProcessSnapshot> TakeProcessSnapshot() {
  // The 0 is a process id, which a snapshot of processes ignores.
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<Win32Snapshot>(snapshot);
}

std::uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

}  // namespace corvane::platform
