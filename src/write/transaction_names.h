#pragma once

#include <string>

#include "write/commit.h"
#include "write/restore_plan.h"
#include "write/transaction_record.h"

namespace corvane {

// The names a transaction record may hold
// =======================================
//
// A record is a file anyone who can write the root can write, and recover
// opens what it names. So before any file a record names is opened, every
// name in it is held to the rules of the commit that wrote it, and the
// first that fails refuses the record with one line,
// "Transaction record KEY: MESSAGE" (KEY: Transaction, File.N or Backup.N):
//
//  - Transaction=: a TransactionId ("Invalid transaction id."), or nothing
//    in a record cut before it;
//  - File.N: a path relative to R that does not climb ("Invalid relative DAT
//    path."); its file name one of the four fixed DAT files by its exact
//    name ("Unsupported DAT target." in another letter case) or a file the
//    record catalog knows, which `record_size_of` proves by the name alone,
//    refusing files outside the catalog and personal data (users.dat,
//    callers.dat) with its own message; its directory resolved inside the
//    root ("DAT target must remain inside the root.", the commit's step 2);
//  - Backup.N: exactly the copy the commit makes of that file in this
//    transaction, "backups" delimiter BackupCopyName(STEM, ID) (names in
//    backup_set_names.h; "Not the backup copy this transaction makes of its
//    file.").
//
// Only the entries the record holds whole are checked (and only those are
// ever opened); an entry cut short names nothing recover opens.
void CheckRecordedNames(const std::string& root, const TransactionRecord& record,
                        const RecordSizeLookup& record_size_of,
                        const CommitEnvironment& environment);

}  // namespace corvane
