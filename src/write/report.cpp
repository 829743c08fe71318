#include "write/report.h"

#include "platform/path_text.h"
#include "platform/tool_error.h"
#include "write/target_rules.h"
#include "write/writer_lock.h"

namespace corvane {

namespace {

void PrintLine(Output& out, const std::string& key, const std::string& value) {
  out.Line(key + "=" + value);
}

void PrintLines(Output& out, const std::vector<ReportLine>& lines) {
  for (const ReportLine& line : lines) PrintLine(out, line.key, line.value);
}

// Sets `digest` to that of the new bytes, which the commit's verification
// takes from the disk.
std::string Commit(const DatWrite& write, std::string& digest,
                   const CommitEnvironment& environment) {
  std::string backup_path;
  if (write.target_absent) {
    CommitAbsentDat(write.root, write.target, write.updated, write.record_size, environment,
                    &digest);
    return backup_path;
  }
  if (write.record_size == 0) {
    return WriteDat(backup_path, write.root, write.target, write.current, write.updated,
                    environment, &digest);
  }
  return WriteDatRecords(backup_path, write.root, write.target, write.current, write.updated,
                         write.record_size, environment, &digest);
}

}  // namespace

WriteOutcome ReportDatWrite(Output& out, const WriteReport& report, const DatWrite& write,
                            bool apply, const CommitEnvironment& environment) {
  // Equal bytes are equal digests.
  if (write.updated == write.current && !write.target_absent) {
    PrintLine(out, "Action", "Unchanged");
    PrintLines(out, report.unchanged_lines);
    return WriteOutcome::kUnchanged;
  }
  if (!apply) {
    PrintLine(out, "Action", "Plan");
    PrintLine(out, "Operation", report.operation);
    PrintLines(out, report.plan_lines);
    // The apply would be refused: a plan looks only whether the record exists.
    if (TransactionIsOpen(*environment.disk, platform::JoinPath(write.root, ""))) {
      PrintLine(out, "Warning", kOpenTransactionRefusal);
    }
    PrintLine(out, "RequiresStopped", "true");
    return WriteOutcome::kPlanned;
  }
  // Nothing of the applied report is printed before the commit has succeeded.
  std::string new_digest;
  const std::string backup_path = Commit(write, new_digest, environment);
  out.BeginAppliedReport();
  PrintLine(out, "Action", "Applied");
  PrintLine(out, "Operation", report.operation);
  PrintLines(out, report.applied_lines);
  PrintLine(out, "Backup", backup_path);
  PrintLine(out, report.digest_key, new_digest);
  return WriteOutcome::kApplied;
}

ApplyTarget CheckApplyTarget(const DatWrite& write, const CommitEnvironment& environment) {
  ApplyTarget target{write.target, std::nullopt};
  try {
    // In the order of the commit's own calls (Commit above).
    if (write.record_size != 0) CheckRecordBound(write.updated.size(), write.record_size);
    target.path = CommitTargetOf(write.target, environment);
    // An absent target has no size of its own to keep (CommitAbsentDat).
    const std::size_t inspected = write.target_absent ? write.updated.size() : write.current.size();
    CheckWorkingTarget(write.root, target.path, inspected, write.updated.size(), write.record_size,
                       *environment.disk, write.target_absent);
    // Then the writer lock, which refuses while a transaction is open.
    if (TransactionIsOpen(*environment.disk, platform::JoinPath(write.root, ""))) {
      throw ToolError(kOpenTransactionRefusal);
    }
  } catch (const ToolError& refusal) {
    target.refusal = refusal.Message();
  }
  return target;
}

WriteOutcome ReportDatWrite(Output& out, const WriteReport& report, const DatWrite& write,
                            bool apply, WritePreview* preview) {
  if (preview == nullptr) return ReportDatWrite(out, report, write, apply);
  // The preview takes the place of the commit: this report plans only.
  const WriteOutcome outcome = ReportDatWrite(out, report, write, false);
  preview->Show(out, write);
  return outcome;
}

}  // namespace corvane
