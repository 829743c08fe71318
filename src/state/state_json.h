#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "state/state_document.h"
#include "state/state_plan.h"
#include "write/file_transaction.h"

namespace corvane {

// corvane-state's machine report (--json)
// =======================================
//
// One JSON object on one line of standard output, the only thing on it, in
// format version 1 (schema/corvane-state.schema.json holds the whole
// format; man/corvane-state.1 describes it). Every string is ASCII: the
// value texts are `list`'s (escaped as it escapes them), and a byte of a
// path or message that is not UTF-8 becomes U+FFFD, written as \ufffd.
//
// A plan or apply:
//   {"formatVersion":1, "action":"plan"|"unchanged"|"applied",
//    "changed", "requiresStopped", "planSha256", "transaction",
//    "warnings", "skipped", "unmanaged", "files":[{"file", "target",
//    "refusal", "warnings", "recordsBefore", "recordsAfter", "changedFields",
//    "hiddenBytesChanged", "backup", "sha256", "changes":[...]}]}
// A refusal:
//   {"formatVersion":1, "action":"refused", "message", "line"}
// A recovery:
//   {"formatVersion":1, "action":"unchanged"|"plan"|"applied",
//    "transaction", "transactionRecord", "requiresStopped", "recordOnly",
//    "files":[{"file", "state"}]}

using JsonObject = nlohmann::ordered_json;

// The report's object of a plan, with "action" "plan" (or "unchanged"), and
// its open-transaction warning; raises ToolError where the text report
// would. `document` is the one the plan ran.
JsonObject PlanJson(const StatePlan& plan, const StateDocument& document,
                    const std::string& plan_digest);

// The same object made the report of the apply that committed it.
void MarkApplied(JsonObject& report, const CommittedTransaction& committed);

// A refusal's object: `message` as the error line gives it after
// "corvane-state: ", and "line", the document line it names when it names
// one ("DOCUMENT line N: ..." with DOCUMENT `document_name`).
JsonObject RefusalJson(const std::string& message, const std::string& document_name);

// The word of a recovered file's state: the text report's key (Restore.N=)
// and the machine report's "state".
const char* RecoveredKey(RecoveredState state);

// The recovery's object.
JsonObject RecoveryJson(const Recovery& recovery, bool apply);

// The one line the object is printed as, without its line end.
std::string JsonLine(const JsonObject& object);

}  // namespace corvane
