#include "request/entry_list.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/ascii.h"

namespace corvane {

namespace {

// A key read once, a word at a time (the last word overlapping the one
// before, a key of under four characters gathered byte by byte): its hash
// without regard to case, and whether it holds "=". Every entry of a
// request is hashed, and keys are short. Each word is hashed with bit 5 of
// every byte set, which makes every letter lower case (and some other bytes
// alike, which only a hash may do); the words read depend on the length
// alone, so keys equal without regard to case hash alike.
struct ScannedKey {
  std::size_t hash = 0;
  bool holds_equals = false;
};

ScannedKey ScanKey(std::string_view key) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  const char* const p = key.data();
  const std::size_t size = key.size();
  std::uint64_t hash = size * kMultiplier;
  std::uint64_t equals = 0;  // the top bit of a byte that is "="
  const auto take = [&](std::uint64_t word) {
    hash = (hash ^ (word | (kOnes * 0x20))) * kMultiplier;
    hash ^= hash >> 29;
    const std::uint64_t x = word ^ (kOnes * '=');
    equals |= (x - kOnes) & ~x & (kOnes * 0x80);
  };
  const auto load = [p](std::size_t at, auto word) {
    std::memcpy(&word, p + at, sizeof word);
    return word;
  };
  if (size >= 8) {
    for (std::size_t at = 0; at + 8 < size; at += 8) take(load(at, std::uint64_t{}));
    take(load(size - 8, std::uint64_t{}));
  } else if (size >= 4) {
    take(load(0, std::uint32_t{}) | (std::uint64_t{load(size - 4, std::uint32_t{})} << 32));
  } else {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < size; ++i) {
      word |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    }
    take(word);
  }
  return {static_cast<std::size_t>(hash ^ (hash >> 32)), equals != 0};
}

std::size_t KeyHash(std::string_view key) { return ScanKey(key).hash; }

}  // namespace

EntryList::EntryList(const EntryList& other) { *this = other; }

EntryList& EntryList::operator=(const EntryList& other) {
  if (this == &other) return *this;
  Clear();
  for (const Stored& stored : other.entries_) {
    if (stored.copied) {
      Append(stored.key, stored.value);  // the key holds no "=": it is stored up to it
    } else {
      Store(stored.key, stored.value, stored.hash, false, false);
    }
  }
  return *this;
}

EntryList::Entry EntryList::At(std::size_t index) const {
  const Stored& stored = entries_.at(index);
  return {stored.key, stored.value};
}

std::string EntryList::Text(std::size_t index) const {
  const Stored& stored = entries_.at(index);
  std::string text(stored.key);
  text += '=';
  text += stored.value;
  return text;
}

std::size_t EntryList::SlotOf(std::string_view key, std::size_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t held = slots_[slot];
    if (held == 0) return slot;
    const Stored& stored = entries_[held - 1];
    // Keys of another hash never match; most are told apart here.
    if (stored.hash == hash && EqualsIgnoreAsciiCase(stored.key, key)) return slot;
  }
}

void EntryList::Grow() {
  slots_.assign(std::max<std::size_t>(16, 2 * slots_.size()), 0);
  // Re-entered in order, so the first entry of a key keeps its slot.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const std::size_t slot = SlotOf(entries_[i].key, entries_[i].hash);
    if (slots_[slot] == 0) slots_[slot] = static_cast<std::uint32_t>(i + 1);
  }
}

bool EntryList::Store(std::string_view key, std::string_view value, std::size_t hash,
                      bool check_new, bool copied) {
  if (2 * (entries_.size() + 1) > slots_.size()) Grow();
  const std::size_t slot = SlotOf(key, hash);
  if (check_new && slots_[slot] != 0) return false;
  entries_.push_back({key, value, hash, copied});
  if (slots_[slot] == 0) slots_[slot] = static_cast<std::uint32_t>(entries_.size());
  return true;
}

void EntryList::Append(std::string_view key, std::string_view value) {
  std::string& text = copies_.emplace_back(key);
  text += '=';
  text += value;
  // A key holding "=" ends at its own first "=".
  const std::size_t key_size = std::min(key.find('='), key.size());
  const std::string_view all = text;
  const std::string_view stored_key = all.substr(0, key_size);
  Store(stored_key, all.substr(key_size + 1), KeyHash(stored_key), false, true);
}

bool EntryList::AppendIfNew(std::string_view key, std::string_view value) {
  // No stored key holds "=", so such a key is never found.
  const ScannedKey scanned = ScanKey(key);
  if (scanned.holds_equals || !Holds(key, scanned.hash)) {
    Append(key, value);
    return true;
  }
  return false;
}

bool EntryList::AppendViewIfNew(std::string_view key, std::string_view value) {
  // A key holding "=" is stored as its text up to there, which is no view of
  // the caller's key; it is copied.
  const ScannedKey scanned = ScanKey(key);
  if (scanned.holds_equals) return AppendIfNew(key, value);
  return Store(key, value, scanned.hash, true, false);
}

std::optional<std::string> EntryList::Find(std::string_view key) const {
  if (slots_.empty()) return std::nullopt;
  const std::uint32_t held = slots_[SlotOf(key, KeyHash(key))];
  if (held == 0) return std::nullopt;
  return std::string(entries_[held - 1].value);
}

bool EntryList::Contains(std::string_view key) const { return Holds(key, KeyHash(key)); }

bool EntryList::Holds(std::string_view key, std::size_t hash) const {
  return !slots_.empty() && slots_[SlotOf(key, hash)] != 0;
}

void EntryList::Clear() {
  entries_.clear();
  copies_.clear();
  std::fill(slots_.begin(), slots_.end(), 0);
}

}  // namespace corvane
