#pragma once

#include <memory>
#include <string>

#include "platform/disk.h"

namespace corvane {

// The writer lock of a root: R".corvane.lock" (R is the resolved root with
// one trailing delimiter) opened, created when absent, without sharing and
// with its first byte locked (Disk::OpenWriterLock: the same lock for a POSIX
// writer and a Windows writer under wine), and proven not to be a reparse
// point. Whoever holds it is the only one changing files under the root: the
// commit, from its lock step to its clean-up, the transaction of several
// files (file_transaction.h), and anything else that removes or changes files
// there (corvane-backups prune).
//
// While the record of a corvane-state transaction exists
// (transaction_record.h), that transaction was cut short, and its files are
// put back by `corvane-state recover ROOT --apply` alone: every other writer
// is refused, once the lock is held (so that a transaction that writes its
// record under the lock is seen), with kOpenTransactionRefusal, before it
// has changed anything. Recover takes the same lock through
// TakeRecoveryLock. A plan takes no lock; it only looks whether the record
// exists (TransactionIsOpen) and says so on a Warning= line.
//
// Raises "Another writer holds the root lock or the lock is unavailable.",
// "Writer lock must not be a reparse point." or kOpenTransactionRefusal; the
// lock is released when the handle goes away.
std::unique_ptr<platform::DiskHandle> TakeWriterLock(platform::Disk& disk,
                                                     const std::string& root_prefix);

// The same lock, taken while a transaction record exists: for the recovery
// of that transaction only.
std::unique_ptr<platform::DiskHandle> TakeRecoveryLock(platform::Disk& disk,
                                                       const std::string& root_prefix);

inline constexpr char kOpenTransactionRefusal[] =
    "A corvane-state transaction is open; finish it with corvane-state recover ROOT --apply.";

// Whether R holds the record of an open transaction; only its name is looked at.
bool TransactionIsOpen(platform::Disk& disk, const std::string& root_prefix);

}  // namespace corvane
