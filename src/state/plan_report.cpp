/*
 * Turns a StatePlan into the lines of its text report, only reading the plan. PrintPlan sets the
 * order: the action, then skipped fields and unmanaged records, and for a changed plan the file
 * changes and closing lines. PrintFileChanges walks the files twice, first to number the changed
 * ones, then to give each its apply lines and field-level change.
 */
#include "state/plan_report.h"

#include "change/record_change.h"
#include "layout/dat_catalog.h"
#include "layout/leaf_fields.h"
#include "layout/load_catalog.h"
#include "platform/ascii.h"
#include "platform/disk.h"
#include "platform/path_text.h"
#include "write/writer_lock.h"

namespace corvane {

void PrintApplyLines(Output& out, const PlannedFile& file) {
  out.Line("Target=" + DisplayText(file.apply_target));
  if (file.refusal) out.Line("Refusal=" + *file.refusal);
  for (const std::string& warning : file.warnings) out.Line("Warning=" + warning);
}

void PrintFileChanges(Output& out, const StatePlan& plan) {
  std::size_t number = 0;
  for (const PlannedFile& file : plan.files) {
    // The counter grows only for changed files: an unchanged first file and a changed second give
    // File.1 for the second.
    if (file.Changed()) out.Line("File." + std::to_string(++number) + "=" + file.name);
  }
  for (const PlannedFile& file : plan.files) {
    if (!file.Changed()) continue;
    out.Line("File=" + file.name);
    PrintApplyLines(out, file);
    // The catalog is dereferenced here, so a plan with a changed file must carry one.
    PrintRecordChange(out, RecordTypeOf(*plan.catalog, RequireDataFile(file.name)), file.before,
                      file.after);
  }
}

void PrintSkipped(Output& out, const StatePlan& plan) {
  for (const SkippedField& field : plan.skipped) {
    // This number is the field's line in the document, not a running count, so it may jump.
    std::string text =
        "Skipped." + std::to_string(field.line) + "=" + field.file + " " + DisplayText(field.field);
    if (!IsCredentialField(field.field)) text += "=" + DisplayText(field.value);
    out.Line(text);
  }
}

void PrintUnmanaged(Output& out, const StatePlan& plan) {
  for (std::size_t i = 0; i < plan.unmanaged.size(); ++i) {
    const UnmanagedRecord& unmanaged = plan.unmanaged[i];
    std::string line = "Unmanaged." + std::to_string(i + 1) + "=" + unmanaged.file + " " +
                       std::to_string(unmanaged.record);
    for (const KeyValue& field : unmanaged.key) {
      line += " " + field.field + "=" + DisplayText(field.value);
    }
    out.Line(line);
  }
}

void PrintPlan(Output& out, const StatePlan& plan) {
  out.Line(plan.Changed() ? "Action=Plan" : "Action=Unchanged");
  PrintSkipped(out, plan);
  PrintUnmanaged(out, plan);
  // An unchanged plan ends here, before the disk is asked about an open transaction.
  if (!plan.Changed()) return;
  PrintFileChanges(out, plan);
  // The apply would be refused: a plan looks only whether the record exists.
  if (TransactionIsOpen(platform::SystemDisk(), platform::JoinPath(plan.root, ""))) {
    out.Line(std::string("Warning=") + kOpenTransactionRefusal);
  }
  out.Line("RequiresStopped=true");
}

}  // namespace corvane
