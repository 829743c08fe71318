#include "state/state_program.h"

#include <optional>
#include <span>

#include "frontend/front_end.h"
#include "install/installation.h"
#include "install/root.h"
#include "layout/record_size.h"
#include "platform/ascii.h"
#include "platform/text_file.h"
#include "platform/tool_error.h"
#include "state/dsc_resource.h"
#include "state/plan_digest.h"
#include "state/plan_report.h"
#include "state/state_document.h"
#include "state/state_export.h"
#include "state/state_json.h"
#include "state/state_plan.h"
#include "write/file_transaction.h"
#include "write/transaction_record.h"

namespace corvane {

namespace {

constexpr const char kUsage[] =
    "Use corvane-state ROOT STATE [--skip-missing] [--exact] [--json] [--detailed-exitcode | "
    "--apply [--expect-plan DIGEST]], export ROOT [FILE.dat ...] [--without-paths] or recover "
    "ROOT [--apply] [--json].";

constexpr const char kRecoverUsage[] = "Use corvane-state recover ROOT [--apply] [--json].";

// What STATE "-" reads from, and what the messages call it.
constexpr const char kStandardInputName[] = "standard input";

// One run of the program: its arguments, where it writes and reads.
struct StateRun {
  const Arguments& args;
  Output& out;
  Output& err;
  const CommitEnvironment& environment;
  const StateInput& input;
};

struct PlanArguments {
  std::string root;
  std::string document;
  bool apply = false;
  bool skip_missing = false;
  bool exact = false;
  bool json = false;
  bool detailed_exitcode = false;
  std::optional<std::string> expected_plan;
};

// The flag an argument names; null when it names none.
bool* PlanFlag(PlanArguments& accepted, const std::string& argument) {
  if (argument == "--apply") return &accepted.apply;
  if (argument == "--skip-missing") return &accepted.skip_missing;
  if (argument == "--exact") return &accepted.exact;
  if (argument == "--json") return &accepted.json;
  if (argument == "--detailed-exitcode") return &accepted.detailed_exitcode;
  return nullptr;
}

PlanArguments AcceptPlanArguments(const Arguments& args) {
  if (args.size() < 2) throw ToolError(kUsage);
  PlanArguments accepted{args[0], args[1]};
  for (std::size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--expect-plan" && i + 1 < args.size() && !accepted.expected_plan) {
      accepted.expected_plan = args[++i];
      continue;
    }
    bool* flag = PlanFlag(accepted, args[i]);
    if (flag == nullptr || *flag) throw ToolError(kUsage);
    *flag = true;
  }
  // --detailed-exitcode tells a plan's outcome, --expect-plan guards an apply.
  if (accepted.apply ? accepted.detailed_exitcode : accepted.expected_plan.has_value()) {
    throw ToolError(kUsage);
  }
  return accepted;
}

// The name the messages give the document.
std::string DocumentName(const std::string& argument) {
  return argument == "-" ? kStandardInputName : argument;
}

StateDocument ReadDocument(const std::string& argument, const StateInput& input) {
  if (argument != "-") return LoadStateDocument(argument);
  return ReadStateDocument(kStandardInputName, platform::JoinText(input()));
}

// Where a changing plan's closing lines begin: RequiresStopped=true, the
// last, and the Warning= line before it when there is one. Every plan of
// the programs ends with them, so PlanSHA256= goes just before.
std::size_t ClosingLinesAt(const std::string& text) {
  constexpr std::string_view kLast = "RequiresStopped=true\r\n";
  std::size_t at = text.size() - kLast.size();
  // The CR LF that ends the line before the last is at at - 2.
  const std::size_t previous = text.rfind("\r\n", at - 3);
  const std::size_t line = previous == std::string::npos ? 0 : previous + 2;
  if (std::string_view(text).substr(line).starts_with("Warning=")) at = line;
  return at;
}

// The plan's report, text or JSON. Held until the whole change is made: a
// value that cannot be formatted still refuses with nothing on standard
// output.
std::string PlanReport(const PlanArguments& accepted, const StatePlan& plan,
                       const StateDocument& document, const std::string& digest) {
  StringOutput held;
  if (accepted.json) {
    held.Line(JsonLine(PlanJson(plan, document, digest)));
    return held.Text();
  }
  PrintPlan(held, plan);
  std::string text = held.Text();
  if (plan.Changed()) text.insert(ClosingLinesAt(text), "PlanSHA256=" + digest + "\r\n");
  return text;
}

// The apply's report: the plan's change first (made before the commit, from
// the bytes the commit takes), then what the commit did.
void ApplyPlan(const PlanArguments& accepted, StatePlan& plan, const StateDocument& document,
               const std::string& digest, const StateRun& run) {
  std::optional<JsonObject> report;
  StringOutput change;
  if (accepted.json) {
    report = PlanJson(plan, document, digest);
  } else {
    PrintSkipped(change, plan);
    PrintFileChanges(change, plan);
  }
  const CommittedTransaction committed =
      CommitFiles(plan.root, ChangedFiles(plan), run.environment);
  run.out.BeginAppliedReport();
  if (report) {
    MarkApplied(*report, committed);
    run.out.Line(JsonLine(*report));
    return;
  }
  run.out.Line("Action=Applied");
  run.out.Line("Transaction=" + committed.id);
  run.out.Write(change.Text());
  for (std::size_t i = 0; i < committed.files.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    run.out.Line("Backup." + n + "=" + committed.files[i].backup_path);
    run.out.Line("DataSHA256." + n + "=" + committed.files[i].digest);
  }
}

int RunPlan(const StateRun& run) {
  const PlanArguments accepted = AcceptPlanArguments(run.args);
  // The root is refused, as every program refuses it, before the document
  // is read.
  ResolveRoot(accepted.root);
  const std::string name = DocumentName(accepted.document);
  const StateDocument document = ReadDocument(accepted.document, run.input);
  const PlanOptions options{.skip_missing = accepted.skip_missing, .exact = accepted.exact};
  // The digest's hashing of the document runs while the plan does.
  PlanDigester digester(*document.text, options);
  // The plan looks at the files through the disk the apply commits to.
  StatePlan plan = PlanDocument(accepted.root, name, document, options, run.environment);
  // The digest is left unfinished where nothing shows it: an unchanged plan
  // in text, with no digest to check.
  const bool shows_digest = accepted.json || accepted.expected_plan || plan.Changed();
  const std::string digest = shows_digest ? digester.Digest(plan) : "";
  if (accepted.expected_plan && *accepted.expected_plan != digest) {
    throw ToolError(kUnexpectedPlanRefusal);
  }
  if (accepted.apply && !plan.unmanaged.empty()) {
    throw ToolError(UnmanagedRefusal(name, plan.unmanaged.size()));
  }
  if (!accepted.apply || !plan.Changed()) {
    run.out.Write(PlanReport(accepted, plan, document, digest));
    return accepted.detailed_exitcode && plan.Changed() ? 1 : 0;
  }
  ApplyPlan(accepted, plan, document, digest, run);
  return 0;
}

int RunExport(const StateRun& run) {
  const Arguments& args = run.args;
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
  ExportState(run.out, args[1], files, without_paths);
  return 0;
}

void PrintRecovery(Output& out, const Recovery& recovery, bool apply) {
  if (!recovery.open) {
    out.Line("Action=Unchanged");
    return;
  }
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

int RunRecover(const StateRun& run) {
  const Arguments& args = run.args;
  bool apply = false;
  bool json = false;
  for (std::size_t i = 2; i < args.size(); ++i) {
    bool* flag = args[i] == "--apply" ? &apply : args[i] == "--json" ? &json : nullptr;
    if (flag == nullptr || *flag) throw ToolError(kRecoverUsage);
    *flag = true;
  }
  if (args.size() < 2) throw ToolError(kRecoverUsage);
  const OpenedInstallation installation =
      OpenInstallation(args[1], InstallAccess::kQualifiedBinary);
  // The record names each file's path, so record sizes come from records.112
  // alone: velkor.dat may be one of the files a cut replacement left absent.
  const Recovery recovery = RecoverTransaction(installation.root, *installation.profile,
                                               DeclaredRecordSizeOf, apply, run.environment);
  if (apply && recovery.open) run.out.BeginAppliedReport();
  if (json) {
    run.out.Line(JsonLine(RecoveryJson(recovery, apply)));
  } else {
    PrintRecovery(run.out, recovery, apply);
  }
  return 0;
}

// The operation words, matched without regard to ASCII case; any other first
// argument is a ROOT to plan on. `json` tells whether the operation answers
// --json, and so whether a refusal is also printed as JSON.
struct Operation {
  const char* word;
  int (*run)(const StateRun& run);
  bool json;
};

// corvane-state dsc OPERATION, the configuration engine's resource.
int RunDscOperation(const StateRun& run) {
  return RunDsc(run.args, run.out, run.err, run.environment, run.input);
}

constexpr Operation kOperations[] = {
    {"export", RunExport, false},
    {"recover", RunRecover, true},
    {"dsc", RunDscOperation, false},
};

constexpr Operation kPlanOperation = {"", RunPlan, true};

const Operation& OperationOf(const std::string& first) {
  const std::string word = AsciiLower(first);
  for (const Operation& operation : kOperations) {
    if (word == operation.word) return operation;
  }
  return kPlanOperation;
}

bool AsksForJson(const Arguments& args) {
  for (std::size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--json") return true;
  }
  return false;
}

// With --json a refusal is also one JSON object on standard output, so that
// an engine reads every outcome from one place; the error line stays.
int RunState(const StateRun& run) {
  const Operation& operation = OperationOf(run.args[0]);
  if (!operation.json || !AsksForJson(run.args)) return operation.run(run);
  try {
    return operation.run(run);
  } catch (const ToolError& error) {
    if (!run.out.CarriesAppliedReport()) {
      const std::string document = &operation == &kPlanOperation ? DocumentName(run.args[1]) : "";
      run.out.Line(JsonLine(RefusalJson(error.Message(), document)));
    }
    throw;
  }
}

ProgramFrontEnd StateFrontEnd() {
  ProgramFrontEnd program;
  program.name = "corvane-state";
  program.summary = "an installation's configuration as a document, one transaction";
  program.forms = {"export ROOT [FILE.dat ...] [--without-paths]",
                   "ROOT STATE [--skip-missing] [--exact] [--json] [--detailed-exitcode]",
                   "ROOT STATE [--skip-missing] [--exact] [--json] [--expect-plan DIGEST] --apply",
                   "recover ROOT [--apply] [--json]", "dsc get|test|set|export"};
  program.notes = {
      "A document is blocks such as [set-record mbases.dat], [set-config], [set-server PROTOCOL],",
      "[set-archive EXT OSTYPE] and [ban-event], each followed by that command's request.",
      "The plan shows every field that changes; --apply commits every file or none.",
      "--exact also lists each record of a named file that no block selects (Unmanaged.N=).",
      "STATE - reads the document from standard input; --json prints one JSON object.",
  };
  return program;
}

}  // namespace

int RunStateProgram(const Arguments& args, Output& out, Output& err,
                    const CommitEnvironment& environment, const StateInput& input) {
  return RunFrontEnd(StateFrontEnd(), args, out, err, [&] {
    return RunState(StateRun{args, out, err, environment, input});
  });
}

}  // namespace corvane
