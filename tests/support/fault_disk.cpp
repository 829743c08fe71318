/*
 * Puts scripted failures and actions between a test and the real disk. Each override first passes
 * through Enter, which counts the call, runs an action set for that occurrence and says whether
 * the call is to fail; the override then fails or forwards to the real disk. Counts run from the
 * object's construction, so a fault or action has to be set before the call it aims at.
 */
#include "support/fault_disk.h"

#include "platform/tool_error.h"

namespace corvane::testing {

// One failure is kept per operation: Fail(call, 2) after Fail(call, 1) replaces it. An occurrence
// already passed no longer fails.
void FaultDisk::Fail(DiskCall call, int occurrence) { failures_[call] = occurrence; }

void FaultDisk::Before(DiskCall call, int occurrence, std::function<void()> action) {
  actions_[{call, occurrence}] = std::move(action);
}

int FaultDisk::Count(DiskCall call) const {
  auto it = counts_.find(call);
  return it == counts_.end() ? 0 : it->second;
}

bool FaultDisk::Enter(DiskCall call) {
  // The number is kept in a local, so calls the action itself makes on this disk raise the count
  // without shifting this one. The failure is looked up after the action, so an action can still
  // arrange for this very call to fail.
  const int occurrence = ++counts_[call];
  auto action = actions_.find({call, occurrence});
  if (action != actions_.end()) action->second();
  auto failure = failures_.find(call);
  return failure != failures_.end() && failure->second == occurrence;
}

bool FaultDisk::HasReparseAttribute(const std::string& path) {
  if (Enter(DiskCall::kHasReparseAttribute)) return true;
  return real_.HasReparseAttribute(path);
}

std::unique_ptr<platform::DiskHandle> FaultDisk::OpenWriterLock(const std::string& path) {
  if (Enter(DiskCall::kOpenWriterLock)) {
    // The returned handle is a discarded temporary, destroyed at the end of this statement, so the
    // caller gets no lock.
    real_.OpenWriterLock(path);  // the file exists afterwards, as it would
    return nullptr;
  }
  return real_.OpenWriterLock(path);
}

std::unique_ptr<platform::DiskHandle> FaultDisk::OpenGuard(const std::string& path) {
  if (Enter(DiskCall::kOpenGuard)) return nullptr;
  return real_.OpenGuard(path);
}

std::optional<platform::OpenFileFacts> FaultDisk::QueryOpenFile(
    const platform::DiskHandle& handle) {
  if (Enter(DiskCall::kQueryOpenFile)) return std::nullopt;
  return real_.QueryOpenFile(handle);
}

void FaultDisk::WriteProtectedNewFile(const std::string& path, const Bytes& data) {
  if (Enter(DiskCall::kWriteProtectedNewFile)) {
    // Integer division rounds down: 5 bytes leave a file of 2, and 0 or 1 byte an empty one.
    real_.WriteProtectedNewFile(path, Bytes(data.begin(), data.begin() + data.size() / 2));
    throw ToolError("Protected file write failed.");
  }
  real_.WriteProtectedNewFile(path, data);
}

Bytes FaultDisk::ReadWholeFile(const std::string& path, std::optional<platform::ReadLimit> limit) {
  if (Enter(DiskCall::kReadWholeFile)) throw ToolError("Stream read error");
  return real_.ReadWholeFile(path, limit);
}

void FaultDisk::ReadWholeFileInPieces(const std::string& path,
                                      std::optional<platform::ReadLimit> limit,
                                      const platform::PieceSink& take) {
  // Thrown before the real read starts, so `take` receives no piece.
  if (Enter(DiskCall::kReadWholeFile)) throw ToolError("Stream read error");
  real_.ReadWholeFileInPieces(path, limit, take);
}

bool FaultDisk::IsExistingDirectory(const std::string& path) {
  if (Enter(DiskCall::kIsExistingDirectory)) return false;
  return real_.IsExistingDirectory(path);
}

bool FaultDisk::MakeDirectory(const std::string& path) {
  if (Enter(DiskCall::kMakeDirectory)) return false;
  return real_.MakeDirectory(path);
}

platform::MoveOutcome FaultDisk::ReplaceTarget(const std::string& replaced,
                                               const std::string& replacement) {
  if (Enter(DiskCall::kReplaceTarget)) return platform::MoveOutcome::kNothingMoved;
  return real_.ReplaceTarget(replaced, replacement);
}

platform::MoveOutcome FaultDisk::PlaceAbsentTarget(const std::string& target,
                                                   const std::string& temporary) {
  if (Enter(DiskCall::kPlaceAbsentTarget)) return platform::MoveOutcome::kNothingMoved;
  return real_.PlaceAbsentTarget(target, temporary);
}

bool FaultDisk::PathExists(const std::string& path) {
  if (Enter(DiskCall::kPathExists)) return false;
  return real_.PathExists(path);
}

bool FaultDisk::RemoveFile(const std::string& path) {
  if (Enter(DiskCall::kRemoveFile)) return false;
  return real_.RemoveFile(path);
}

bool FaultDisk::SyncDirectory(const std::string& path) {
  if (Enter(DiskCall::kSyncDirectory)) return false;
  return real_.SyncDirectory(path);
}

CommitEnvironment EnvironmentWith(platform::Disk& disk) {
  CommitEnvironment environment = SystemCommitEnvironment();
  // Only the pointer is kept, so `disk` must outlive the returned environment.
  environment.disk = &disk;
  return environment;
}

}  // namespace corvane::testing
