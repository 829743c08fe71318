#pragma once

// The platform seam (src/platform): everything the programs ask of the
// operating system, one header per service (console and standard streams,
// files, text files, path text and printable paths, directories and their
// listings, processes, the commit's Disk below, GUIDs, system error texts),
// each with a -posix.cpp and a -win32.cpp source where the two differ, of
// which the build takes one. Every call of the POSIX port that can fail
// goes through PosixCalls (posix_calls.h), so that tests can fail one or put
// a simulated file system under the disk. The seam also holds the base types
// every folder uses: ToolError, Output, Arguments, Bytes and ASCII text. It
// may use the C++ standard library and the system's APIs only (on Windows
// also ole32 and advapi32), and no other folder.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/bytes.h"
#include "platform/file_pieces.h"

namespace corvane::platform {

// A file the commit holds open: the writer lock or the read/replace guard.
// The destructor closes it and never fails.
class DiskHandle {
 public:
  virtual ~DiskHandle() = default;
};

// Which file an open handle refers to. Windows: the file index halves that
// GetFileInformationByHandle reports; POSIX: st_dev and st_ino.
struct FileIdentity {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// What the system says about an open file.
struct OpenFileFacts {
  FileIdentity identity;
  // Windows: FILE_ATTRIBUTE_REPARSE_POINT. POSIX: anything but a regular file
  // (a link, a directory, a device), which no commit may treat as a DAT file.
  bool reparse_point = false;
};

// The bytes of the writer lock file that a writer locks: the first byte.
// Both builds lock the same range, so that a POSIX writer and a Windows
// writer under wine see each other's lock. The file itself stays empty; a
// lock may lie beyond the end of a file.
struct LockRange {
  std::uint64_t offset;
  std::uint64_t length;
};
inline constexpr LockRange kWriterLockRange{0, 1};

// What a move of a file into its place did: nothing moved (the target is as
// it was), or the file moved and then the flush of a directory failed (the
// new name is in place but may not survive a power loss), or both.
enum class MoveOutcome { kNothingMoved, kMovedNotDurable, kMovedDurable };

// A bound on a whole-file read: a larger file fails with `message` before a
// byte of it is read.
struct ReadLimit {
  std::uint64_t bytes;
  const char* message;
};

// The file-system operations of a commit and of the prune of backup sets,
// and nothing else. Both reach the disk only through this interface, so that
// a test can put a wrapper in between that fails any single call or changes
// a file at a chosen moment. SystemDisk() is the real one.
//
// Operations that the commit turns into its own refusal report failure by
// their result (false, null, nullopt); the two file transfers raise ToolError
// with the messages that the program prints.
class Disk {
 public:
  virtual ~Disk() = default;

  // True when the object at `path` (not followed if it is a link) is a
  // reparse point, and also when its attributes cannot be read at all.
  virtual bool HasReparseAttribute(const std::string& path) = 0;

  // Opens (creating when absent) the writer lock file so that no second
  // writer can hold it at the same time, and takes an exclusive lock on the
  // file's range kWriterLockRange without waiting. Null when either is
  // refused.
  //
  // Windows: read/write access, share mode 0, OPEN_ALWAYS, the reparse point
  // itself, then LockFileEx(LOCKFILE_EXCLUSIVE_LOCK |
  // LOCKFILE_FAIL_IMMEDIATELY) on the range. On Windows the share mode
  // already keeps every other writer out; under wine the share mode lives in
  // wine's server alone, while the range lock reaches the host as a POSIX
  // record lock on the same bytes.
  //
  // POSIX: O_NOFOLLOW, then a write lock on the range through fcntl,
  // F_OFD_SETLK (F_SETLK on a kernel without open-file-description locks).
  // This record lock is the one lock of the POSIX port, in place of the
  // flock of earlier versions: it is the one both builds see (a Windows
  // writer under wine holds the same range), and flock locks and record
  // locks never meet on Linux, so keeping flock beside it would only add a
  // second lock that no Windows writer sees. An open-file-description lock
  // belongs to the open lock file, as flock did: two commits in one process
  // exclude each other too, and closing some other descriptor of the file
  // does not release it. The F_SETLK fallback belongs to the process instead;
  // the commit opens the lock file exactly once, so nothing releases it early.
  virtual std::unique_ptr<DiskHandle> OpenWriterLock(const std::string& path) = 0;

