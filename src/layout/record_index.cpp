#include "layout/record_index.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

#include "layout/leaf_value.h"
#include "platform/ascii.h"

namespace corvane {

namespace {

std::int64_t RecordBase(const TRecordType& type, std::int64_t index) { return index * type.Size; }

// The bytes of a stored field that a Match value is compared with: a
// string's length byte and the characters it counts, every byte otherwise.
std::string_view MatchedBytes(const Bytes& image, std::int64_t base, const TLeaf& leaf) {
  const std::uint8_t* start = image.data() + base + leaf.Offset;
  std::int64_t length = leaf.Size;
  if (leaf.Kind == lkString) length = std::min<std::int64_t>(1 + *start, leaf.Size);
  return {reinterpret_cast<const char*>(start), static_cast<std::size_t>(length)};
}

// Keys are the few bytes of one field: hashed eight at a time, the rest
// byte by byte, each step multiplied and its high bits folded down.
std::size_t KeyHash(std::string_view key) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  std::uint64_t hash = key.size() * kMultiplier;
  std::size_t at = 0;
  for (; at + 8 <= key.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, key.data() + at, 8);
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 29;
  }
  std::uint64_t tail = 0;
  for (std::size_t i = 0; at + i < key.size(); ++i) {
    tail |= std::uint64_t{static_cast<unsigned char>(key[at + i])} << (8 * i);
  }
  hash = (hash ^ tail) * kMultiplier;
  return static_cast<std::size_t>(hash ^ (hash >> 32));
}

// The part of a hash a slot keeps, to tell most other keys apart without
// reading their group: the high half (the low bits choose the slot).
std::uint32_t SlotHash(std::size_t hash) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) >> 32);
}

}  // namespace

std::size_t RecordIndex::LeafIndex::SlotOf(std::string_view key, std::size_t hash) const {
  const std::size_t mask = slots.size() - 1;
  const std::uint32_t kept = SlotHash(hash);
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const Slot held = slots[slot];
    if (held.group == 0) return slot;
    if (held.hash != kept) continue;
    const Group& group = groups[held.group - 1];
    if (group.key.size() == key.size() && SameBytes(group.key.data(), key.data(), key.size())) {
      return slot;
    }
  }
}

const RecordIndex::Group* RecordIndex::LeafIndex::Find(std::string_view key) const {
  if (slots.empty()) return nullptr;
  const std::uint32_t held = slots[SlotOf(key, KeyHash(key))].group;
  return held == 0 ? nullptr : &groups[held - 1];
}

std::uint32_t RecordIndex::LeafIndex::GroupOf(std::string_view key) {
  if (2 * (groups.size() + 1) > slots.size()) {
    // Never more than half full, so that a search ends soon.
    slots.assign(std::max<std::size_t>(64, 2 * slots.size()), Slot{});
    for (std::size_t i = 0; i < groups.size(); ++i) {
      slots[SlotOf(groups[i].key, groups[i].hash)] = {static_cast<std::uint32_t>(i + 1),
                                                      SlotHash(groups[i].hash)};
    }
  }
  const std::size_t hash = KeyHash(key);
  const std::size_t slot = SlotOf(key, hash);
  if (slots[slot].group == 0) {
    groups.push_back({std::string(key), hash, {}});
    slots[slot] = {static_cast<std::uint32_t>(groups.size()), SlotHash(hash)};
  }
  return slots[slot].group - 1;
}

RecordIndex::LeafIndex& RecordIndex::Indexed(const Bytes& image, const TLeaf& leaf) {
  auto [at, made] = leaves_.try_emplace(leaf.Offset);
  LeafIndex& indexed = at->second;
  if (made) {
    indexed.leaf = leaf;
    const std::int64_t count = static_cast<std::int64_t>(image.size()) / type_.Size;
    indexed.group_of.reserve(static_cast<std::size_t>(count));
    indexed.groups.reserve(static_cast<std::size_t>(count));  // at most one for each record
    // The table at the size the groups of all records need (never more than
    // half full), so that it is not made again as they are added.
    indexed.slots.assign(
        std::bit_ceil(std::max<std::size_t>(64, 2 * static_cast<std::size_t>(count) + 2)),
        LeafIndex::Slot{});
    for (std::int64_t record = 0; record < count; ++record) {
      const std::uint32_t group =
          indexed.GroupOf(MatchedBytes(image, RecordBase(type_, record), leaf));
      indexed.groups[group].records.push_back(record);  // in ascending order
      indexed.group_of.push_back(group);
    }
  }
  return indexed;
}

RecordIndex::Selection RecordIndex::Select(const Bytes& image, const EntryList& match) {
  Selection selection;
  if (image.size() < static_cast<std::size_t>(type_.Size)) return selection;  // no records
  static const std::vector<std::int64_t> kNone;
  const std::vector<std::int64_t>* candidates = nullptr;  // none yet: every record
  std::vector<std::int64_t> holding;                      // when entries narrowed them
  for (const EntryList::Entry entry : match) {
    const TLeaf* found = nullptr;
    OnEntry("match", entry, [&] {
      found = &Leaf(entry.key);
      // The value as LeafValueMatches reads it, into a scratch record.
      scratch_.assign(static_cast<std::size_t>(found->Offset + found->Size), 0);
      ParseLeafValue(scratch_, 0, *found, entry.value);
    });
    const TLeaf& leaf = *found;
    const LeafIndex& indexed = Indexed(image, leaf);
    const Group* group = indexed.Find(MatchedBytes(scratch_, 0, leaf));
    const std::vector<std::int64_t>& records = group == nullptr ? kNone : group->records;
    if (candidates == nullptr) {
      candidates = &records;  // the first entry's records, not copied
    } else {
      std::vector<std::int64_t> both;
      std::set_intersection(records.begin(), records.end(), candidates->begin(), candidates->end(),
                            std::back_inserter(both));
      holding = std::move(both);
      candidates = &holding;
    }
    // No record reaches the next entry, so the scan never looks at it.
    if (candidates->empty()) break;
  }
  if (candidates != nullptr && !candidates->empty()) {
    selection.count = static_cast<std::int64_t>(candidates->size());
    selection.index = candidates->back();
  }
  return selection;
}

const TLeaf& RecordIndex::Required(std::string_view name) {
  required_ = RequireLeaf(type_, std::string(name));  // refuses as it does
  return required_;
}

void RecordIndex::Changed(const Bytes& image, std::int64_t record) {
  for (auto& [offset, indexed] : leaves_) {
    const std::string_view key = MatchedBytes(image, RecordBase(type_, record), indexed.leaf);
    const auto at = static_cast<std::size_t>(record);
    if (at < indexed.group_of.size()) {
      Group& old = indexed.groups[indexed.group_of[at]];
      // Mostly so: a block selects its record by other fields than it sets.
      if (old.key == key) continue;
      old.records.erase(std::lower_bound(old.records.begin(), old.records.end(), record));
    }
    const std::uint32_t group = indexed.GroupOf(key);
    std::vector<std::int64_t>& records = indexed.groups[group].records;
    records.insert(std::lower_bound(records.begin(), records.end(), record), record);
    if (at < indexed.group_of.size()) {
      indexed.group_of[at] = group;
    } else {
      indexed.group_of.push_back(group);
    }
  }
}

}  // namespace corvane
