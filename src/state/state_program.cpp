#include "state/state_program.h"

#include <span>

#include "frontend/front_end.h"
#include "install/installation.h"
#include "install/root.h"
#include "layout/record_size.h"
#include "platform/ascii.h"
#include "platform/tool_error.h"
#include "state/dsc_resource.h"
#include "state/plan_report.h"
#include "state/state_document.h"
#include "state/state_export.h"
#include "state/state_plan.h"
#include "write/file_transaction.h"
#include "write/transaction_record.h"

namespace corvane {

namespace {

constexpr const char kUsage[] =
    "Use corvane-state ROOT STATE [--skip-missing] [--exact] [--apply], export ROOT [FILE.dat ...] "
    "[--without-paths] or recover ROOT [--apply].";

struct PlanArguments {
  std::string root;
  std::string document;
  bool apply = false;
  bool skip_missing = false;
  bool exact = false;
};

// The flag an argument names; null when it names none.
bool* PlanFlag(PlanArguments& accepted, const std::string& argument) {
  if (argument == "--apply") return &accepted.apply;
  if (argument == "--skip-missing") return &accepted.skip_missing;
  if (argument == "--exact") return &accepted.exact;
  return nullptr;
}

PlanArguments AcceptPlanArguments(const Arguments& args) {
  if (args.size() < 2 || args.size() > 5) throw ToolError(kUsage);
  PlanArguments accepted{args[0], args[1]};
  for (std::size_t i = 2; i < args.size(); ++i) {
    bool* flag = PlanFlag(accepted, args[i]);
    if (flag == nullptr || *flag) throw ToolError(kUsage);
    *flag = true;
  }
  return accepted;
}

// An apply with --exact while the document leaves records as they are.
std::string UnmanagedRefusal(const std::string& document_name, std::size_t count) {
  return document_name + ": no block selects a record of a file the document names (" +
         std::to_string(count) +
         " in all); --exact applies only a document that selects every one.";
}

std::vector<TransactionFileChange> ChangedFiles(StatePlan& plan) {
  std::vector<TransactionFileChange> changes;
  for (PlannedFile& file : plan.files) {
    if (!file.Changed()) continue;
    changes.push_back(
        {file.target, std::move(file.before), std::move(file.after), file.record_size});
  }
  return changes;
}

void RunPlan(const Arguments& args, Output& out, const CommitEnvironment& environment) {
  const PlanArguments accepted = AcceptPlanArguments(args);
  // The root is refused, as every program refuses it, before the document
  // is read.
  ResolveRoot(accepted.root);
  const StateDocument document = LoadStateDocument(accepted.document);
  StatePlan plan =
      PlanDocument(accepted.root, accepted.document, document,
                   PlanOptions{.skip_missing = accepted.skip_missing, .exact = accepted.exact});
  if (accepted.apply && !plan.unmanaged.empty()) {
    throw ToolError(UnmanagedRefusal(accepted.document, plan.unmanaged.size()));
  }
  if (!accepted.apply || !plan.Changed()) {
    // Held until the whole change is printed: a value that cannot be
    // formatted still refuses with nothing on standard output.
    StringOutput held;
    PrintPlan(held, plan);
    out.Write(held.Text());
    return;
  }
  const CommittedTransaction committed = CommitFiles(plan.root, ChangedFiles(plan), environment);
  out.BeginAppliedReport();
  out.Line("Action=Applied");
  out.Line("Transaction=" + committed.id);
  PrintSkipped(out, plan);
  for (std::size_t i = 0; i < committed.files.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    out.Line("Backup." + n + "=" + committed.files[i].backup_path);
    out.Line("DataSHA256." + n + "=" + committed.files[i].digest);
  }
}

void RunExport(const Arguments& args, Output& out) {
  if (args.size() < 2) {
    throw ToolError("Use corvane-state export ROOT [FILE.dat ...] [--without-paths].");
  }
  std::vector<std::string> files;
  bool without_paths = false;
  for (std::size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--without-paths") {
      without_paths = true;
    } else {
      files.push_back(args[i]);
    }
  }
  ExportState(out, args[1], files, without_paths);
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

void RunRecover(const Arguments& args, Output& out, const CommitEnvironment& environment) {
  const bool apply = args.size() == 3 && args[2] == "--apply";
  if (args.size() != 2 && !apply) throw ToolError("Use corvane-state recover ROOT [--apply].");
  const OpenedInstallation installation =
      OpenInstallation(args[1], InstallAccess::kQualifiedBinary);
  // The record names each file's path, so record sizes come from records.112
  // alone: velkor.dat may be one of the files a cut replacement left absent.
  const Recovery recovery = RecoverTransaction(installation.root, *installation.profile,
                                               DeclaredRecordSizeOf, apply, environment);
  if (!recovery.open) {
    out.Line("Action=Unchanged");
    return;
  }
  if (apply) out.BeginAppliedReport();
  out.Line(apply ? "Action=Applied" : "Action=Plan");
  out.Line("Transaction=" + DisplayText(recovery.id));
  if (const std::optional<std::string> state = RecordStateLine(recovery.record)) out.Line(*state);
  for (std::size_t i = 0; i < recovery.files.size(); ++i) {
    out.Line(std::string(RecoveredKey(recovery.files[i].state)) + "." + std::to_string(i + 1) +
             "=" + recovery.files[i].path);
  }
  // When the record's removal is all there is to do, it is said.
  if (recovery.record_only) {
    out.Line(std::string(apply ? "Removed=" : "Remove=") + kTransactionRecordName);
  }
  if (!apply) out.Line("RequiresStopped=true");
}

ProgramFrontEnd StateFrontEnd() {
  ProgramFrontEnd program;
  program.name = "corvane-state";
  program.summary = "an installation's configuration as a document, one transaction";
  program.forms = {"export ROOT [FILE.dat ...] [--without-paths]",
                   "ROOT STATE [--skip-missing] [--exact] [--apply]", "recover ROOT [--apply]",
                   "dsc get|test|set|export"};
  program.notes = {
      "A document is blocks such as [set-record mbases.dat], [set-config], [set-server PROTOCOL],",
      "[set-archive EXT OSTYPE] and [ban-event], each followed by that command's request.",
      "The plan shows every field that changes; --apply commits every file or none.",
      "--exact also lists each record of a named file that no block selects (Unmanaged.N=).",
  };
  return program;
}

void RunState(const Arguments& args, Output& out, const CommitEnvironment& environment) {
  const std::string word = AsciiLower(args[0]);
  if (word == "export") {
    RunExport(args, out);
  } else if (word == "dsc") {
    RunDsc(args, out, environment);
  } else if (word == "recover") {
    RunRecover(args, out, environment);
  } else {
    RunPlan(args, out, environment);
  }
}

}  // namespace

int RunStateProgram(const Arguments& args, Output& out, Output& err,
                    const CommitEnvironment& environment) {
  return RunFrontEnd(StateFrontEnd(), args, out, err, [&] {
    RunState(args, out, environment);
    return 0;
  });
}

}  // namespace corvane
