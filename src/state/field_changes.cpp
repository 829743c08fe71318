/*
 * Turns a file's two images into a FileChange and finds the document line behind a change.
 * CollectFileChange lets PrintRecordChange write its report into a ChangeReader, which parses the
 * lines back into fields and counts. FieldLines indexes the plan's blocks by file and record when
 * it is made; LineOf then searches them from the latest to the earliest, parsing a block's Fields
 * section on first use. FieldLines keeps references to the document and the plan, so both must
 * outlive it.
 */
#include "state/field_changes.h"

#include <algorithm>
#include <charconv>

#include "change/record_change.h"
#include "platform/ascii.h"

namespace corvane {

namespace {

// Reads PrintRecordChange's lines back as they are printed.
class ChangeReader : public Output {
 public:
  explicit ChangeReader(FileChange& change) : change_(change) {}

  // The line end must arrive as a Write of its own: CR LF inside a longer piece would be kept as
  // text, and a last line without one is never read. A line's text may come in several pieces.
  void Write(std::string_view bytes) override {
    if (bytes == "\r\n") {
      Read(pending_);
      pending_.clear();
    } else {
      pending_.append(bytes);
    }
  }

 private:
  // Advances `text` past the prefix on a match and leaves it untouched otherwise, so Read can try
  // one prefix after another on the same view.
  static bool Take(std::string_view& text, std::string_view prefix) {
    if (!text.starts_with(prefix)) return false;
    text.remove_prefix(prefix.size());
    return true;
  }

  // Gives 0 for text that does not start with a number or that overflows, as from_chars then
  // leaves the value alone.
  template <typename Number>
  static Number NumberOf(std::string_view text) {
    Number value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
  }

  void Read(std::string_view line) {
    if (Take(line, "Before.")) return ReadLeaf(line, Side::kBefore);
    if (Take(line, "After.")) return ReadLeaf(line, Side::kAfter);
    if (Take(line, "SecretChanged.")) return ReadLeaf(line, Side::kSecret);
    if (Take(line, "RecordsBefore=")) change_.records_before = NumberOf<std::int64_t>(line);
    if (Take(line, "RecordsAfter=")) change_.records_after = NumberOf<std::int64_t>(line);
    if (Take(line, "HiddenBytesChanged=")) {
      change_.hidden_bytes_changed = NumberOf<std::uint64_t>(line);
    }
    if (Take(line, "ChangedFields=")) change_.changed_fields = NumberOf<std::uint64_t>(line);
  }

  enum class Side { kBefore, kAfter, kSecret };

  // "R.PATH=VALUE": a path holds no "=", a value may.
  void ReadLeaf(std::string_view line, Side side) {
    // "3.Path=a=b" gives record 3, field "Path" and value "a=b": the record ends at the first dot,
    // the path at the first "=" after it.
    const std::size_t dot = line.find('.');
    const std::size_t equals = line.find('=', dot);
    const auto record = NumberOf<std::int64_t>(line.substr(0, dot));
    const std::string_view field = line.substr(dot + 1, equals - dot - 1);
    const std::string_view value = line.substr(equals + 1);
    std::vector<FieldChange>& changes = change_.changes;
    // An After. line completes the Before. line of the same leaf above it.
    if (side == Side::kAfter && !changes.empty() && changes.back().record == record &&
        changes.back().field == field && changes.back().before && !changes.back().after) {
      changes.back().after = std::string(value);
      return;
    }
    FieldChange& change = changes.emplace_back();
    change.record = record;
    change.field = std::string(field);
    if (side == Side::kBefore) change.before = std::string(value);
    if (side == Side::kAfter) change.after = std::string(value);
    change.secret = side == Side::kSecret;
  }

  FileChange& change_;
  std::string pending_;
};

// The entries of a block's Fields sections, each key with its line.
std::vector<std::pair<std::string, std::size_t>> FieldEntries(const StateBlock& block) {
  std::vector<std::pair<std::string, std::size_t>> entries;
  bool in_fields = false;
  const std::vector<std::string_view> lines = block.Lines();
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string_view line = TrimBlanksAndControls(lines[k]);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      in_fields = EqualsIgnoreAsciiCase(line, "[fields]");
      continue;
    }
    const std::size_t equals = line.find('=');
    if (!in_fields || equals == std::string_view::npos) continue;
    entries.emplace_back(TrimBlanksAndControls(line.substr(0, equals)), block.line + 1 + k);
  }
  return entries;
}

}  // namespace

FileChange CollectFileChange(const TRecordType& type, const Bytes& before, const Bytes& after) {
  FileChange change;
  ChangeReader reader(change);
  PrintRecordChange(reader, type, before, after);
  return change;
}

FieldLines::FieldLines(const StateDocument& document, const StatePlan& plan)
    : document_(document), plan_(plan) {
  for (std::size_t i = 0; i < plan.block_records.size(); ++i) {
    const BlockRecord& block = plan.block_records[i];
    // Positions are added in ascending order, which the backward walk in LineOf relies on.
    blocks_[{block.file, block.record}].push_back(i);
    last_on_file_[block.file] = i;
  }
}

// An empty list is stored too when no block starts on that line, so a position is searched for
// once. The reference stays valid because std::map does not move its elements.
const FieldLines::Entries& FieldLines::EntriesOf(std::size_t position) {
  auto [at, made] = entries_.try_emplace(position);
  if (!made) return at->second;
  const std::size_t line = plan_.block_records[position].line;
  // The binary search needs the document's blocks sorted by line.
  const auto block = std::lower_bound(
      document_.blocks.begin(), document_.blocks.end(), line,
      [](const StateBlock& candidate, std::size_t wanted) { return candidate.line < wanted; });
  if (block != document_.blocks.end() && block->line == line) at->second = FieldEntries(*block);
  return at->second;
}

std::size_t FieldLines::LineOf(std::size_t file, std::int64_t record, std::string_view field) {
  static const std::vector<std::size_t> kNone;
  const auto of_record = blocks_.find({file, record});
  const auto of_file = blocks_.find({file, -1});
  const std::vector<std::size_t>& a = of_record == blocks_.end() ? kNone : of_record->second;
  const std::vector<std::size_t>& b = of_file == blocks_.end() ? kNone : of_file->second;
  // Both lists are in document order: walk them together from the end.
  std::size_t i = a.size();
  std::size_t j = b.size();
  std::optional<std::size_t> last;
  while (i > 0 || j > 0) {
    // Takes the higher position of the two: a = {1, 4} and b = {3} are visited as 4, 3, 1.
    const bool from_a = j == 0 || (i > 0 && a[i - 1] > b[j - 1]);
    const std::size_t position = from_a ? a[--i] : b[--j];
    if (!last) last = position;
    const Entries& entries = EntriesOf(position);
    // Backwards, so that a key given twice in one block yields its last line.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
      if (EqualsIgnoreAsciiCase(entry->first, field)) return entry->second;
    }
  }
  // No block touched this record or the file as a whole: fall back to the file's last block on
  // another record, or to 0 for a file without blocks.
  if (!last) {
    const auto any = last_on_file_.find(file);
    if (any == last_on_file_.end()) return 0;
    last = any->second;
  }
  return plan_.block_records[*last].line;
}

}  // namespace corvane
