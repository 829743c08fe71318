/*
 * Hashes a fixed text of options, document and planned files into the plan's digest. The
 * constructor starts on the head and the document; Digest takes over that stream and appends the
 * file lines, so the order of the parts is fixed.
 */
#include "state/plan_digest.h"

#include <cstdint>
#include <span>

#include "hash/sha256.h"

namespace corvane {

namespace {

void Add(Sha256Stream& stream, std::string_view text) {
  stream.Update(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The stream after the lines that come before the document's bytes.
Sha256Stream DigestHead(std::string_view document_text, const PlanOptions& options) {
  Sha256Stream stream;
  Add(stream, "corvane-state plan 1\n");
  Add(stream, options.skip_missing ? "skip-missing=1\n" : "skip-missing=0\n");
  Add(stream, options.exact ? "exact=1\n" : "exact=0\n");
  // The length goes ahead of the bytes, so the document's end is known and its text cannot pass
  // for file lines.
  Add(stream, "document=" + std::to_string(document_text.size()) + "\n");
  return stream;
}

}  // namespace

PlanDigester::PlanDigester(std::string_view document_text, const PlanOptions& options)
    : document_(DigestHead(document_text, options),
                std::span(reinterpret_cast<const std::uint8_t*>(document_text.data()),
                          document_text.size())) {}

std::string PlanDigester::Digest(const StatePlan& plan) {
  Sha256Stream stream = document_.Finish();
  // The order of plan.files counts: the same files in another order give another digest.
  for (const PlannedFile& file : plan.files) {
    const std::string digest =
        file.before_sha256.empty() ? Sha256Hex(file.before) : file.before_sha256;
    Add(stream, "file=" + file.name + " " + digest + "\n");
  }
  return stream.FinalHex();
}

}  // namespace corvane
