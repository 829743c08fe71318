#include <windows.h>
// windows.h first: sddl.h needs its types.
#include <sddl.h>

#include "platform/ascii.h"
#include "platform/disk.h"
#include "platform/files.h"
#include "platform/tool_error.h"

namespace corvane::platform {
namespace {

// Owner rights, Local System and the Administrators get full access; the P
// flag keeps the directory's inheritable entries out.
constexpr wchar_t kProtectedSddl[] = L"D:P(A;;FA;;;OW)(A;;FA;;;SY)(A;;FA;;;BA)";

// Paths are 8-bit text in the ANSI code page; the wide calls get a copy.
std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  int length =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

class Win32Handle : public DiskHandle {
 public:
  explicit Win32Handle(HANDLE handle) : handle_(handle) {}
  ~Win32Handle() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  Win32Handle(const Win32Handle&) = delete;
  Win32Handle& operator=(const Win32Handle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// The writer lock: the handle and its range lock. The range is unlocked
// before the handle closes, as the system releases the locks of a closed
// handle only at some later time, which a following writer could still meet.
class WriterLockHandle : public Win32Handle {
 public:
  using Win32Handle::Win32Handle;
  ~WriterLockHandle() override {
    if (!locked_) return;
    OVERLAPPED at = RangeStart();
    UnlockFileEx(get(), 0, RangeLow(), RangeHigh(), &at);
  }

  // LockFileEx on kWriterLockRange, exclusive and never waiting.
  bool Lock() {
    OVERLAPPED at = RangeStart();
    locked_ = LockFileEx(get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, RangeLow(),
                         RangeHigh(), &at) != 0;
    return locked_;
  }

 private:
  static OVERLAPPED RangeStart() {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(kWriterLockRange.offset);
    at.OffsetHigh = static_cast<DWORD>(kWriterLockRange.offset >> 32);
    return at;
  }
  static DWORD RangeLow() { return static_cast<DWORD>(kWriterLockRange.length); }
  static DWORD RangeHigh() { return static_cast<DWORD>(kWriterLockRange.length >> 32); }

  bool locked_ = false;
};

std::unique_ptr<DiskHandle> Owned(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<Win32Handle>(handle);
}

// The descriptor that ConvertStringSecurityDescriptorToSecurityDescriptorW
// allocates, released with LocalFree on every path out.
class SecurityDescriptor {
 public:
  SecurityDescriptor() {
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kProtectedSddl, SDDL_REVISION_1,
                                                              &descriptor_, nullptr)) {
      throw ToolError("Cannot create a private security descriptor.");
    }
  }
  ~SecurityDescriptor() { LocalFree(descriptor_); }
  SecurityDescriptor(const SecurityDescriptor&) = delete;
  SecurityDescriptor& operator=(const SecurityDescriptor&) = delete;
  PSECURITY_DESCRIPTOR get() const { return descriptor_; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

// The size of the open file, refused with the limit's message above it.
std::uint64_t BoundedSize(const InputFile& file, std::optional<ReadLimit> limit) {
  const std::uint64_t size = file.Size();
  if (limit && size > limit->bytes) throw ToolError(limit->message);
  return size;
}

class Win32Disk : public Disk {
 public:
  bool HasReparseAttribute(const std::string& path) override {
    // A failed query answers INVALID_FILE_ATTRIBUTES, all bits set, and so
    // counts as a reparse point.
    return (GetFileAttributesW(Wide(path).c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  }

  std::unique_ptr<DiskHandle> OpenWriterLock(const std::string& path) override {
    HANDLE handle =
        CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    // Under wine the share mode is known to wine's server only; the range
    // lock also reaches the host, where a POSIX writer's record lock meets it.
    auto lock = std::make_unique<WriterLockHandle>(handle);
    if (!lock->Lock()) return nullptr;
    return lock;
  }

  std::unique_ptr<DiskHandle> OpenGuard(const std::string& path) override {
    return Owned(CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT | FILE_ATTRIBUTE_NORMAL, nullptr));
  }

  std::optional<OpenFileFacts> QueryOpenFile(const DiskHandle& handle) override {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(static_cast<const Win32Handle&>(handle).get(), &info)) {
      return std::nullopt;
    }
    OpenFileFacts facts;
    facts.identity.high = info.nFileIndexHigh;
    facts.identity.low = info.nFileIndexLow;
    facts.reparse_point = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    return facts;
  }

  void WriteProtectedNewFile(const std::string& path, const Bytes& data) override {
    SecurityDescriptor descriptor;
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), descriptor.get(), FALSE};
    // CREATE_NEW never opens an existing file; share mode 0 keeps every other
    // process out until the file is written, flushed and closed.
    Win32Handle file(CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) throw ToolError("Cannot create a protected new file.");
    if (!data.empty()) {
      DWORD written = 0;
      if (data.size() > MAXDWORD ||
          !WriteFile(file.get(), data.data(), static_cast<DWORD>(data.size()), &written, nullptr) ||
          written != data.size()) {
        throw ToolError("Protected file write failed.");
      }
    }
    if (!FlushFileBuffers(file.get())) throw ToolError("Protected file synchronization failed.");
  }

  Bytes ReadWholeFile(const std::string& path, std::optional<ReadLimit> limit) override {
    InputFile file(path, Sharing::kReadersAndWriters);
    return file.ReadAll(BoundedSize(file, limit));
  }

  void ReadWholeFileInPieces(const std::string& path, std::optional<ReadLimit> limit,
                             const PieceSink& take) override {
    InputFile file(path, Sharing::kReadersAndWriters);
    file.ReadPieces(BoundedSize(file, limit), take);
  }

  bool IsExistingDirectory(const std::string& path) override {
    DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  }

  bool MakeDirectory(const std::string& path) override {
    return CreateDirectoryW(Wide(path).c_str(), nullptr) != 0;
  }

  MoveOutcome ReplaceTarget(const std::string& replaced, const std::string& replacement) override {
    // Both paths are full paths: ReplaceFileW fails on relative ones under wine.
    return ReplaceFileW(Wide(replaced).c_str(), Wide(replacement).c_str(), nullptr, 0, nullptr,
                        nullptr) != 0
               ? MoveOutcome::kMovedDurable
               : MoveOutcome::kNothingMoved;
  }

  MoveOutcome PlaceAbsentTarget(const std::string& target, const std::string& temporary) override {
    // Without MOVEFILE_REPLACE_EXISTING the move fails when `target` exists.
    return MoveFileExW(Wide(temporary).c_str(), Wide(target).c_str(), MOVEFILE_WRITE_THROUGH) != 0
               ? MoveOutcome::kMovedDurable
               : MoveOutcome::kNothingMoved;
  }

  bool PathExists(const std::string& path) override {
    return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  bool RemoveFile(const std::string& path) override { return DeleteFileW(Wide(path).c_str()) != 0; }

  bool SyncDirectory(const std::string&) override { return true; }
};

}  // namespace

Disk& SystemDisk() {
  static Win32Disk disk;
  return disk;
}

bool PathHasDirectoryPrefix(const std::string& path, const std::string& prefix) {
  return path.size() >= prefix.size() &&
         EqualsIgnoreAsciiCase(std::string_view(path).substr(0, prefix.size()), prefix);
}

}  // namespace corvane::platform
