#pragma once

#include <string_view>

#include "platform/arguments.h"
#include "platform/output.h"
#include "state/state_program.h"
#include "write/commit.h"

namespace corvane {

// corvane-state dsc OPERATION: the command resource Velkor.Corvane/State
// =====================================================================
//
// The configuration engine (DSC v3) runs `corvane-state dsc get`, `dsc test`,
// `dsc set` and `dsc export` as the resource manifest installed beside the
// program says (corvane-state.dsc.resource.json, made from
// src/state/corvane-state.dsc.resource.json.in), with one instance
// (dsc_instance.h) as JSON on standard input. Each answer is held until it
// is whole and then printed as JSON lines (one compact object or array per
// line, CR LF after each) on standard output:
//
//   get     the state: {"root", "document", "skipMissing", "exact",
//           "planSha256", "pendingChanges", "_inDesiredState": null}:
//           `document` is corvane-state export of the files the instance's
//           document names, read from the installation now (no file named:
//           ""); planSha256 the plan's digest (plan_digest.h, the PlanSHA256=
//           of corvane-state ROOT STATE); pendingChanges the "files" of the
//           plan's --json report (state_json.h); _inDesiredState null, as the
//           engine's documentation asks of get and set. Nothing is written.
//   test    the same state with "_inDesiredState": true exactly when the plan
//           of the document is unchanged; then, as the manifest's
//           "return": "stateAndDiff" asks, the array of the properties not in
//           the desired state: [] or ["document"] (["path"] when the instance
//           names a file).
//   set     corvane-state ROOT STATE --apply, in its order: refused when the
//           instance's planSha256 is not the plan's digest (--expect-plan),
//           with exact while a record of a named file is left unselected;
//           then, when the plan changes anything, applied as one transaction
//           (the manifest says "implementsPretest": true: an unchanged plan
//           writes nothing). Then the state after it, with "pendingChanges":
//           [], "transaction": the transaction's ID (null when nothing was
//           written), planSha256 the digest of the plan it applied and
//           "_inDesiredState": null, and the array of what changed: [] or the
//           document's property, as for test.
//   export  for the installation at the instance's root (its other
//           properties ignored), the instance {"root", "document"}: document
//           is corvane-state export ROOT, every file of the default list.
//
// Before the answer, on standard error, the engine's warning lines
// {"warn":"..."}: the plan's warnings (a transaction is open) and, with
// skipMissing, each field left out as the plan's Skipped line
// ("Skipped.LINE=FILE FIELD=VALUE", a credential's without its value).
//
// A refusal (any ToolError: the instance, the root, the document and its
// plan, the apply) prints nothing on standard output, and on standard error
// first {"error":"MESSAGE"}, the line the engine reads as the resource's
// error, then the program's own "corvane-state: MESSAGE"; the status is 2.
// Credential fields never appear: the export leaves them out and the plan's
// report shows a change of one as "secret": true.

// The operation `operation` on the instance `input`; refusals as above, the
// {"error"} line on `err`, then the ToolError raised again.
void RunDscOperation(std::string_view operation, std::string_view input, Output& out, Output& err,
                     const CommitEnvironment& environment);

// corvane-state's dispatch of `dsc OPERATION` (args[0] is "dsc"): the
// instance read from `input` (standard input), the {"error"} and {"warn"}
// lines written to `err` (the program's standard error, where the front end
// then writes its "corvane-state: MESSAGE" line). Returns 0.
int RunDsc(const Arguments& args, Output& out, Output& err, const CommitEnvironment& environment,
           const StateInput& input);

}  // namespace corvane
