/*
 * Compares two images of fixed-size records and prints the fields that differ, then totals.
 * Records are paired by index alone, so one inserted in the middle makes the later ones compare
 * against their shifted neighbours. Each record is walked leaf by leaf in offset order; changes
 * that get no line of their own are added to a count of hidden bytes. The totals are read from the
 * printer only after PrintRecords has run.
 */
#include "change/record_change.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "layout/leaf_fields.h"
#include "layout/leaf_value.h"
#include "layout/record_list.h"

namespace corvane {

namespace {

// How a changed leaf is reported.
enum class LeafRole { kShown, kSecret, kHidden };

// The order decides: a pointer stays hidden even under a credential path, and a credential is
// reported as secret even if it would not be listed by default.
LeafRole RoleOf(const TLeaf& leaf) {
  if (leaf.Kind == lkPointer) return LeafRole::kHidden;
  if (IsCredentialField(leaf.Path)) return LeafRole::kSecret;
  return IsListedByDefault(leaf) ? LeafRole::kShown : LeafRole::kHidden;
}

// Points into the record type's Leaves, so the type must outlive it and its leaves must not be
// moved.
struct RoledLeaf {
  const TLeaf* leaf;
  LeafRole role;
};

// The leaves in offset order, each with its role, worked out once.
std::vector<RoledLeaf> RoledLeaves(const TRecordType& type) {
  std::vector<RoledLeaf> leaves;
  leaves.reserve(type.Leaves.size());
  for (const TLeaf& leaf : type.Leaves) leaves.push_back({&leaf, RoleOf(leaf)});
  // PrintRecord finds gaps with a rising cursor and needs ascending offsets. Leaves that share an
  // offset keep the type's order.
  std::stable_sort(leaves.begin(), leaves.end(), [](const RoledLeaf& a, const RoledLeaf& b) {
    return a.leaf->Offset < b.leaf->Offset;
  });
  return leaves;
}

// Walks the records of both images and prints the change of each.
class ChangePrinter {
 public:
  ChangePrinter(Output& out, const TRecordType& type, const Bytes& before, const Bytes& after)
      : out_(out),
        size_(static_cast<std::size_t>(type.Size)),
        leaves_(RoledLeaves(type)),
        before_(before),
        after_(after) {}

  void PrintRecords(std::size_t records_before, std::size_t records_after) {
    // The larger count, so records that only one image holds are reported as well.
    const std::size_t records = std::max(records_before, records_after);
    for (std::size_t index = 0; index < records; ++index) {
      PrintRecord(index, index < records_before, index < records_after);
    }
    CountTail(records * size_);
  }

  std::uint64_t HiddenBytes() const { return hidden_; }
  std::uint64_t ChangedFields() const { return fields_; }

 private:
  // Changed bytes of [from, to) in a record that both images hold, or in
  // one that only one of them holds (every byte).
  std::size_t ChangedBytes(std::size_t from, std::size_t to) const {
    // Besides counting every byte, this keeps the loop below from indexing past the end of the
    // shorter image.
    if (!both_) return to - from;
    std::size_t count = 0;
    for (std::size_t p = from; p < to; ++p) count += before_[p] != after_[p];
    return count;
  }

  void PrintRecord(std::size_t index, bool in_before, bool in_after) {
    const std::size_t base = index * size_;
    both_ = in_before && in_after;
    // Both images must hold the record before the ranges are compared, as the shorter one could
    // end before it. An equal record prints nothing and adds nothing to the totals.
    if (both_ && std::equal(before_.begin() + static_cast<std::ptrdiff_t>(base),
                            before_.begin() + static_cast<std::ptrdiff_t>(base + size_),
                            after_.begin() + static_cast<std::ptrdiff_t>(base))) {
      return;
    }
    index_text_ = std::to_string(index);
    std::size_t cursor = 0;  // the record's bytes below it are accounted for
    for (const RoledLeaf& roled : leaves_) {
      const auto offset = static_cast<std::size_t>(roled.leaf->Offset);
      // Bytes between leaves belong to no field and count as hidden. With 4-byte leaves at 0 and 8
      // in a 16-byte record, bytes 4 to 7 are compared here and 12 to 15 after the loop.
      if (offset > cursor) hidden_ += ChangedBytes(base + cursor, base + offset);
      // A leaf lying inside an earlier one must not pull the cursor back, or bytes already covered
      // would be taken for a gap.
      cursor = std::max(cursor, offset + static_cast<std::size_t>(roled.leaf->Size));
      ReportLeaf(roled, base, in_before, in_after);
    }
    if (size_ > cursor) hidden_ += ChangedBytes(base + cursor, base + size_);
  }

