#include "layout/record_type.h"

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

void AppendLeaves(TRecordType& target, const TRecordType& source, std::string_view prefix,
                  std::int32_t offset) {
  // No reserve here: growing to the exact size on every call would make a
  // record of many members copy its leaves over and over; callers that know
  // the final count reserve it once.
  for (const TLeaf& leaf : source.Leaves) {
    TLeaf copy = leaf;
    copy.Offset = leaf.Offset + offset;
    if (leaf.Path.empty()) {
      copy.Path = prefix;
    } else if (!prefix.empty()) {
      copy.Path.clear();
      copy.Path.reserve(prefix.size() + 1 + leaf.Path.size());
      copy.Path.append(prefix);
      if (leaf.Path.front() != '[') copy.Path.push_back('.');
      copy.Path.append(leaf.Path);
    }
    target.Leaves.push_back(std::move(copy));
  }
}

}  // namespace corvane
