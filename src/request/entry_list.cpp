#include "request/entry_list.h"

#include <algorithm>

#include "platform/ascii.h"

namespace corvane {

EntryList::Entry EntryList::Stored::Split() const {
  const std::string_view all = text;
  return {all.substr(0, key_size), all.substr(key_size + 1)};
}

EntryList::Entry EntryList::Iterator::operator*() const { return at_->Split(); }

void EntryList::Append(std::string_view key, std::string_view value) {
  std::string text;
  text.reserve(key.size() + 1 + value.size());
  text.append(key);
  text.push_back('=');
  text.append(value);
  // A key holding "=" ends at its own first "=".
  const std::size_t key_size = std::min(key.find('='), key.size());
  entries_.push_back({std::move(text), key_size});
}

std::optional<std::string> EntryList::Find(std::string_view key) const {
  const std::size_t at = IndexOf(key);
  if (at == entries_.size()) return std::nullopt;
  return std::string(entries_[at].Split().value);
}

bool EntryList::Contains(std::string_view key) const { return IndexOf(key) != entries_.size(); }

std::size_t EntryList::IndexOf(std::string_view key) const {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Stored& stored = entries_[i];
    // Keys of another length never match; most are told apart here.
    if (stored.key_size != key.size()) continue;
    if (EqualsIgnoreAsciiCase(std::string_view(stored.text).substr(0, stored.key_size), key)) {
      return i;
    }
  }
  return entries_.size();
}

EntryList::Entry EntryList::At(std::size_t index) const { return entries_.at(index).Split(); }

}  // namespace corvane
