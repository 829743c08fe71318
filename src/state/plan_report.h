#pragma once

#include "platform/output.h"
#include "state/state_plan.h"

namespace corvane {

// The text report of a plan
// =========================
//
// The lines corvane-state prints for a plan (state_plan.h), and the pieces
// of them that an apply's report repeats.

// Action=Unchanged, or Action=Plan with the File.N lines, each changed
// file's field-level change after its File= line, and RequiresStopped=true;
// the Skipped lines, then the Unmanaged lines, follow the Action line
// either way.
void PrintPlan(Output& out, const StatePlan& plan);

// One File.N=NAME line per changed file, then for each one File=NAME,
// what its apply would meet (PrintApplyLines) and its field-level change
// (corvane-preview's lines, in the preview's order).
void PrintFileChanges(Output& out, const StatePlan& plan);

// What the apply of a changed file would meet (state_plan.h), one line each:
//
//   Target=PATH       the file the apply would replace, as DisplayText
//   Refusal=MESSAGE   only when the commit would refuse it: its message
//   Warning=TEXT      one per odd path the plan sets in it, such as
//                     "Warning=velkor.dat 0.DataPath: /x/data lies outside
//                     the root."
void PrintApplyLines(Output& out, const PlannedFile& file);

// One "Skipped.LINE=FILE FIELD=VALUE" line for each field --skip-missing
// left out, in document order: in the plan and in the applied report. A
// credential's value is never shown: its line is "Skipped.LINE=FILE FIELD".
void PrintSkipped(Output& out, const StatePlan& plan);

// One "Unmanaged.N=FILE RECORD KEY" line for each record no block selects,
// N counting from 1, RECORD the record's index from 0, KEY its record key
// (record_keys.h) as FIELD=VALUE pairs joined by blanks, each value as
// DisplayText shows it; nothing after RECORD for a file without a key.
void PrintUnmanaged(Output& out, const StatePlan& plan);

}  // namespace corvane
