#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/disk.h"
#include "write/commit.h"

namespace corvane::testing {

// The operations of platform::Disk, to name one of them.
enum class DiskCall {
  kHasReparseAttribute,
  kOpenWriterLock,
  kOpenGuard,
  kQueryOpenFile,
  kWriteProtectedNewFile,
  kReadWholeFile,
  kIsExistingDirectory,
  kMakeDirectory,
  kReplaceTarget,
  kPathExists,
  kRemoveFile,
  kSyncDirectory,
  kPlaceAbsentTarget,
};

// The real disk with a wrapper in between: every call goes through to the
// system, except the one told to fail, and an action can run right before a
// chosen call (to change a file at that moment, as another program would).
// Calls are counted per operation from 1.
class FaultDisk : public platform::Disk {
 public:
  // The occurrence-th call of `call` fails the way the system's call fails:
  // a reparse query answers "reparse point" (a failed query does), a lock
  // open is refused after the lock file exists (as when another writer holds
  // it), other opens, queries, directory calls, the replacement and the
  // placement report failure without touching anything; a protected file is created and half
  // written, then "Protected file write failed." is raised; a read raises
  // "Stream read error".
  void Fail(DiskCall call, int occurrence);

  // Runs `action` right before the occurrence-th call of `call`.
  void Before(DiskCall call, int occurrence, std::function<void()> action);

  int Count(DiskCall call) const;

  bool HasReparseAttribute(const std::string& path) override;
  std::unique_ptr<platform::DiskHandle> OpenWriterLock(const std::string& path) override;
  std::unique_ptr<platform::DiskHandle> OpenGuard(const std::string& path) override;
  std::optional<platform::OpenFileFacts> QueryOpenFile(const platform::DiskHandle& handle) override;
  void WriteProtectedNewFile(const std::string& path, const Bytes& data) override;
  Bytes ReadWholeFile(const std::string& path, std::optional<platform::ReadLimit> limit) override;
  // Counted and failed as kReadWholeFile: the same reread, in pieces.
  void ReadWholeFileInPieces(const std::string& path, std::optional<platform::ReadLimit> limit,
                             const platform::PieceSink& take) override;
  bool IsExistingDirectory(const std::string& path) override;
  bool MakeDirectory(const std::string& path) override;
  platform::MoveOutcome ReplaceTarget(const std::string& replaced,
                                      const std::string& replacement) override;
  platform::MoveOutcome PlaceAbsentTarget(const std::string& target,
                                          const std::string& temporary) override;
  bool PathExists(const std::string& path) override;
  bool RemoveFile(const std::string& path) override;
  bool SyncDirectory(const std::string& path) override;

 private:
  // Counts the call, runs its action; true when this call is to fail.
  bool Enter(DiskCall call);

  platform::Disk& real_ = platform::SystemDisk();
  std::map<DiskCall, int> counts_;
  std::map<DiskCall, int> failures_;
  std::map<std::pair<DiskCall, int>, std::function<void()>> actions_;
};

// The system's commit environment with `disk` in place of the real disk.
CommitEnvironment EnvironmentWith(platform::Disk& disk);

// Whether another process is kept from opening a guarded DAT file for
// writing: true on Windows (the guard's share mode), false on POSIX, where
// locks are advisory and the commit's re-checks catch such a writer.
bool GuardShutsOutWriters();

// A record lock on the writer lock's range of the file at `path`, as wine
// takes it on the host for a Windows writer's LockFileEx: a write lock of
// this process (fcntl F_SETLK), held until the object goes. Taken() is false
// when another holder refuses it. Windows has no such host lock: Supported()
// is false there.
class HostRecordLock {
 public:
  explicit HostRecordLock(const std::string& path);
  ~HostRecordLock();
  HostRecordLock(const HostRecordLock&) = delete;
  HostRecordLock& operator=(const HostRecordLock&) = delete;

  static bool Supported();
  bool Taken() const { return taken_; }

 private:
  int fd_ = -1;
  bool taken_ = false;
};

// Opens an existing file for writing, as another program would, and
// overwrites it from its first byte with `bytes`, keeping the file (its
// identity) as it is. False when the open is refused.
bool OverwriteInPlace(const std::string& path, const Bytes& bytes);

// Protection of a created file as the system reports it. POSIX: the
// permission bits; nullopt on Windows.
std::optional<unsigned> PermissionBits(const std::string& path);

// Windows: the owner and the DACL in SDDL form ("O:...D:..."); nullopt on
// POSIX.
std::optional<std::string> ReportedSecurity(const std::string& path);

// Sets the process's file-creation mask and returns the previous one (POSIX;
// Windows has none and returns 0).
unsigned SetCreationMask(unsigned mask);

}  // namespace corvane::testing
