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
// short: corvane-state refuses to apply another, corvane-backups reports it,
// and `corvane-state recover ROOT --apply` puts its files back.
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

constexpr const char kTransactionRecordName[] = ".corvane-state.transaction";

struct TransactionFile {
  std::string path;    // relative to R
  std::string backup;  // relative to R
  std::string old_digest;
  std::string new_digest;
};

struct TransactionRecord {
  std::string id;
  std::vector<TransactionFile> files;
  bool complete = false;  // the End line is there and counts the files
};

std::string TransactionRecordPath(const std::string& root_prefix);

std::string FormatTransactionRecord(const TransactionRecord& record);

// The record's text read back; lines it does not know are ignored, a File.N
// without its other lines leaves the record incomplete.
TransactionRecord ParseTransactionRecord(const std::string& text);

// The record at the root, when one exists (read through `disk`).
std::optional<TransactionRecord> ReadTransactionRecord(platform::Disk& disk,
                                                       const std::string& root_prefix);

// The one line a corvane-backups inventory prints while a transaction is
// open: "OpenTransaction=ID" (the file name when the ID cannot be read), or
// nothing (nullopt) when no record exists.
std::optional<std::string> OpenTransactionLine(platform::Disk& disk,
                                               const std::string& root_prefix);

}  // namespace corvane
