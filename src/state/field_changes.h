#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "layout/record_type.h"
#include "platform/bytes.h"
#include "state/state_document.h"
#include "state/state_plan.h"

namespace corvane {

// A planned file's change, field by field
// =======================================
//
// The change that PrintRecordChange (change/record_change.h) prints, read
// back from its lines, so that the machine report of a plan shows exactly
// the fields, values and counts of the text report: one home for which
// leaves are shown, hidden or secret.

struct FieldChange {
  std::int64_t record = 0;  // from 0, as Before.R and After.R count
  std::string field;        // the leaf's path, as `list` prints it
  // The value texts of `list`: both for a record both images hold, `after`
  // alone for a record only the new image holds, `before` alone for one only
  // the old image holds; neither for a credential.
  std::optional<std::string> before;
  std::optional<std::string> after;
  bool secret = false;
};

struct FileChange {
  std::int64_t records_before = 0;
  std::int64_t records_after = 0;
  std::uint64_t changed_fields = 0;
  std::uint64_t hidden_bytes_changed = 0;
  std::vector<FieldChange> changes;  // in the order the text report prints them
};

// The change between the file's two images; raises ToolError where the text
// report would (a value that cannot be formatted).
FileChange CollectFileChange(const TRecordType& type, const Bytes& before, const Bytes& after);

// Which document line set a field
// ===============================
//
// The line of a change is the entry line of the last block that changed the
// field's record, found in that block's Fields section by the field's name
// (any ASCII case); a block of another command than set-record changes its
// file as a whole, so it counts for every record of it. When no such block
// names the field (a field that an edit sets by itself), the line is the
// last such block's header line.
class FieldLines {
 public:
  FieldLines(const StateDocument& document, const StatePlan& plan);

  // `file` is an index into StatePlan::files.
  std::size_t LineOf(std::size_t file, std::int64_t record, std::string_view field);

 private:
  using Entries = std::vector<std::pair<std::string, std::size_t>>;  // key, line
  const Entries& EntriesOf(std::size_t position);

  const StateDocument& document_;
  const StatePlan& plan_;
  // Positions in StatePlan::block_records of the blocks on each record of
  // each file, in document order; record -1 holds a whole file's blocks.
  std::map<std::pair<std::size_t, std::int64_t>, std::vector<std::size_t>> blocks_;
  std::map<std::size_t, std::size_t> last_on_file_;
  std::map<std::size_t, Entries> entries_;  // by position, made when first asked
};

}  // namespace corvane