  // Opens an existing target for reading so that it cannot be opened for
  // writing meanwhile (Windows: share read and delete only) yet can still be
  // read and replaced. POSIX has no mandatory sharing; the descriptor only
  // pins the identity. Null when the open fails.
  virtual std::unique_ptr<DiskHandle> OpenGuard(const std::string& path) = 0;

  // Identity and type of an open handle; nullopt when the query fails.
  virtual std::optional<OpenFileFacts> QueryOpenFile(const DiskHandle& handle) = 0;

  // Creates a new file private to its owner, the system and the
  // administrators, writes `data` and flushes it to the disk. Never opens an
  // existing file. Raises "Cannot create a private security descriptor.",
  // "Cannot create a protected new file.", "Protected file write failed." or
  // "Protected file synchronization failed."; after a failed write or flush
  // the file stays as far as it was written.
  virtual void WriteProtectedNewFile(const std::string& path, const Bytes& data) = 0;

  // The whole file, opened with other readers and writers allowed. Raises the
  // platform's open-failure message, "Stream read error" for a short read, and
  // limit->message for a file above limit->bytes.
  virtual Bytes ReadWholeFile(const std::string& path, std::optional<ReadLimit> limit) = 0;

  // ReadWholeFile for a caller that only looks at the bytes as they pass
  // (the commit's digests of the file on disk): the same opens, bound and
  // failures, but through one small buffer in place of a copy of the file.
  // The default hands over ReadWholeFile's result as one piece, so a wrapper
  // that overrides ReadWholeFile alone still sees and can fail every read.
  virtual void ReadWholeFileInPieces(const std::string& path, std::optional<ReadLimit> limit,
                                     const PieceSink& take) {
    take(ReadWholeFile(path, limit));
  }

  // A directory (or a link leading to one) exists at `path`.
  virtual bool IsExistingDirectory(const std::string& path) = 0;

  // Creates one directory level with default security.
  virtual bool MakeDirectory(const std::string& path) = 0;

  // Puts `replacement` in the place of `replaced` in one atomic step; the
  // file keeps who may use it. Windows: ReplaceFileW on the two full paths,
  // which keeps the replaced file's access list, flushes nothing apart and
  // fails on a file with the read-only attribute. POSIX: a replaced file
  // without any write permission bit counts as read-only and is refused the
  // same way, nothing moved (also for root, whom rename would let through);
  // otherwise the replaced file's permission bits (and owner and group, as
  // far as allowed) go to the replacement, then rename, then fsync of the
  // directory that holds `replaced` and, when `replacement` came from another
  // directory, of that one too, so that neither the new entry nor the old
  // name survives a crash. A failed flush after the rename is
  // kMovedNotDurable.
  virtual MoveOutcome ReplaceTarget(const std::string& replaced,
                                    const std::string& replacement) = 0;

  // Moves `temporary` to `target`, where nothing exists, in one step that
  // never replaces a file: when something has appeared at `target` meanwhile
  // the move fails and both stay as they were (the commit of a restore onto
  // an absent target). POSIX: renameat2 with RENAME_NOREPLACE, then fsync of
  // the directory of `target` and, when `temporary` lay elsewhere, of its
  // directory too; a failed flush after the move is kMovedNotDurable.
  // Windows: MoveFileExW without MOVEFILE_REPLACE_EXISTING, with
  // MOVEFILE_WRITE_THROUGH.
  virtual MoveOutcome PlaceAbsentTarget(const std::string& target,
                                        const std::string& temporary) = 0;

  // Anything (a file, a directory, a dangling link) exists at `path`.
  virtual bool PathExists(const std::string& path) = 0;

  // Removes the file. POSIX: then flushes its directory, so that the name
  // stays gone after a power loss; false when either fails.
  virtual bool RemoveFile(const std::string& path) = 0;

  // Makes the removals and new entries in the directory at `path` durable.
  // POSIX: fsync of the directory. Windows: nothing to do, the file system
  // journals its directories; true.
  virtual bool SyncDirectory(const std::string& path) = 0;
};

// The real file system.
Disk& SystemDisk();

// Whether `path` lies below the directory text `prefix` (which ends with a
// delimiter), compared as the platform's file names compare: ASCII case
// ignored on Windows, byte for byte on POSIX, where /srv/BBS and /srv/bbs
// are two different directories.
bool PathHasDirectoryPrefix(const std::string& path, const std::string& prefix);

}  // namespace corvane::platform
