#pragma once

#include <string_view>

#include "platform/arguments.h"
#include "platform/output.h"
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
//           "pendingChanges", "_inDesiredState": null}: `document` is
//           corvane-state export of the files the instance's document names,
//           read from the installation now (no file named: "");
//           pendingChanges the plan's changes (dsc_changes.h);
//           _inDesiredState null, as the engine's documentation asks of get
//           and set. Nothing is written.
//   test    the same state with "_inDesiredState": true exactly when the plan
//           of the document is unchanged; then, as the manifest's
//           "return": "stateAndDiff" asks, the array of the properties not in
//           the desired state: [] or ["document"] (["path"] when the instance
//           names a file).
//   set     the plan, and when it changes anything its apply as one
//           transaction, corvane-state ROOT STATE --apply's (the manifest says
//           "implementsPretest": true: an unchanged plan writes nothing);
//           with exact, refused as that apply refuses while a record of a
//           named file is left unselected. Then the state after it, with
//           "pendingChanges": [], "transaction": the transaction's ID (null
//           when nothing was written) and "_inDesiredState": null, and the
//           array of what changed: [] or
//           the document's property, as for test.
//   export  for the installation at the instance's root (its other
//           properties ignored), the instance {"root", "document"}: document
//           is corvane-state export ROOT, every file of the default list.
//
// With skipMissing, each field left out is reported on standard error as the
// engine's warning line {"warn":"Skipped.LINE=FILE FIELD=VALUE"}, the plan's
// Skipped line (a credential's without its value), before the answer.
//
// A refusal (any ToolError: the instance, the root, the document and its
// plan, the apply) prints nothing on standard output, and on standard error
// first {"error":"MESSAGE"}, the line the engine reads as the resource's
// error, then the program's own "corvane-state: MESSAGE"; the status is 2.
// Credential fields never appear: the export leaves them out and a change
// of one is SecretChanged.R.PATH=true.

// The operation `operation` on the instance `input`; refusals as above, the
// {"error"} line on `err`, then the ToolError raised again.
void RunDscOperation(std::string_view operation, std::string_view input, Output& out, Output& err,
                     const CommitEnvironment& environment);

// corvane-state's dispatch of `dsc OPERATION` (args[0] is "dsc"): the
// instance read from standard input, the {"error"} line written to the
// process's standard error.
void RunDsc(const Arguments& args, Output& out, const CommitEnvironment& environment);

}  // namespace corvane
