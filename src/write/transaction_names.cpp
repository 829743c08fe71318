/*
 * Holds the id, the targets and the backup names of a parsed transaction record to the commit's
 * rules. The id is checked first, then for each entry its target, and after that its backup name,
 * which is rebuilt from that target's stem and the id. The first failure ends the whole check as a
 * ToolError that carries the record key.
 */
#include "write/transaction_names.h"

#include "platform/path_text.h"
#include "platform/tool_error.h"
#include "write/backup_set_names.h"
#include "write/fixed_dat_files.h"
#include "write/target_rules.h"

namespace corvane {

namespace {

// Relative, not climbing, and naming no drive or stream.
bool IsRelativeInside(const std::string& path) {
  // The ".." test looks for a substring, so "a..b.dat" is refused as well as "../b.dat".
  return !path.empty() && !platform::IsPathDelimiter(path.front()) &&
         path.find("..") == std::string::npos && path.find(':') == std::string::npos;
}

// Raises the message of the first rule of File.N that `path` fails.
void CheckRecordedFile(const std::string& root, const std::string& path,
                       const RecordSizeLookup& record_size_of,
                       const CommitEnvironment& environment) {
  if (!IsRelativeInside(path)) throw ToolError("Invalid relative DAT path.");
  const std::string name = platform::FileNameOf(path);
  if (IsFixedDatFileInOtherCase(name)) throw ToolError("Unsupported DAT target.");
  if (!IsFixedDatFile(name) && record_size_of(root, name) < 1) {
    throw ToolError("Unknown record size.");
  }
  const std::string prefix = platform::JoinPath(root, "");
  // The text test above cannot see where a directory really leads, so the resolved target is
  // compared with the root too.
  if (!platform::PathHasDirectoryPrefix(CommitTargetOf(prefix + path, environment), prefix)) {
    throw ToolError("DAT target must remain inside the root.");
  }
}

// Runs `check`, its refusal raised with the record's key in front.
template <typename Check>
void Keyed(const std::string& key, const Check& check) {
  // A ToolError that `record_size_of` raises gets the key as well; exceptions of other types pass
  // through unchanged.
  try {
    check();
  } catch (const ToolError& refusal) {
    throw ToolError("Transaction record " + key + ": " + refusal.Message());
  }
}

}  // namespace

void CheckRecordedNames(const std::string& root, const TransactionRecord& record,
                        const RecordSizeLookup& record_size_of,
                        const CommitEnvironment& environment) {
  Keyed("Transaction", [&] {
    if (!record.id.empty() && !IsTransactionIdText(record.id)) {
      throw ToolError("Invalid transaction id.");
    }
  });
  for (std::size_t i = 0; i < record.files.size(); ++i) {
    const TransactionFile& file = record.files[i];
    // Entries count from 1 in the record, so files[0] is reported as File.1.
    const std::string n = std::to_string(i + 1);
    Keyed("File." + n, [&] { CheckRecordedFile(root, file.path, record_size_of, environment); });
    Keyed("Backup." + n, [&] {
      const std::string stem = StemOf(platform::FileNameOf(file.path));
      if (file.backup !=
          platform::JoinPath(kBackupsDirectoryName, BackupCopyName(stem, record.id))) {
        throw ToolError("Not the backup copy this transaction makes of its file.");
      }
    });
  }
}

}  // namespace corvane
