#pragma once

#include <string>
#include <string_view>

#include "state/state_plan.h"

namespace corvane {

// The digest of a plan
// ====================
//
// What was reviewed is what is applied: the plan prints PlanSHA256=DIGEST
// and `--apply --expect-plan DIGEST` applies only while the document and the
// installation still give that digest. DIGEST is the SHA-256 (lower-case
// hexadecimal) of these bytes, each line ending LF:
//
//   corvane-state plan 1
//   skip-missing=0|1
//   exact=0|1
//   document=LENGTH             then LENGTH bytes: the document's text as the
//                               plan read it, every line ending CR LF
//   file=NAME SHA256            one per planned file, in plan order: the
//                               catalog's name and the digest of the bytes
//                               the plan read from it (PlannedFile::before)
//
// So a changed document, another --skip-missing or --exact, or any byte of
// a planned file changed on disk gives another digest; the plan's result is
// a function of these, so equal digests mean an equal change.
std::string PlanDigest(std::string_view document_text, const PlanOptions& options,
                       const StatePlan& plan);

// The refusal of --expect-plan when the digest differs.
inline constexpr const char kUnexpectedPlanRefusal[] =
    "The plan is not the one expected; plan again and review it.";

}  // namespace corvane
