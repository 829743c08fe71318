#pragma once

#include <exception>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "layout/leaf_fields.h"
#include "layout/record_catalog.h"
#include "layout/request_edit.h"
#include "request/request_file.h"
#include "state/block_lines.h"
#include "state/state_document.h"
#include "state/state_plan.h"

namespace corvane {

// A set-record block prepared for the plan
// ========================================
//
// What the plan does for a set-record block falls in two: the steps that
// depend on the block alone, done first by BlockPreparer::Prepare (the
// request's lines split, the entries found whose field the installation's
// layout lacks, the ROOT-relative values resolved, the request parsed into
// its sections), and the run on the images the blocks before it left. The
// plan then asks whether another release holds each absent field, leaves
// the missing ones out and parses the rest itself, and raises the parse's
// refusal where set-record would meet it: after the file is resolved and
// read.

struct PreparedBlock {
  // The request's lines, their ROOT-relative values resolved.
  std::vector<RequestLine> lines;
  // The Match and Fields entries whose field the installation's layout of
  // the block's file lacks, in line order, with their values as written.
  std::vector<SkippedField> absent;
  // The request parsed from `lines`, only when no field is absent...
  RequestSections sections;
  // ...or the parse's refusal in their place.
  std::exception_ptr parse_refusal;
};

class BlockPreparer {
 public:
  // `catalog` and `root` must outlive the preparer.
  BlockPreparer(const TRecordCatalog& catalog, const std::string& root)
      : catalog_(catalog), root_relative_(root) {}

  // Prepares the set-record `block` into `out`, whose storage is reused from
  // block to block.
  void Prepare(const StateBlock& block, PreparedBlock& out);

 private:
  void FindAbsent(const StateBlock& block, const std::vector<RequestLine>& lines,
                  std::vector<SkippedField>& absent);

  const TRecordCatalog& catalog_;
  RootRelativeValues root_relative_;
  std::map<const TRecordType*, LeafPaths> paths_;  // of each layout met
  std::optional<std::string> last_name_;           // of the last set-record block
  const TRecordType* last_type_ = nullptr;         // its layout
  std::string last_file_;                          // its catalog name
};

}  // namespace corvane
