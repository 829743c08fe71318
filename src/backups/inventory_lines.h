#pragma once

#include "backups/inventory.h"
#include "platform/output.h"

namespace corvane {

// The inventory as corvane-backups ROOT prints it:
//
//   N.Backup=<copy file name>        for every set, newest first,
//   N.Path=<the copy's full path>    N counting from 1; the path is what
//                                    `corvane restore ROOT BACKUP` takes
//   N.Target=<.target sidecar text>  "velkor.dat" for a set without one
//   N.Created=<ISO 8601 UTC, e.g. 2026-12-19T02:44:05Z>
//   N.Bytes=<copy size>
//   N.Verified=true                  then N.Current=true|false
//   N.Verified=false                 then N.Problem=<the restore message>
//   Absent.N=<path below ROOT>       every target that does not exist while
//   Absent.N.Restore=<copy's path>   it has verified sets, and the newest of
//                                    them, as `corvane restore ROOT BACKUP`
//                                    takes it
//   Incomplete.N=<path below ROOT>   every file of an incomplete set
//   Stale.N=<path below ROOT>        every temporary file left in ROOT
//   OpenTransaction=<ID>             while a corvane-state transaction is open
//                                    (corvane-state recover ROOT finishes it);
//                                    empty when its record names no ID
//   TransactionRecord=<state>        then, when its record is not whole:
//                                    CutShort, Empty or Unreadable
//                                    (write/transaction_record.h)
//   Sets=<sets>
//   Verified=<verified sets>
//   Bytes=<sum of the copies' sizes>
//
// Texts read from files are shown with DisplayText (bytes outside printable
// ASCII escaped), so every line stays one line.
void PrintInventory(Output& out, const Inventory& inventory);

}  // namespace corvane
