#pragma once

#include <string>
#include <string_view>

#include "hash/sha256_background.h"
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
//
// The document's part is the bulk of the bytes, and it is known before the
// plan runs: PlanDigester hashes it on a thread of its own from the moment
// it is made (sha256_background.h) while the plan runs, and Digest adds the
// planned files' lines. PlanDocument hashes a large file's bytes the same
// way as soon as it reads them (PlannedFile::before_sha256).
class PlanDigester {
 public:
  // `document_text` must outlive the digester.
  PlanDigester(std::string_view document_text, const PlanOptions& options);

  // The digest of `plan`, the plan of that document with those options.
  std::string Digest(const StatePlan& plan);

 private:
  Sha256InBackground document_;
};

// The refusal of --expect-plan when the digest differs.
inline constexpr const char kUnexpectedPlanRefusal[] =
    "The plan is not the one expected; plan again and review it.";

}  // namespace corvane
