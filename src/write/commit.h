#pragma once

// The write path (src/write): the rules of the fixed DAT files, protected
// new files, the transactional commit under the writer lock (this header is
// its manual), the names of a backup set (backup_set_names.h), the plan/apply
// report that every write command ends with and its preview seam, and the
// restore check (restore_plan.h) that restore and corvane-backups share.
// It may use the installation, the native codecs, the hash library and the
// platform seam. The layout engine is a later layer, so what the write path
// needs of it comes in as a callback (RecordSizeLookup, restore_plan.h).

#include <cstdint>
#include <functional>
#include <string>

#include "platform/bytes.h"
#include "platform/disk.h"
#include "write/transaction_id.h"

namespace corvane {

// The transactional DAT commit
// ============================
//
// No command ever writes into a DAT file in place. A write command reads the
// file, builds the complete new contents in memory and hands both the bytes
// it inspected and the new bytes to WriteDat or WriteDatRecords, which run
// CommitDat. The commit replaces the file in one atomic step, and only while
// every one of these holds:
//
//  - no other writer works on the same root (the writer lock);
//  - the target is a regular file physically inside the root;
//  - the file still holds exactly the inspected bytes, both when the commit
//    starts and just before the replacement;
//  - nothing runs from the root, again tested at both points.
//
// Names used below: R is the resolved root with one trailing delimiter, stem
// is the target's file name without its extension, id is a TransactionId.
// Every file name the commit gives is built in backup_set_names.h.
//
// The sequence
// ------------
//
//  Checks that touch nothing
//   1. The target's directory is resolved (ResolveRoot); the working target
//      is that directory plus the file name.
//   2. The working target must begin with R ("DAT target must remain inside
//      the root."). Subdirectories pass; a directory link leading out fails,
//      because the directory was resolved first.
//   3-6. The target rules (CheckTargetRules, from the table of the fixed
//      DAT files in fixed_dat_files.h): with record size 0 only velkor.dat,
//      servers.dat, event.dat and archive.dat are accepted (case-sensitive),
//      and only event.dat and archive.dat may change size; those two must be
//      whole records of their row's record size, within the row's limit.
//   7. The target must not be a reparse point (POSIX: a symbolic link).
//
//  Exclusion
//   8. The writer lock R".corvane.lock" is opened (created when absent)
//      without sharing, and its first byte locked (Windows: LockFileEx;
//      POSIX: an fcntl record lock), so that a POSIX writer and a Windows
//      writer under wine see each other. A second writer fails here.
//   9. The lock must not be a reparse point, and, once it is held, no
//      record of an open corvane-state transaction may exist ("A
//      corvane-state transaction is open; finish it with corvane-state
//      recover ROOT --apply."). Steps 8 and 9 are TakeWriterLock
//      (writer_lock.h), which whatever else changes files under the root
//      takes the same way.
//  10. The read/replace guard is opened on the target: other processes can
//      still read it, and the replacement can still remove it, but no one can
//      open it for writing (POSIX: advisory; the re-checks catch writers).
//      From here on the clean-up below runs however the commit ends.
//
//  Proof of the inspected state
//  11. RequireOffline.
//  12. The guard's file identity is recorded (file index; st_dev+st_ino).
//  13. The target is reread whole; a digest other than that of the
//      inspected bytes refuses the write ("DAT changed after inspection;
//      write refused."), before any backup exists.
//
//  The backup set, then the replacement
//  14-15. R"backups" is created when absent; it must not be a reparse point.
//  16-17. A TransactionId names the backup copy
//      R"backups/corvane-" stem "-" id ".dat", which becomes the result.
//  18. The backup copy: the inspected bytes.
//  19. Its ".sha256" sidecar: digest, two blanks, the copy's file name, CR LF.
//  20. Its ".target" sidecar: the target's path relative to R, CR LF.
//  21. The temporary file R".corvane-" id ".new": the new bytes.
//      Every one of these is a protected new file (the disk's
//      WriteProtectedNewFile), flushed before the commit goes on.
//  22. RequireOffline again.
//  23. The guard's identity must be unchanged, and the file now at the
//      target path must be the guarded one ("DAT identity changed before
//      commit."): a handle keeps naming the file it opened, so a file renamed
//      into the target's place shows only in a fresh look at the path.
//  24. The target is hashed again ("DAT changed before commit; write
//      refused.").
//  25. The temporary file replaces the target atomically (ReplaceFileW;
//      POSIX: rename plus an fsync of the target's directory and, when the
//      temporary file lay elsewhere, of its directory too). A read-only
//      target is refused here with the target untouched (Windows: the
//      read-only attribute; POSIX: no write permission bit at all).
//  26. The temporary file is now the target and is forgotten. When a flush
//      after the rename failed, the target holds the new bytes, which a
//      power loss may still take back, and the commit is refused: "DAT
//      replaced, but the replacement could not be made durable. Backup
//      retained: " and the backup copy's path and ".".
//  27. The target is hashed once more and must hold the new bytes
//      ("Post-write verification failed. Backup retained.").
//  28. Clean-up, from step 10 on, on success and on every failure: a
//      temporary file still known is deleted when it exists (POSIX: and its
//      directory flushed, so that a power loss cannot bring it back), then
//      the guard is closed, then the lock (the lock is taken first, released
//      last).
//
// What a failure leaves on disk
// -----------------------------
//
//  Fails at     Target DAT           Backup set             Temporary  Lock file
//  1 to 7       unchanged            none                   none       untouched
//  8 to 17      unchanged            none                   none       exists, released
//  18 to 20     unchanged            the files written so   none       exists, released
//                                    far, a failed one as
//                                    far as it was written
//  21 to 24     unchanged            complete               deleted    exists, released
//  25           as the system left   complete               deleted if exists, released
//               it after the failed                         it exists
//               replacement
//  26 (flush    replaced, perhaps    complete               none       exists, released
//  failed)      not yet durable
//  27           replaced             complete               none       exists, released
//  success      the new bytes        complete               none       exists, released
//
// Nothing here ever deletes a backup set: old sets accumulate in R"backups",
// and `restore` can put any of them back. The empty lock file stays in the
// root after the first commit; only an open lock blocks, never the file.
//
// Who cleans up
// -------------
//
// The commit owns the lock, the guard and the temporary file and releases
// them itself on every path out (RAII, so also when a check raises). The
// caller owns nothing of the commit: after a refusal it only reports the
// message. A refusal from step 17 on has already set the backup path; the
// plan/apply report prints no "Backup=" line for it all the same.

// Reads and digests
// -----------------
//
// The caller has read the target once, and ReportDatWrite tells a change by
// comparing the bytes; no image in memory is hashed. The commit reads the
// target three times more (steps 13, 24 and 27), each through one small
// buffer that is hashed as it fills, never as a copy of the file. The rereads
// of steps 13 and 27 are also compared piece by piece with the inspected and
// with the new bytes: when they are equal, the reread's digest is theirs. So
// step 13 gives the digest of the inspected bytes (for the backup sidecar and
// step 24) and step 27 that of the new bytes (for the report's last line). A
// commit of a file of N bytes holds the two images and a 64 KiB buffer and
// takes three digests of N bytes in all.

// What the commit needs from the world besides its arguments: the disk and
// the installation gates. SystemCommitEnvironment() is the real one; tests
// substitute a disk wrapper or a gate to fail a chosen step.
struct CommitEnvironment {
  platform::Disk* disk;
  std::function<std::string(const std::string&)> expand_path;        // ExpandPath
  std::function<std::string(const std::string&)> resolve_directory;  // ResolveRoot
  std::function<void(const std::string&)> require_offline;           // RequireOffline
  GuidSource create_guid;                                            // for TransactionId
};

CommitEnvironment SystemCommitEnvironment();

// Step 1: the working target, the path the commit replaces.
std::string CommitTargetOf(const std::string& target, const CommitEnvironment& environment);

// Steps 2 to 7 on the working target: it lies inside the root, the target
// rules admit its name and sizes, and it is no reparse point; with
// `target_absent` (CommitAbsentDat) step 7 is instead that nothing exists at
// it ("DAT changed after inspection; write refused."). Each only looks, and
// each refusal raises the ToolError the commit gives. CommitDat starts with
// them, and corvane-preview calls them to show what an apply would meet.
void CheckWorkingTarget(const std::string& root, const std::string& working,
                        std::size_t inspected_length, std::size_t new_length,
                        std::int32_t record_size, platform::Disk& disk, bool target_absent = false);

// Replaces `target` under `root` (as ResolveRoot returned it) with
// `new_bytes`, in the sequence above. `inspected` are the bytes the caller
// read from the target and based its change on. `record_size` is 0 for the
// four fixed DAT files, the record size of the file's record type otherwise.
// Sets `backup_path` as soon as its name is known and returns it on success;
// `verified_digest`, when given, receives the digest of the new bytes as the
// verification (step 27) took it from the disk. Every refusal raises
// ToolError.
std::string CommitDat(std::string& backup_path, const std::string& root, const std::string& target,
                      const Bytes& inspected, const Bytes& new_bytes, std::int32_t record_size,
                      const CommitEnvironment& environment = SystemCommitEnvironment(),
                      std::string* verified_digest = nullptr);

// The commit of a restore onto a target that does not exist (a replacement
// that failed and took the file with it, a file deleted by hand): there are
// no inspected bytes and nothing to back up, so no backup set is made. Steps
// 1 to 6 as above (with the new bytes for both lengths), then: the target
// must not exist ("DAT changed after inspection; write refused."), the
// writer lock (8, 9), RequireOffline, the target still absent (the same
// refusal), the temporary file R".corvane-" id ".new" with the new bytes,
// RequireOffline again, the target still absent ("DAT changed before
// commit; write refused."), the temporary file moved into the target's
// place by a move that never replaces a file ("Atomic DAT placement
// failed."; moved, but a flush after it failed: "DAT placed, but the
// placement could not be made durable."), and the verification of step 27 ("Post-write verification
// failed."). The clean-up is that of step 28. The new file has the
// protected access of the commit's own files. Returns nothing: there is no
// backup copy.
void CommitAbsentDat(const std::string& root, const std::string& target, const Bytes& new_bytes,
                     std::int32_t record_size,
                     const CommitEnvironment& environment = SystemCommitEnvironment(),
                     std::string* verified_digest = nullptr);

// The write entry point for velkor.dat, servers.dat, event.dat and
// archive.dat: CommitDat with record size 0.
std::string WriteDat(std::string& backup_path, const std::string& root, const std::string& target,
                     const Bytes& inspected, const Bytes& new_bytes,
                     const CommitEnvironment& environment = SystemCommitEnvironment(),
                     std::string* verified_digest = nullptr);

// The write entry point for any catalogued DAT file, given the record size
// of its layout: refuses a size below 1 ("Unknown record size.") and new bytes
// that are not whole records or exceed 16 MiB ("DAT data must contain
// complete bounded records."), then runs CommitDat, which then accepts any
// file inside the root and lets its size change.
std::string WriteDatRecords(std::string& backup_path, const std::string& root,
                            const std::string& target, const Bytes& inspected,
                            const Bytes& new_bytes, std::int32_t record_size,
                            const CommitEnvironment& environment = SystemCommitEnvironment(),
                            std::string* verified_digest = nullptr);

}  // namespace corvane
