/*
 * Turns a plan, the refusal of a request or a recovery into the JSON object of the machine report,
 * and that object into its one line of text. PlanJson walks the plan's changed files; for each,
 * FileJson compares the before and after images and gives every field change its record key and
 * document line. An apply has no builder of its own: MarkApplied fills in the object PlanJson
 * made, so PlanJson must come first. Credential values are left out while the object is built, so
 * no later step has to filter them.
 */
#include "state/state_json.h"

#include <charconv>
#include <map>

#include "layout/dat_catalog.h"
#include "layout/leaf_fields.h"
#include "layout/load_catalog.h"
#include "platform/ascii.h"
#include "platform/disk.h"
#include "platform/path_text.h"
#include "state/field_changes.h"
#include "state/record_keys.h"
#include "write/transaction_record.h"
#include "write/writer_lock.h"

namespace corvane {

namespace {

constexpr int kFormatVersion = 1;

JsonObject Skipped(const StatePlan& plan) {
  JsonObject skipped = JsonObject::array();
  for (const SkippedField& field : plan.skipped) {
    JsonObject entry = {
        {"line", field.line}, {"file", field.file}, {"field", DisplayText(field.field)}};
    // The entry still names the field and its line, but "secret" stands where "value" would, so a
    // credential's text never enters the report.
    if (IsCredentialField(field.field)) {
      entry["secret"] = true;
    } else {
      entry["value"] = DisplayText(field.value);
    }
    skipped.push_back(std::move(entry));
  }
  return skipped;
}

// A record's key (record_keys.h) as an object of its fields' value texts;
// null for a file without a key.
JsonObject KeyObject(const std::vector<KeyValue>& key) {
  // Gives JSON null, not an empty object, so a reader can tell a file without a key by one test.
  if (key.empty()) return nullptr;
  JsonObject object = JsonObject::object();
  for (const KeyValue& field : key) object[field.field] = field.value;
  return object;
}

JsonObject Unmanaged(const StatePlan& plan) {
  JsonObject unmanaged = JsonObject::array();
  for (const UnmanagedRecord& record : plan.unmanaged) {
    unmanaged.push_back(
        {{"file", record.file}, {"record", record.record}, {"key", KeyObject(record.key)}});
  }
  return unmanaged;
}

// The record's key as the plan leaves it, or as it was for a record the
// plan removes.
JsonObject KeyJson(const TDataFile& row, const TRecordType& type, const PlannedFile& file,
                   std::int64_t record) {
  // The quotient is the number of records in the after image. With a Size of 100 and 300 bytes
  // after, record 2 is read from after; record 3, which only a longer before image can hold, is
  // read from before.
  const Bytes& image =
      record < static_cast<std::int64_t>(file.after.size()) / type.Size ? file.after : file.before;
  return KeyObject(RecordKey(row, type, image, record));
}

JsonObject ChangeJson(const FieldChange& change, const FileChange& file, JsonObject key,
                      std::size_t line) {
  JsonObject entry = {{"record", change.record}, {"key", std::move(key)}};
  // Record numbers start at 0, so with 2 records before and 3 after, record 2 is "created"; with 3
  // before and 2 after, it is "removed". Either key is left out when it does not apply, never
  // written as false.
  if (change.record >= file.records_before) entry["created"] = true;
  if (change.record >= file.records_after) entry["removed"] = true;
  entry["line"] = line;
  entry["field"] = change.field;
  // Returns before the values are added: a secret change shows only that the field changes.
  if (change.secret) {
    entry["secret"] = true;
    return entry;
  }
  if (change.before) entry["before"] = *change.before;
  if (change.after) entry["after"] = *change.after;
  return entry;
}

// `index` is the file's place in plan.files, which the line lookup needs too, not its place in the
// report's "files".
JsonObject FileJson(const StatePlan& plan, std::size_t index, FieldLines& lines) {
  const PlannedFile& planned = plan.files[index];
  const TDataFile row = RequireDataFile(planned.name);
  const TRecordType& type = RecordTypeOf(*plan.catalog, row);
  const FileChange change = CollectFileChange(type, planned.before, planned.after);
  JsonObject changes = JsonObject::array();
  std::map<std::int64_t, JsonObject> keys;  // each record's key, made once
  for (const FieldChange& field : change.changes) {
    auto key = keys.find(field.record);
    if (key == keys.end()) {
      key = keys.emplace(field.record, KeyJson(row, type, planned, field.record)).first;
    }
    changes.push_back(
        ChangeJson(field, change, key->second, lines.LineOf(index, field.record, field.field)));
  }
  JsonObject warnings = JsonObject::array();
  for (const std::string& warning : planned.warnings) warnings.push_back(warning);
  // "target", "refusal" and "warnings" are the Target=, Refusal= and
  // Warning= lines of the text (plan_report.h): what the apply would meet.
  return {{"file", planned.name},
          {"target", DisplayText(planned.apply_target)},
          {"refusal", planned.refusal ? JsonObject(*planned.refusal) : JsonObject()},
          {"warnings", std::move(warnings)},
          {"recordsBefore", change.records_before},
          {"recordsAfter", change.records_after},
          {"changedFields", change.changed_fields},
          {"hiddenBytesChanged", change.hidden_bytes_changed},
          {"backup", nullptr},
          {"sha256", nullptr},
          {"changes", std::move(changes)}};
}

// The document line a message names: "DOCUMENT line N: ...".
std::optional<std::size_t> NamedLine(const std::string& message, const std::string& document) {
  const std::string prefix = document + " line ";
  // An empty name would leave the prefix " line ", which names no document, so it is turned away
  // first.
  if (document.empty() || !message.starts_with(prefix)) return std::nullopt;
  const char* begin = message.data() + prefix.size();
  const char* end = message.data() + message.size();
  std::size_t line = 0;
  const auto [at, fault] = std::from_chars(begin, end, line);
  if (fault != std::errc() || at == begin || at == end || *at != ':') return std::nullopt;
  return line;
}

// "TransactionRecord=CutShort" gives "CutShort"; a whole record "Whole".
std::string RecordStateWord(RecordState state) {
  const std::optional<std::string> line = RecordStateLine(state);
  // Were there no '=', npos + 1 would wrap to 0 and the whole line would be kept.
  return line ? line->substr(line->find('=') + 1) : "Whole";
}

}  // namespace

JsonObject PlanJson(const StatePlan& plan, const StateDocument& document,
                    const std::string& plan_digest) {
  const bool changed = plan.Changed();
  JsonObject warnings = JsonObject::array();
  // As in the text report: the apply would be refused.
  if (changed && TransactionIsOpen(platform::SystemDisk(), platform::JoinPath(plan.root, ""))) {
    warnings.push_back(kOpenTransactionRefusal);
  }
  FieldLines lines(document, plan);
  JsonObject files = JsonObject::array();
  for (std::size_t i = 0; i < plan.files.size(); ++i) {
    // Unchanged files get no entry, so the two lists can differ in position: if only plan file 1
    // changes, it becomes the report's files[0].
    if (plan.files[i].Changed()) files.push_back(FileJson(plan, i, lines));
  }
  return {{"formatVersion", kFormatVersion},
          {"action", changed ? "plan" : "unchanged"},
          {"changed", changed},
          {"requiresStopped", changed},
          {"planSha256", plan_digest},
          {"transaction", nullptr},
          {"warnings", std::move(warnings)},
          {"skipped", Skipped(plan)},
          {"unmanaged", Unmanaged(plan)},
          {"files", std::move(files)}};
}

// Backups and digests are matched by position, not by name, so committed.files must follow the
// order of the report's "files". The loop stops at the shorter list, and entries beyond it keep
// their nulls.
void MarkApplied(JsonObject& report, const CommittedTransaction& committed) {
  report["action"] = "applied";
  report["transaction"] = committed.id;
  JsonObject& files = report["files"];
  for (std::size_t i = 0; i < committed.files.size() && i < files.size(); ++i) {
    files[i]["backup"] = committed.files[i].backup_path;
    files[i]["sha256"] = committed.files[i].digest;
  }
}

JsonObject RefusalJson(const std::string& message, const std::string& document_name) {
  JsonObject refusal = {
      {"formatVersion", kFormatVersion}, {"action", "refused"}, {"message", message}};
  if (const std::optional<std::size_t> line = NamedLine(message, document_name)) {
    refusal["line"] = *line;
  }
  return refusal;
}

const char* RecoveredKey(RecoveredState state) {
  switch (state) {
    case RecoveredState::kRestore:
      return "Restore";
    case RecoveredState::kRestored:
      return "Restored";
    case RecoveredState::kAbsent:
      return "Absent";
    case RecoveredState::kPlaced:
      return "Placed";
    case RecoveredState::kAlreadyOld:
      return "Old";
    case RecoveredState::kNew:
      return "New";
    default:
      return "Untouched";
  }
}

JsonObject RecoveryJson(const Recovery& recovery, bool apply) {
  JsonObject files = JsonObject::array();
  for (const RecoveredFile& file : recovery.files) {
    files.push_back({{"file", file.path}, {"state", RecoveredKey(file.state)}});
  }
  // Without an open transaction the action is "unchanged" even when `apply` is set, as there is
  // nothing to recover.
  const char* action = !recovery.open ? "unchanged" : apply ? "applied" : "plan";
  return {{"formatVersion", kFormatVersion},
          {"action", action},
          {"transaction", recovery.open ? JsonObject(DisplayText(recovery.id)) : JsonObject()},
          {"transactionRecord",
           recovery.open ? JsonObject(RecordStateWord(recovery.record)) : JsonObject()},
          {"requiresStopped", recovery.open && !apply},
          {"recordOnly", recovery.open && recovery.record_only},
          {"files", std::move(files)}};
}

std::string JsonLine(const JsonObject& object) {
  // Indent -1 keeps the object on one line, and line breaks inside strings are escaped. The
  // replace handler matters because dump's default one throws on bytes that are not UTF-8.
  return object.dump(-1, ' ', true, JsonObject::error_handler_t::replace);
}

}  // namespace corvane
