#include "state/block_preparation.h"

#include "layout/load_catalog.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

// The catalog row and layout a set-record block names; null when the name
// itself is refused (the block's command then says why).
const TRecordType* SetRecordLayout(const TRecordCatalog& catalog, const StateBlock& block,
                                   std::string& file) {
  try {
    const TDataFile row = RequireDataFile(block.arguments[0]);
    file = row.FileName;
    return &RecordTypeOf(catalog, row);
  } catch (const ToolError&) {
    return nullptr;
  }
}

}  // namespace

void BlockPreparer::Prepare(const StateBlock& block, PreparedBlock& out) {
  out.lines.clear();
  out.absent.clear();
  out.parse_refusal = nullptr;
  SplitBlockLines(block, out.lines);
  FindAbsent(block, out.lines, out.absent);
  root_relative_.Resolve(block, out.lines);
  if (!out.absent.empty()) return;
  try {
    ParseRequestSections(out.lines, out.sections);
  } catch (const ToolError&) {
    out.parse_refusal = std::current_exception();
  }
}

// Appends the Match and Fields entries of the block, whose lines are
// `lines`, that name a field the layout lacks, in line order.
void BlockPreparer::FindAbsent(const StateBlock& block, const std::vector<RequestLine>& lines,
                               std::vector<SkippedField>& absent) {
  // The layout depends on the block's file name alone; blocks mostly name
  // the file of the block before.
  if (!last_name_ || *last_name_ != block.arguments[0]) {
    last_name_ = block.arguments[0];
    last_type_ = SetRecordLayout(catalog_, block, last_file_);
  }
  const TRecordType* type = last_type_;
  if (type == nullptr) return;
  LeafPaths& known = paths_.try_emplace(type, *type).first->second;
  bool in_fields = false;  // of the Match or Fields section
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const RequestLine& line = lines[k];
    if (line.kind == RequestLine::Kind::kSection) {
      in_fields = line.IsSection("match") || line.IsSection("fields");
    }
    const bool named = in_fields && line.kind == RequestLine::Kind::kEntry && !line.name.empty();
    if (named && known.Find(line.name) == type->Leaves.size()) {
      absent.push_back(
          {block.line + 1 + k, last_file_, std::string(line.name), std::string(line.value)});
    }
  }
}

}  // namespace corvane
