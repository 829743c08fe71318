#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/disk.h"

namespace corvane {

// The record of an open transaction
// =================================
//
// While corvane-state replaces the files of one transaction, the root holds
// R".corvane-state.transaction" (R: the resolved root with one trailing
// delimiter), a protected new file written and flushed after every backup
// set and before the first replacement, and removed once the transaction is
// complete or put back. A record that exists means a transaction was cut
// short: every writer but recover refuses to write (writer_lock.h),
// corvane-backups reports it and keeps its backup sets, and
// `corvane-state recover ROOT --apply` finishes it.
//
// Its text, every line ending in CR LF:
//
//   corvane-state transaction
//   Transaction=ID                       the TransactionId its backup sets carry
//   File.N=PATH                          for N = 1, 2, ...: the file relative to R
//   Backup.N=PATH                        its backup copy, relative to R
//   Old.N=DIGEST                         SHA-256 of the bytes before
//   New.N=DIGEST                         SHA-256 of the bytes after
//   End=COUNT                            the number of files; the last line
//
// A record cut while it was written lacks its End line: no file was
// replaced yet, since the replacements start only after it is complete.
// Whoever reports a record says which of these it is:
//
//   whole        the End line counts every file, each with its four lines
//   CutShort     a transaction id, but not whole
//   Empty        no transaction id (an empty file, or one cut before it)
//   Unreadable   the record could not be read (corvane-backups only; recover
//                refuses with the read's message)

constexpr const char kTransactionRecordName[] = ".corvane-state.transaction";

struct TransactionFile {
  std::string path;    // relative to R
  std::string backup;  // relative to R
  std::string old_digest;
  std::string new_digest;
};

struct TransactionRecord {
  std::string id;
  std::vector<TransactionFile> files;  // the entries with all four lines, up to the first without
  bool complete = false;               // the End line is there and counts the files
  std::vector<std::string> backups;    // every Backup.N value read, of whole entries or not
};

enum class RecordState { kWhole, kCutShort, kEmpty, kUnreadable };

RecordState RecordStateOf(const TransactionRecord& record);

// "TransactionRecord=CutShort", "TransactionRecord=Empty" or
// "TransactionRecord=Unreadable"; nullopt for a whole record.
std::optional<std::string> RecordStateLine(RecordState state);

std::string TransactionRecordPath(const std::string& root_prefix);

std::string FormatTransactionRecord(const TransactionRecord& record);

// The record's text read back; lines it does not know are ignored, a File.N
// without its other lines leaves the record incomplete.
TransactionRecord ParseTransactionRecord(const std::string& text);

// The record at the root, when one exists (read through `disk`).
std::optional<TransactionRecord> ReadTransactionRecord(platform::Disk& disk,
                                                       const std::string& root_prefix);

// The record at the root as a reader that only reports it sees it: a
// record that cannot be read is kUnreadable, never a refusal.
struct OpenTransaction {
  RecordState state = RecordState::kWhole;
  TransactionRecord record;  // empty when kUnreadable
};

std::optional<OpenTransaction> LookAtOpenTransaction(platform::Disk& disk,
                                                     const std::string& root_prefix);

// The lines a corvane-backups inventory prints while a transaction is open:
// "OpenTransaction=ID" (empty without one; the ID shown with DisplayText),
// then RecordStateLine's line when the record is not whole.
std::vector<std::string> OpenTransactionLines(const OpenTransaction& open);

// Whether the backup copy `copy_name` (a file name in R"backups") belongs to
// the open transaction: a Backup.N line names it, or it carries the
// transaction's id. Every copy does when the record cannot be read.
bool IsTransactionBackup(const OpenTransaction& open, const std::string& copy_name);

}  // namespace corvane
