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

// One File.N=NAME line per changed file, then for each one File=NAME and
// its field-level change (corvane-preview's lines).
void PrintFileChanges(Output& out, const StatePlan& plan);

// One "Skipped.LINE=FILE FIELD=VALUE" line for each field --skip-missing
// left out, in document order: in the plan and in the applied report. A
// credential's value is never shown: its line is "Skipped.LINE=FILE FIELD".
void PrintSkipped(Output& out, const StatePlan& plan);

// One "Unmanaged.N=FILE RECORD" line for each record no block selects, N
// counting from 1, RECORD the record's index from 0.
void PrintUnmanaged(Output& out, const StatePlan& plan);

}  // namespace corvane
