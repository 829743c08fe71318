#include "state/plan_digest.h"

#include <cstdint>
#include <span>

#include "hash/sha256.h"

namespace corvane {

namespace {

void Add(Sha256Stream& stream, std::string_view text) {
  stream.Update(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace

std::string PlanDigest(std::string_view document_text, const PlanOptions& options,
                       const StatePlan& plan) {
  Sha256Stream stream;
  Add(stream, "corvane-state plan 1\n");
  Add(stream, options.skip_missing ? "skip-missing=1\n" : "skip-missing=0\n");
  Add(stream, options.exact ? "exact=1\n" : "exact=0\n");
  Add(stream, "document=" + std::to_string(document_text.size()) + "\n");
  Add(stream, document_text);
  for (const PlannedFile& file : plan.files) {
    Add(stream, "file=" + file.name + " " + Sha256Hex(file.before) + "\n");
  }
  return stream.FinalHex();
}

}  // namespace corvane
