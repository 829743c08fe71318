#include "request/entry_list.h"

#include <algorithm>

#include "platform/ascii.h"

namespace corvane {

std::string_view EntryList::KeyOf(const Stored& stored) const {
  return std::string_view(text_).substr(stored.start, stored.key_size);
}

EntryList::Entry EntryList::At(std::size_t index) const {
  const Stored& stored = entries_.at(index);
  const std::string_view all = std::string_view(text_).substr(stored.start, stored.size);
  return {all.substr(0, stored.key_size), all.substr(stored.key_size + 1)};
}

std::string EntryList::Text(std::size_t index) const {
  const Stored& stored = entries_.at(index);
  return text_.substr(stored.start, stored.size);
}

std::size_t EntryList::SlotOf(std::string_view key, std::size_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t held = slots_[slot];
    if (held == 0) return slot;
    const Stored& stored = entries_[held - 1];
    // Keys of another length or hash never match; most are told apart here.
    if (stored.hash == hash && stored.key_size == key.size() &&
        EqualsIgnoreAsciiCase(KeyOf(stored), key)) {
      return slot;
    }
  }
}

void EntryList::Grow() {
  if (2 * (entries_.size() + 1) <= slots_.size()) return;
  slots_.assign(std::max<std::size_t>(16, 2 * slots_.size()), 0);
  // Re-entered in order, so the first entry of a key keeps its slot.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const std::size_t slot = SlotOf(KeyOf(entries_[i]), entries_[i].hash);
    if (slots_[slot] == 0) slots_[slot] = static_cast<std::uint32_t>(i + 1);
  }
}

void EntryList::Append(std::string_view key, std::string_view value) {
  // A key holding "=" ends at its own first "=".
  const std::string_view stored_key = key.substr(0, std::min(key.find('='), key.size()));
  Store(key, value, stored_key, IgnoreAsciiCaseHash()(stored_key));
}

bool EntryList::AppendIfNew(std::string_view key, std::string_view value) {
  // No stored key holds "=", so such a key is never found. (A loop: keys
  // are short, and the library's search is made for long texts.)
  if (std::any_of(key.begin(), key.end(), [](char c) { return c == '='; })) {
    Append(key, value);
    return true;
  }
  const std::size_t hash = IgnoreAsciiCaseHash()(key);
  if (!slots_.empty() && slots_[SlotOf(key, hash)] != 0) return false;
  Store(key, value, key, hash);
  return true;
}

void EntryList::Store(std::string_view key, std::string_view value, std::string_view stored_key,
                      std::size_t hash) {
  Grow();
  const std::size_t slot = SlotOf(stored_key, hash);
  const std::size_t start = text_.size();
  const std::size_t size = key.size() + 1 + value.size();
  text_.append(key);
  text_.push_back('=');
  text_.append(value);
  entries_.push_back({start, size, stored_key.size(), hash});
  if (slots_[slot] == 0) slots_[slot] = static_cast<std::uint32_t>(entries_.size());
}

std::optional<std::string> EntryList::Find(std::string_view key) const {
  if (slots_.empty()) return std::nullopt;
  const std::uint32_t held = slots_[SlotOf(key, IgnoreAsciiCaseHash()(key))];
  if (held == 0) return std::nullopt;
  return std::string(At(held - 1).value);
}

bool EntryList::Contains(std::string_view key) const {
  return !slots_.empty() && slots_[SlotOf(key, IgnoreAsciiCaseHash()(key))] != 0;
}

void EntryList::Clear() {
  text_.clear();
  entries_.clear();
  std::fill(slots_.begin(), slots_.end(), 0);
}

}  // namespace corvane
