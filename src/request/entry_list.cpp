#include "request/entry_list.h"

#include "platform/ascii.h"

namespace corvane {

namespace {

EntryList::Entry SplitEntry(std::string_view text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return {text, {}};
  return {text.substr(0, equals), text.substr(equals + 1)};
}

}  // namespace

EntryList::Entry EntryList::Iterator::operator*() const { return SplitEntry(*at_); }

void EntryList::Append(std::string_view key, std::string_view value) {
  std::string text;
  text.reserve(key.size() + 1 + value.size());
  text.append(key);
  text.push_back('=');
  text.append(value);
  entries_.push_back(std::move(text));
}

std::optional<std::string> EntryList::Find(std::string_view key) const {
  for (const std::string& text : entries_) {
    const Entry entry = SplitEntry(text);
    if (EqualsIgnoreAsciiCase(entry.key, key)) return std::string(entry.value);
  }
  return std::nullopt;
}

bool EntryList::Contains(std::string_view key) const { return Find(key).has_value(); }

EntryList::Entry EntryList::At(std::size_t index) const { return SplitEntry(entries_.at(index)); }

}  // namespace corvane
