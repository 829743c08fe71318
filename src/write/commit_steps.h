#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/bytes.h"
#include "platform/disk.h"
#include "write/commit.h"

namespace corvane {

// The steps of the commit (commit.h), one function each, so that a commit of
// several files as one transaction (corvane-state) runs the very same steps
// in its own order: every file's checks, guard and proof first, then every
// backup set, then every re-proof, and only then the replacements. CommitDat
// is these steps in the order commit.h lists, for one file. Step numbers are
// those of commit.h; each raises that step's message.

// Steps 1 to 7 (CommitTargetOf, then CheckWorkingTarget): the working
// target path of `target`, inside `root`, accepted by the target rules, not
// a reparse point.
std::string CheckCommitTarget(const std::string& root, const std::string& target,
                              const Bytes& inspected, const Bytes& new_bytes,
                              std::int32_t record_size, const CommitEnvironment& environment);

// A target held under its read/replace guard and proven to hold the
// inspected bytes.
struct GuardedTarget {
  std::string working;  // the working target path
  std::unique_ptr<platform::DiskHandle> guard;
  platform::FileIdentity identity;  // the guard's identity at step 12
  std::string inspected_digest;     // the digest of the inspected bytes
};

// Step 10: the guard.
GuardedTarget OpenTargetGuard(platform::Disk& disk, const std::string& working);

// Steps 12 and 13 (step 11, RequireOffline, lies between it and step 10).
void ProveInspected(platform::Disk& disk, GuardedTarget& target, const Bytes& inspected);

// Steps 14 and 15: R"backups", created when absent; returns its path.
std::string PrepareBackupsDirectory(platform::Disk& disk, const std::string& prefix);

// Steps 17 to 20: the backup set of the target named `id`; returns the copy's
// path, which `backup_path` receives as soon as it is known.
std::string WriteBackupSet(platform::Disk& disk, const std::string& prefix,
                           const std::string& backups, const std::string& id,
                           const GuardedTarget& target, const Bytes& inspected,
                           std::string& backup_path);

// The temporary file R".corvane-" ID ".new" of a commit (step 21), deleted
// unless it has become the target. Declared after the lock and the guard, so
// it runs first, then the guard closes, then the lock: the order of the
// clean-up at the end of every commit (step 28).
class TemporaryFile {
 public:
  explicit TemporaryFile(platform::Disk& disk) : disk_(disk) {}
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Step 21: writes the new bytes to R".corvane-" id ".new" and tracks it.
  void Write(const std::string& prefix, const std::string& id, const Bytes& new_bytes);
  const std::string& Path() const { return *path_; }
  void Forget() { path_.reset(); }  // step 26

 private:
  platform::Disk& disk_;
  std::optional<std::string> path_;
};

// Steps 23 and 24: the guarded file is still at the path and still holds the
// inspected bytes.
void ReproveTarget(platform::Disk& disk, const GuardedTarget& target);

// Steps 25 to 27: the temporary file replaces the target, which must then
// hold the new bytes; returns their digest as the verification read it.
// A replacement that happened but could not be flushed is refused naming
// `backup_path`, the copy of the bytes it replaced.
std::string ReplaceAndVerify(platform::Disk& disk, const std::string& working,
                             TemporaryFile& temporary, const Bytes& new_bytes,
                             const std::string& backup_path);

// CommitAbsentDat in two parts, so that a caller that holds the writer lock
// already (corvane-state recover) places a file the same way. First the
// checks that touch nothing: the record bound (with a record size), steps 1
// to 6 and the target absent; returns the working target.
std::string CheckAbsentCommitTarget(const std::string& root, const std::string& target,
                                    const Bytes& new_bytes, std::int32_t record_size,
                                    const CommitEnvironment& environment);

// Then, under the writer lock: RequireOffline, the target still absent, the
// temporary file, RequireOffline again, the target still absent, the
// placement that never replaces a file and its verification, with
// CommitAbsentDat's messages.
void PlaceAndVerify(const std::string& root, const std::string& working, const Bytes& new_bytes,
                    const CommitEnvironment& environment, std::string* verified_digest = nullptr);

// The digest of the file now at `path` when it holds exactly `expected`;
// nullopt when it holds other bytes or cannot be read whole (HashFile's
// bound applies).
std::optional<std::string> DigestIfHolding(platform::Disk& disk, const std::string& path,
                                           const Bytes& expected);

}  // namespace corvane