  void ReportLeaf(const RoledLeaf& roled, std::size_t base, bool in_before, bool in_after) {
    const TLeaf& leaf = *roled.leaf;
    const std::size_t start = base + static_cast<std::size_t>(leaf.Offset);
    const std::size_t changed = ChangedBytes(start, start + static_cast<std::size_t>(leaf.Size));
    if (changed == 0) return;
    if (roled.role == LeafRole::kHidden) {
      hidden_ += changed;
      return;
    }
    // Tells that the field changed without printing either value, also when only one image holds
    // the record. Its bytes are not added to the hidden count.
    if (roled.role == LeafRole::kSecret) {
      PrintLeafLine("SecretChanged.", leaf, "true");
      ++fields_;
      return;
    }
    const auto at = static_cast<std::int64_t>(base);
    if (!both_) {
      // The index is below the larger record count, so exactly one image holds the record here,
      // and only its value is printed.
      const bool gone = in_before && !in_after;
      PrintLeafLine(gone ? "Before." : "After.", leaf,
                    FormatLeafValue(gone ? before_ : after_, at, leaf));
      ++fields_;
      return;
    }
    const std::string old_text = FormatLeafValue(before_, at, leaf);
    const std::string new_text = FormatLeafValue(after_, at, leaf);
    if (old_text == new_text) {
      // Only bytes that the value text does not show changed.
      hidden_ += changed;
      return;
    }
    PrintLeafLine("Before.", leaf, old_text);
    PrintLeafLine("After.", leaf, new_text);
    ++fields_;
  }

  void PrintLeafLine(const char* side, const TLeaf& leaf, const std::string& value) {
    line_.assign(side);
    line_ += index_text_;
    line_ += '.';
    line_ += leaf.Path;
    line_ += '=';
    line_ += value;
    out_.Line(line_);
  }

  // The bytes after the last whole record of both images.
  void CountTail(std::size_t from) {
    const std::size_t end = std::max(before_.size(), after_.size());
    for (std::size_t p = from; p < end; ++p) {
      // The bounds are tested first, so neither image is read past its end; a byte that only one
      // of them has counts as changed.
      hidden_ += p >= before_.size() || p >= after_.size() || before_[p] != after_[p];
    }
  }

  Output& out_;
  std::size_t size_;
  std::vector<RoledLeaf> leaves_;
  const Bytes& before_;
  const Bytes& after_;
  bool both_ = false;  // whether the record at hand lies in both images
  std::string index_text_;
  std::string line_;
  // Changed bytes in gaps, hidden leaves, the tail, and fields whose text stayed the same.
  std::uint64_t hidden_ = 0;
  std::uint64_t fields_ = 0;
};

}  // namespace

void PrintRecordChange(Output& out, const TRecordType& type, const Bytes& before,
                       const Bytes& after) {
  // Must not be zero, as it divides below. The division drops a partial record: 25 bytes at size
  // 10 give 2 records, and if the other image has 20 bytes, the last 5 are counted by CountTail.
  const auto size = static_cast<std::size_t>(type.Size);
  const std::size_t records_before = before.size() / size;
  const std::size_t records_after = after.size() / size;
  out.Line("RecordsBefore=" + std::to_string(records_before));
  out.Line("RecordsAfter=" + std::to_string(records_after));
  ChangePrinter printer(out, type, before, after);
  printer.PrintRecords(records_before, records_after);
  out.Line("HiddenBytesChanged=" + std::to_string(printer.HiddenBytes()));
  out.Line("ChangedFields=" + std::to_string(printer.ChangedFields()));
}

}  // namespace corvane
