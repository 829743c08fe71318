#include "request/entry_list.h"

#include <algorithm>

#include "platform/ascii.h"

namespace corvane {

namespace {

// Keys are short: a loop finds "=" sooner than the library's search.
bool HoldsEquals(std::string_view key) {
  return std::any_of(key.begin(), key.end(), [](char c) { return c == '='; });
}

}  // namespace

EntryList::EntryList(const EntryList& other) { *this = other; }

EntryList& EntryList::operator=(const EntryList& other) {
  if (this == &other) return *this;
  Clear();
  for (const Stored& stored : other.entries_) {
    if (stored.copied) {
      Append(stored.key, stored.value);  // the key holds no "=": it is stored up to it
    } else {
      Store(stored.key, stored.value, false, false);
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
  if (2 * (entries_.size() + 1) <= slots_.size()) return;
  slots_.assign(std::max<std::size_t>(16, 2 * slots_.size()), 0);
  // Re-entered in order, so the first entry of a key keeps its slot.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const std::size_t slot = SlotOf(entries_[i].key, entries_[i].hash);
    if (slots_[slot] == 0) slots_[slot] = static_cast<std::uint32_t>(i + 1);
  }
}

bool EntryList::Store(std::string_view key, std::string_view value, bool check_new, bool copied) {
  const std::size_t hash = IgnoreAsciiCaseHash()(key);
  Grow();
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
  Store(all.substr(0, key_size), all.substr(key_size + 1), false, true);
}

bool EntryList::AppendIfNew(std::string_view key, std::string_view value) {
  // No stored key holds "=", so such a key is never found.
  if (HoldsEquals(key) || !Contains(key)) {
    Append(key, value);
    return true;
  }
  return false;
}

bool EntryList::AppendViewIfNew(std::string_view key, std::string_view value) {
  // A key holding "=" is stored as its text up to there, which is no view of
  // the caller's key; it is copied.
  if (HoldsEquals(key)) return AppendIfNew(key, value);
  return Store(key, value, true, false);
}

std::optional<std::string> EntryList::Find(std::string_view key) const {
  if (slots_.empty()) return std::nullopt;
  const std::uint32_t held = slots_[SlotOf(key, IgnoreAsciiCaseHash()(key))];
  if (held == 0) return std::nullopt;
  return std::string(entries_[held - 1].value);
}

bool EntryList::Contains(std::string_view key) const {
  return !slots_.empty() && slots_[SlotOf(key, IgnoreAsciiCaseHash()(key))] != 0;
}

void EntryList::Clear() {
  entries_.clear();
  copies_.clear();
  std::fill(slots_.begin(), slots_.end(), 0);
}

}  // namespace corvane
