/*
 * Turns one JSON instance into the JSON lines that answer a get, test, set or export. The first
 * three share a path: PlanInstance parses the instance, plans its document and sends the warnings
 * to err, then InstanceState reads the installation and Lines formats the result; export skips the
 * plan. An answer reaches out in a single write after all its parts exist, so a ToolError raised
 * on the way leaves no partial answer. RunDscOperation wraps every operation to put the error line
 * on err before the ToolError goes on to the caller.
 */
#include "state/dsc_resource.h"

#include <string>
#include <vector>

#include "install/root.h"
#include "platform/tool_error.h"
#include "state/dsc_instance.h"
#include "state/plan_digest.h"
#include "state/plan_report.h"
#include "state/state_export.h"
#include "state/state_json.h"
#include "state/state_plan.h"
#include "write/file_transaction.h"

namespace corvane {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char kDscUsage[] =
    "Use corvane-state dsc get|test|set|export, the instance on standard input.";

// Everything here dates from planning. After a commit, digest and report still describe the plan
// that was applied, not the files as they have become.
struct PlannedInstance {
  DscInstance instance;
  PlanOptions options;
  StatePlan plan;
  std::string digest;  // plan_digest.h
  Json report;         // the --json report of the plan (state_json.h)
};

// The engine's warning lines, before the answer: the plan's own warnings
// (an open transaction) and each field skipMissing left out, as the plan's
// Skipped line (plan_report.h), a credential's value never shown.
void Warn(const PlannedInstance& planned, Output& err) {
  // The report is const here, and nlohmann's const operator[] needs the key to exist, so PlanJson
  // must supply "warnings" even when there are none.
  for (const Json& warning : planned.report["warnings"]) {
    err.Line(JsonLine(Json{{"warn", warning}}));
  }
  StringOutput skipped;
  PrintSkipped(skipped, planned.plan);
  std::string_view lines = skipped.Text();
  // Each pass takes the text up to a CR LF and steps over those two bytes: "A\r\nB\r\n" gives the
  // warnings A and B. Text after the last CR LF would be dropped, so PrintSkipped has to end each
  // line.
  for (std::size_t end; (end = lines.find("\r\n")) != std::string_view::npos;
       lines.remove_prefix(end + 2)) {
    // A skipped line is 8-bit text, while a JSON string must be UTF-8, so a lone byte E9 has to
    // become C3 A9 first.
    err.Line(JsonLine(Json{{"warn", JsonText(lines.substr(0, end))}}));
  }
}

// Common first half of get, test and set. A refusal in here comes before Warn, so err then gets
// the error line alone; a refusal made later by Set follows any warnings.
PlannedInstance PlanInstance(std::string_view input, Output& err,
                             const CommitEnvironment& environment) {
  PlannedInstance planned{ParseDscInstance(input, InstanceUse::kDocument), {}, {}, {}, {}};
  const DscInstance& instance = planned.instance;
  // The root is refused, as the plan's own command line refuses it, before
  // the document is read.
  ResolveRoot(instance.root);
  const StateDocument document = LoadInstanceDocument(instance);
  planned.options = PlanOptions{.skip_missing = instance.skip_missing, .exact = instance.exact};
  // The digest takes in the document's text and the options as well as the plan, so a set must
  // repeat the options under which its expected digest was made.
  PlanDigester digester(*document.text, planned.options);
  planned.plan =
      PlanDocument(instance.root, instance.DocumentName(), document, planned.options, environment);
  // PlanJson puts the digest into the report, so it has to be computed first.
  planned.digest = digester.Digest(planned.plan);
  planned.report = PlanJson(planned.plan, document, planned.digest);
  Warn(planned, err);
  return planned;
}

// corvane-state export of the files the plan names, as they are now.
std::string ExportOfNamedFiles(const DscInstance& instance, const StatePlan& plan) {
  std::vector<std::string> names;
  for (const PlannedFile& file : plan.files) names.push_back(file.name);
  // An empty list asks ExportState for its default files, as Export does below. Without this
  // return, a document that names no file would be answered with the whole installation's export.
  if (names.empty()) return {};
  StringOutput exported;
  ExportState(exported, instance.root, names, false);
  return exported.Text();
}

// The state of the installation for the instance, with the plan's digest.
Json InstanceState(const PlannedInstance& planned) {
  // The export is read from disk during this call, so a caller that writes must commit first. root
  // is already UTF-8 and goes in as it stands; the exported text is 8-bit and needs JsonText.
  const DscInstance& instance = planned.instance;
  return Json{{"root", instance.root},
              {"document", JsonText(ExportOfNamedFiles(instance, planned.plan))},
              {"skipMissing", instance.skip_missing},
              {"exact", instance.exact},
              {"planSha256", planned.digest}};
}

// The properties not in the desired state, or those a set changed.
Json DifferingProperties(const DscInstance& instance, bool differs) {
  // A default Json is null, so the explicit array is what makes "no difference" print as [].
  Json properties = Json::array();
  if (differs) properties.push_back(instance.DocumentProperty());
  return properties;
}

std::string Lines(const std::vector<Json>& values) {
  std::string text;
  for (const Json& value : values) text += JsonLine(value) + "\r\n";
  return text;
}

std::string Get(std::string_view input, Output& err, const CommitEnvironment& environment) {
  const PlannedInstance planned = PlanInstance(input, err, environment);
  Json state = InstanceState(planned);
  // The plan serves only to list what a set would change; nothing is committed on this path.
  state["pendingChanges"] = planned.report["files"];
  state["_inDesiredState"] = nullptr;
  return Lines({state});
}

std::string Test(std::string_view input, Output& err, const CommitEnvironment& environment) {
  const PlannedInstance planned = PlanInstance(input, err, environment);
  // One value feeds both lines, so they cannot disagree: a changed plan gives false and
  // ["document"] or ["path"], an unchanged one true and [].
  const bool changed = planned.plan.Changed();
  Json state = InstanceState(planned);
  state["pendingChanges"] = planned.report["files"];
  state["_inDesiredState"] = !changed;
  return Lines({state, DifferingProperties(planned.instance, changed)});
}

// As corvane-state ROOT STATE --apply [--expect-plan DIGEST], in its order.
void Set(std::string_view input, Output& out, Output& err, const CommitEnvironment& environment) {
  PlannedInstance planned = PlanInstance(input, err, environment);
  const DscInstance& instance = planned.instance;
  // Without planSha256 in the instance any plan is accepted. The digests are compared as exact
  // strings, before anything is written.
  if (instance.expected_plan && *instance.expected_plan != planned.digest) {
    throw ToolError(kUnexpectedPlanRefusal);
  }
  // get and test still answer for such a plan; only set refuses it, with the number of unselected
  // records in the message.
  if (!planned.plan.unmanaged.empty()) {
    throw ToolError(UnmanagedRefusal(instance.DocumentName(), planned.plan.unmanaged.size()));
  }
  const bool changed = planned.plan.Changed();
  Json transaction = nullptr;
  if (changed) {
    // The commit must come before InstanceState below, so that the answer shows the files as
    // written. If it throws, the applied report is not begun and no answer is written.
    transaction = CommitFiles(planned.plan.root, ChangedFiles(planned.plan), environment).id;
    out.BeginAppliedReport();
  }
  Json state = InstanceState(planned);
  // Replaced by an empty list without planning again, since planned.report still lists the changes
  // just applied.
  state["pendingChanges"] = Json::array();
  state["transaction"] = transaction;
  state["_inDesiredState"] = nullptr;
  out.Write(Lines({state, DifferingProperties(instance, changed)}));
}

std::string Export(std::string_view input) {
  // Any document, path or option in the instance has no effect here: the empty name list selects
  // the default files, and the answer carries root and document alone.
  const DscInstance instance = ParseDscInstance(input, InstanceUse::kRootOnly);
  StringOutput exported;
  ExportState(exported, instance.root, {}, false);
  return Lines({Json{{"root", instance.root}, {"document", JsonText(exported.Text())}}});
}

// Must name the same words as RunOperation. A word missing here would run on empty input and be
// refused as bad JSON; a word missing there would read the input and then get the usage message.
bool IsOperation(std::string_view word) {
  return word == "get" || word == "test" || word == "set" || word == "export";
}

// Set receives out itself because it also begins the applied report; the others return their text,
// which is written once complete. The last branch also catches the empty operation RunDsc passes
// for a wrong argument count.
void RunOperation(std::string_view operation, std::string_view input, Output& out, Output& err,
                  const CommitEnvironment& environment) {
  if (operation == "get") {
    out.Write(Get(input, err, environment));
  } else if (operation == "test") {
    out.Write(Test(input, err, environment));
  } else if (operation == "set") {
    Set(input, out, err, environment);
  } else if (operation == "export") {
    out.Write(Export(input));
  } else {
    throw ToolError(kDscUsage);
  }
}

}  // namespace

void RunDscOperation(std::string_view operation, std::string_view input, Output& out, Output& err,
                     const CommitEnvironment& environment) {
  try {
    RunOperation(operation, input, out, err, environment);
  } catch (const ToolError& error) {
    // Written and flushed before the rethrow, so this line precedes the message the front end
    // writes to the same stream. Exceptions of other types pass through without an error line.
    err.Line(JsonLine(Json{{"error", error.Message()}}));
    err.Flush();
    throw;
  }
}

int RunDsc(const Arguments& args, Output& out, Output& err, const CommitEnvironment& environment,
           const StateInput& input) {
  // A call that names no operation is refused without waiting for input.
  const std::string operation = args.size() == 2 ? args[1] : std::string();
  // input() is called only for a known word. With {"dsc", "tset"} or a third argument it is not,
  // and RunOperation refuses the call with the usage message.
  RunDscOperation(operation, IsOperation(operation) ? input() : std::string(), out, err,
                  environment);
  return 0;
}

}  // namespace corvane
