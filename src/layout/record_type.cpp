#include "layout/record_type.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "layout/leaf_walk.h"

namespace corvane {

TRecordType::TRecordType(std::string name, std::int32_t size, std::int32_t kind)
    : Name(std::move(name)), Size(size), Storable(kind != lkPointer) {
  TLeaf leaf;
  leaf.Size = size;
  leaf.Kind = kind;
  Leaves.push_back(std::move(leaf));
}

std::unique_ptr<TRecordType> TRecordType::Empty(bool storable) {
  std::unique_ptr<TRecordType> type(new TRecordType());
  type->Storable = storable;
  return type;
}

std::unique_ptr<TRecordType> TRecordType::Clone() const {
  return std::unique_ptr<TRecordType>(new TRecordType(*this));
}

IndexText::IndexText(std::int64_t index) {
  text_[0] = '[';
  char* end = std::to_chars(text_ + 1, text_ + sizeof text_ - 1, index).ptr;
  *end++ = ']';
  size_ = static_cast<std::size_t>(end - text_);
}

namespace {

// The characters of the decimal texts of all numbers from `low` to `high`,
// a minus sign included.
std::uint64_t DecimalCharacters(std::int64_t low, std::int64_t high) {
  if (low > high) return 0;
  if (high < 0) return (high - low + 1) + DecimalCharacters(-high, -low);
  if (low < 0) return DecimalCharacters(low, -1) + DecimalCharacters(0, high);
  std::uint64_t characters = 0;
  std::int64_t first = 0;  // numbers of `digits` digits run from first to last
  std::int64_t last = 9;
  for (std::uint64_t digits = 1; first <= high; ++digits) {
    const std::int64_t from = std::max(first, low);
    const std::int64_t to = std::min(last, high);
    if (from <= to) characters += digits * static_cast<std::uint64_t>(to - from + 1);
    if (last > (INT64_MAX - 9) / 10) break;
    first = last + 1;
    last = last * 10 + 9;
  }
  return characters;
}

}  // namespace

TRecordType::PathCounts TRecordType::Counts() const {
  PathCounts counts = parts_;
  counts.leaves += Leaves.size();
  for (const TLeaf& leaf : Leaves) {
    counts.characters += leaf.Path.size();
    if (leaf.Path.empty()) {
      ++counts.empty;
    } else if (leaf.Path.front() == '[') {
      ++counts.indexed;
    }
  }
  return counts;
}

void TRecordType::AddPart(TLeafSource part) {
  const PathCounts source = part.Type->Counts();
  // Below a name every path begins with that name, so is neither empty nor
  // begins with an index unless the name is one; the separator "." goes in
  // front of every path that was neither.
  const std::uint64_t separators = source.leaves - source.empty - source.indexed;
  std::uint64_t copies = 1;
  std::uint64_t name_characters = part.Name.size();
  bool indexed = !part.Name.empty() && part.Name.front() == '[';
  if (part.Indexed) {
    copies = static_cast<std::uint64_t>(part.High - part.Low + 1);
    name_characters = 2 * copies + DecimalCharacters(part.Low, part.High);
    indexed = true;
  }
  const bool named = part.Indexed || !part.Name.empty();
  parts_.leaves += copies * source.leaves;
  if (named) {
    parts_.characters +=
        source.leaves * name_characters + copies * (source.characters + separators);
    if (indexed) parts_.indexed += copies * source.leaves;
  } else {
    parts_.characters += source.characters;
    parts_.empty += source.empty;
    parts_.indexed += source.indexed;
  }
  Parts.push_back(std::move(part));
}

void TRecordType::Flatten() {
  if (Parts.empty()) return;
  Leaves.reserve(static_cast<std::size_t>(LeafCount()));
  const std::vector<TLeafSource> parts = std::move(Parts);
  Parts.clear();
  parts_ = PathCounts();
  TLeaf scratch;
  auto keep = [this](const TLeaf& leaf, bool) { Leaves.push_back(leaf); };
  for (const TLeafSource& part : parts) leaf_walk::EmitPart(part, scratch, false, 0, keep);
}

void TRecordType::ForEachLeaf(const LeafVisitor& visit) const {
  WalkLeaves(*this, [&](const TLeaf& leaf, bool) { visit(leaf); });
}

std::uint64_t TRecordType::LeafCount() const { return Counts().leaves; }

std::uint64_t TRecordType::PathCharacters() const { return Counts().characters; }

// AppendLeaves copies every member of a leaf by name.
static_assert(sizeof(TLeaf) == sizeof(std::string) + 6 * sizeof(std::int32_t),
              "a member added to TLeaf must be copied by AppendLeaves and EmitLeaves");

void AppendLeaves(TRecordType& target, const TRecordType& source, std::string_view prefix,
                  std::int32_t offset) {
  // No reserve here: growing to the exact size on every call would make a
  // record of many members copy its leaves over and over; callers that know
  // the final count reserve it once.
  for (const TLeaf& leaf : source.Leaves) {
    // The path is built once in place: copying the source leaf whole would
    // copy its path only to overwrite it.
    std::string path;
    if (leaf.Path.empty()) {
      path = prefix;
    } else if (prefix.empty()) {
      path = leaf.Path;
    } else {
      path.reserve(prefix.size() + 1 + leaf.Path.size());
      path.append(prefix);
      if (leaf.Path.front() != '[') path.push_back('.');
      path.append(leaf.Path);
    }
    target.Leaves.push_back(TLeaf{std::move(path), leaf.Offset + offset, leaf.Size, leaf.Kind,
                                  leaf.Capacity, leaf.SetLow, leaf.SetHigh});
  }
}

}  // namespace corvane
