/*
 * Writes and reads back the text of a transaction record, and judges how much of it is there.
 * Parsing first gathers the numbered lines by number, then builds entries from 1 upwards and marks
 * the record complete when the End count agrees with them. The state, the report lines and the
 * backup test work from that parsed result. A failed read reaches callers of the plain reader as
 * an exception, while the reporting path turns it into a state.
 */
#include "write/transaction_record.h"

#include <map>

#include "platform/ascii.h"
#include "platform/path_text.h"
#include "platform/tool_error.h"
#include "write/backup_set_names.h"

namespace corvane {

namespace {

constexpr const char kHeading[] = "corvane-state transaction";

// "KEY.N=VALUE" into KEY and N; false for another form.
bool SplitNumberedKey(const std::string& key, std::string& name, std::size_t& number) {
  // "File.12" gives the name "File" and the number 12; "File", "File." and "File.x" are refused.
  const std::size_t dot = key.find('.');
  if (dot == std::string::npos || dot + 1 == key.size()) return false;
  number = 0;
  for (std::size_t i = dot + 1; i < key.size(); ++i) {
    // The bound is tested before the next digit is added, so the number cannot pass 1000009 and
    // the multiplication cannot overflow.
    if (key[i] < '0' || key[i] > '9' || number > 100000) return false;
    number = number * 10 + static_cast<std::size_t>(key[i] - '0');
  }
  name = key.substr(0, dot);
  return number >= 1;
}

}  // namespace

std::string TransactionRecordPath(const std::string& root_prefix) {
  return root_prefix + kTransactionRecordName;
}

std::string FormatTransactionRecord(const TransactionRecord& record) {
  std::string text = std::string(kHeading) + "\r\nTransaction=" + record.id + "\r\n";
  for (std::size_t i = 0; i < record.files.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    const TransactionFile& file = record.files[i];
    text += "File." + n + "=" + file.path + "\r\n";
    text += "Backup." + n + "=" + file.backup + "\r\n";
    text += "Old." + n + "=" + file.old_digest + "\r\n";
    text += "New." + n + "=" + file.new_digest + "\r\n";
  }
  // The count comes last, so a text cut anywhere before the end of this line does not parse as
  // complete.
  return text + "End=" + std::to_string(record.files.size()) + "\r\n";
}

TransactionRecord ParseTransactionRecord(const std::string& text) {
  TransactionRecord record;
  // Lines may come in any order; a repeated key with the same number replaces the earlier value.
  std::map<std::size_t, std::map<std::string, std::string>> numbered;
  std::optional<std::string> end;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t stop = text.find('\n', start);
    if (stop == std::string::npos) break;  // a last line cut short is not read
    std::string line = text.substr(start, stop - start);
    start = stop + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The split is at the first equals sign, so a value may hold more of them. The heading has
    // none and is skipped here.
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    std::string name;
    std::size_t number = 0;
    if (key == "Transaction") {
      record.id = value;
    } else if (key == "End") {
      end = value;
    } else if (SplitNumberedKey(key, name, number)) {
      numbered[number][name] = value;
      // Kept apart from the entries, so that a copy is still known to IsTransactionBackup when its
      // entry was cut before the Old or New line.
      if (name == "Backup") record.backups.push_back(value);
    }
  }
  bool whole = true;
  // Stops at the first missing number: with entries 1 and 3 present, entry 3 is not added to
  // `files`.
  for (std::size_t n = 1; numbered.count(n) != 0; ++n) {
    auto& fields = numbered[n];
    if (!fields.count("File") || !fields.count("Backup") || !fields.count("Old") ||
        !fields.count("New")) {
      whole = false;
      break;
    }
    record.files.push_back({fields["File"], fields["Backup"], fields["Old"], fields["New"]});
  }
  // Comparing with numbered.size() catches a gap: entries 1 and 3 with End=1 give one file but two
  // numbers, so the record is incomplete. The End value is compared as text, so "01" does not
  // match "1".
  record.complete = whole && end && *end == std::to_string(record.files.size()) &&
                    record.files.size() == numbered.size() && !record.id.empty();
  return record;
}

std::optional<TransactionRecord> ReadTransactionRecord(platform::Disk& disk,
                                                       const std::string& root_prefix) {
  const std::string path = TransactionRecordPath(root_prefix);
  if (!disk.PathExists(path)) return std::nullopt;
  const Bytes bytes =
      disk.ReadWholeFile(path, platform::ReadLimit{1048576, "Transaction record is too large."});
  return ParseTransactionRecord(std::string(bytes.begin(), bytes.end()));
}

RecordState RecordStateOf(const TransactionRecord& record) {
  // The id decides first: a record without one is kEmpty even if it holds entries.
  if (record.id.empty()) return RecordState::kEmpty;
  return record.complete ? RecordState::kWhole : RecordState::kCutShort;
}

std::optional<std::string> RecordStateLine(RecordState state) {
  switch (state) {
    case RecordState::kCutShort:
      return "TransactionRecord=CutShort";
    case RecordState::kEmpty:
      return "TransactionRecord=Empty";
    case RecordState::kUnreadable:
      return "TransactionRecord=Unreadable";
    default:
      return std::nullopt;
  }
}

std::optional<OpenTransaction> LookAtOpenTransaction(platform::Disk& disk,
                                                     const std::string& root_prefix) {
  try {
    std::optional<TransactionRecord> record = ReadTransactionRecord(disk, root_prefix);
    if (!record) return std::nullopt;
    const RecordState state = RecordStateOf(*record);
    return OpenTransaction{state, std::move(*record)};
  } catch (const ToolError&) {
    // The record stays empty here, so the inventory still prints an OpenTransaction= line, without
    // an id.
    return OpenTransaction{RecordState::kUnreadable, {}};
  }
}

std::vector<std::string> OpenTransactionLines(const OpenTransaction& open) {
  std::vector<std::string> lines{"OpenTransaction=" + DisplayText(open.record.id)};
  if (const std::optional<std::string> state = RecordStateLine(open.state)) {
    lines.push_back(*state);
  }
  return lines;
}

bool IsTransactionBackup(const OpenTransaction& open, const std::string& copy_name) {
  // With no names to compare, each copy counts as part of the transaction.
  if (open.state == RecordState::kUnreadable) return true;
  for (const std::string& backup : open.record.backups) {
    // By its file name: a record the other build wrote has the other delimiter.
    const std::size_t last = backup.find_last_of("/\\");
    if (backup.substr(last == std::string::npos ? 0 : last + 1) == copy_name) return true;
  }
  // Covers a record cut before the copy's Backup line: the name is rebuilt from the copy's own
  // stem and the record's id, and must match exactly.
  const std::optional<SetFileName> name = ParseSetFileName(copy_name);
  return !open.record.id.empty() && name && name->role == SetFileRole::kCopy &&
         copy_name == BackupCopyName(name->stem, open.record.id);
}

}  // namespace corvane
