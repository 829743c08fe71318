#pragma once

// src/state is the room of corvane-state: main.cpp, this program, the
// document grammar (state_document.h), the export (state_export.h) and the
// plan of a document's blocks (state_plan.h), which runs the commands' own
// code. It may use the commands (src/commands: the dispatch and the block
// kinds of the command table), the front end, the change engine and the
// subsystems below them.

#include <functional>
#include <string>

#include "platform/arguments.h"
#include "platform/console.h"
#include "platform/output.h"
#include "write/commit.h"

namespace corvane {

// corvane-state: an installation's configuration as a document
// ============================================================
//
//   corvane-state export ROOT [FILE.dat ...] [--without-paths]
//                                the document of ROOT (state_export.h)
//   corvane-state ROOT STATE [--skip-missing] [--exact] [--json]
//                            [--detailed-exitcode]
//                                the plan of document STATE on ROOT
//   corvane-state ROOT STATE [--skip-missing] [--exact] [--json]
//                            [--expect-plan DIGEST] --apply
//                                the plan applied as one transaction
//   corvane-state recover ROOT [--apply] [--json]
//                                an open transaction put back
//   corvane-state dsc get|test|set|export
//                                the configuration-engine resource, its
//                                instance on standard input (dsc_resource.h)
//
// The operation words (export, recover, dsc: the table kOperations) are matched
// without regard to ASCII case (a root of that name is given as ./export);
// the options exactly, in any order after STATE. STATE "-" is the document
// read from standard input (`input`), which the messages call "standard
// input"; a file named "-" is given as ./-.
//
// The plan (state_plan.h) prints Action=Unchanged, or Action=Plan, the
// Skipped lines, one File.N= line per file that changes, each file's change
// after its File= line (Target=, Refusal= and Warning=, then
// corvane-preview's change lines: plan_report.h), PlanSHA256=DIGEST
// (plan_digest.h), and the closing lines of every plan: Warning= while a
// transaction is open, RequiresStopped=true. --detailed-exitcode makes the
// status of a plan 1 when it would change something.
//
// The apply (file_transaction.h) prints, once every file is committed,
// Action=Applied, Transaction=ID, the plan's Skipped, File.N= and change
// lines, and for each file N Backup.N= (its backup copy) and DataSHA256.N=
// (the digest of its new bytes). An unchanged plan prints Action=Unchanged
// and writes nothing, with or without --apply. --expect-plan DIGEST refuses,
// before anything is written, a plan whose digest is another
// (kUnexpectedPlanRefusal).
//
// The recovery (file_transaction.h) prints Action=Unchanged when no
// transaction is open; otherwise Action=Plan (Action=Applied with --apply),
// Transaction=ID, TransactionRecord=CutShort or TransactionRecord=Empty for
// a record that is not whole, and per file the record holds whole, by its
// path relative to ROOT, one of Restore.N= (holds the new bytes, to be put
// back), Restored.N= (put back), Absent.N= (absent, to be placed from its
// backup copy), Placed.N= (placed), Old.N= (holds the old bytes already),
// New.N= (holds the new bytes and keeps them) and Untouched.N= (holds
// neither: reported, never touched); when removing the record is all there
// is to do, Remove=.corvane-state.transaction (Removed= with --apply); the
// plan ends with RequiresStopped=true. A record naming what no transaction
// writes is refused with one line (transaction_names.h).
//
// With --json, a plan, an apply and a recovery print one JSON object
// instead (state_json.h), and a refusal prints its object as well as its
// error line.
//
// The front end (frontend/front_end.h) answers no arguments, the help words
// and --version. Returns the exit status: 0, 1 for a plan with
// --detailed-exitcode that would change something, or 2 after printing
// "corvane-state: MESSAGE" on `err`.

// The bytes of standard input, read to its end.
using StateInput = std::function<std::string()>;

int RunStateProgram(const Arguments& args, Output& out, Output& err,
                    const CommitEnvironment& environment = SystemCommitEnvironment(),
                    const StateInput& input = platform::ReadStandardInput);

}  // namespace corvane
