#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "install/profiles.h"
#include "platform/bytes.h"
#include "write/commit.h"
#include "write/restore_plan.h"
#include "write/transaction_record.h"

namespace corvane {

// Several DAT files changed as one transaction
// ============================================
//
// CommitFiles replaces every file of `files` with its new bytes, all or
// none, through the steps of the commit (commit_steps.h) in this order:
//
//   1. Every file: the checks of steps 1 to 7 (and, with a record size, the
//      bound of WriteDatRecords).
//   2. One writer lock for the whole transaction (TakeWriterLock), which
//      refuses while a record of an open transaction exists
//      (transaction_record.h, writer_lock.h): "A corvane-state transaction
//      is open; finish it with corvane-state recover ROOT --apply."
//   3. Every file's read/replace guard; one RequireOffline; every file proven
//      to hold its inspected bytes.
//   4. One TransactionId T. Every file's backup set, of the usual form and
//      named by T ("corvane-" STEM "-" T ".dat" and its sidecars), then its
//      temporary file (named by an id of its own, as every commit's is).
//   5. The transaction record, naming every file, its set and both digests.
//   6. RequireOffline again; every file re-proven (steps 23 and 24), all of
//      them before the first replacement.
//   7. The replacements, in order, each verified (steps 25 to 27).
//   8. The record is removed.
//
// A failure before step 7 replaces nothing: the record, when written, is
// removed again, and the temporary files go away; the backup sets stay, as
// after any refused commit. A failure in step 7 puts back every file already
// replaced (and the failing one, when its replacement happened) with its
// inspected bytes, through the same steps, then removes the record and
// raises the failure's message with the file's name in front. If a file
// cannot be put back, the record stays, and the message says so and how to
// finish ("corvane-state recover ROOT --apply").
//
// A kill at any moment leaves each file old or new: replacements are
// atomic, and from the first one on the record is on disk.

struct TransactionFileChange {
  std::string target;            // full path, as the command named it
  Bytes inspected;               // the bytes read
  Bytes updated;                 // the new bytes
  std::int32_t record_size = 0;  // as for WriteDat (0) or WriteDatRecords
};

struct CommittedFile {
  std::string backup_path;  // the backup copy
  std::string digest;       // SHA-256 of the new bytes, as verified
};

struct CommittedTransaction {
  std::string id;
  std::vector<CommittedFile> files;  // in the order given
};

CommittedTransaction CommitFiles(const std::string& root,
                                 const std::vector<TransactionFileChange>& files,
                                 const CommitEnvironment& environment = SystemCommitEnvironment());

// An open transaction finished
// ============================
//
// RecoverTransaction reads the record at the root and first holds every
// name in it to the commit's rules (CheckRecordedNames, transaction_names.h):
// a record that fails is refused before any file it names is opened. Then
// it judges each file of the record by its bytes now, and finishes the
// transaction one of three ways:
//
//  - A record that is not whole (transaction_record.h: cut short, or
//    without an id): the replacements start only once the record is whole
//    and flushed, so no file was replaced. Each file it holds whole is
//    reported as holding the old bytes, the new ones, or neither (absent
//    too); nothing is written from the record's data, and the apply only
//    removes the record.
//  - Every file holds its new bytes, as when the apply ran to its end and
//    only its record was left (its removal failed): the transaction is
//    whole. The files keep them, and the apply removes the record, so that
//    what the apply reported stays true.
//  - Otherwise every file goes back to its old bytes: one holding the new
//    bytes is to be put back from its backup copy; one holding nothing at
//    all (a replacement cut short may take the file with it: under wine a
//    kill inside ReplaceFileW leaves the target moved aside) is to be placed
//    from its backup copy; one holding the old bytes is already back; one
//    holding other bytes is reported and never touched.
//
// In the third way, every copy to be used is proven first, before anything
// is written, by the restore check itself (restore_plan.h: PlanRestore,
// steps 1 to 8, with `record_size_of` for the catalogued files), so that
// recover accepts a copy exactly when `restore` would, with restore's
// messages; then the copy must be the record's old bytes ("Backup checksum
// verification failed.") and its set must name the record's file ("Backup
// target does not match the transaction record."). A refusal there writes
// nothing and leaves the record.
//
// With `apply`, under the writer lock (TakeRecoveryLock: recover alone may
// take it while the record exists) and after RequireOffline, each file to
// be put back is replaced with its copy through the commit's steps (a fresh
// guard, the proof of the bytes just judged, the temporary file, the
// re-proof, the replacement and its verification), each absent one placed
// through CommitAbsentDat's steps (commit_steps.h: PlaceAndVerify), and the
// record is removed. No backup set is made: what is replaced is the
// transaction's new bytes, which its document gives again. A record that
// cannot be removed ends the apply with "The files were put back, but the
// record PATH could not be removed." (the first two ways: "Nothing was
// written, but the record PATH could not be removed.").

// What recover finds of each recorded file, and with `apply` does to it;
// corvane-state prints each state under the key its name says ("Old" for
// kAlreadyOld, "Untouched" for kNeither).
enum class RecoveredState {
  kRestore,     // holds the new bytes: its copy is to go back
  kRestored,    // the copy went back (apply)
  kAbsent,      // nothing at its path: its copy is to be placed
  kPlaced,      // the copy was placed (apply)
  kAlreadyOld,  // holds the old bytes already
  kNeither,     // holds other bytes: never touched
  kNew,         // holds the new bytes, kept: the record alone is removed
};

struct RecoveredFile {
  std::string path;  // relative to the root
  RecoveredState state = RecoveredState::kNeither;
};

struct Recovery {
  bool open = false;  // a record exists
  RecordState record = RecordState::kWhole;
  std::string id;
  std::vector<RecoveredFile> files;
  // Nothing is (to be) written but the record's removal: a record that is
  // not whole, or a transaction whose every file holds its new bytes.
  bool record_only = false;
};

Recovery RecoverTransaction(const std::string& root, const DataProfile& profile,
                            const RecordSizeLookup& record_size_of, bool apply,
                            const CommitEnvironment& environment = SystemCommitEnvironment());

}  // namespace corvane
