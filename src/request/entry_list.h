#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tool_error.h"

namespace corvane {

// An ordered list of key/value entries, each stored as key "=" value. The key
// of an entry is its text up to the first "=", so a value may hold "=" too;
// keys are compared without regard to ASCII case.
//
// A table finds the first entry of each key, so that a lookup does not search
// through all entries. An entry is kept as views of its key and value: of a
// copy the list holds (Append), or, for a reader of many requests in one text
// that outlives the list, of that text itself (AppendViewIfNew), so that an
// entry costs no string of its own.
class EntryList {
 public:
  struct Entry {
    std::string_view key;
    std::string_view value;
  };

  // Iterates the entries in the order they were appended.
  class Iterator {
   public:
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;

    Iterator() = default;
    Iterator(const EntryList* list, std::size_t index) : list_(list), index_(index) {}
    Entry operator*() const {
      const Stored& stored = list_->entries_[index_];
      return {stored.key, stored.value};
    }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++index_;
      return before;
    }
    bool operator==(const Iterator& other) const = default;

   private:
    const EntryList* list_ = nullptr;
    std::size_t index_ = 0;
  };

  EntryList() = default;
  // A copy holds copies of the entries Append copied (the others view the
  // same text as before); a move keeps every entry where it is.
  EntryList(const EntryList& other);
  EntryList& operator=(const EntryList& other);
  EntryList(EntryList&&) = default;
  EntryList& operator=(EntryList&&) = default;

  // Stores key + "=" + value after the last entry. Keys are expected not to
  // hold "="; such a key would end at its own first "=".
  void Append(std::string_view key, std::string_view value);

  // Append, unless an entry with this key is stored already; whether it
  // appended.
  bool AppendIfNew(std::string_view key, std::string_view value);

  // AppendIfNew keeping `key` and `value` themselves, not a copy: the text
  // they view must outlive every use of the entry.
  bool AppendViewIfNew(std::string_view key, std::string_view value);

  // The value of the first entry whose key equals `key` (ASCII case ignored).
  std::optional<std::string> Find(std::string_view key) const;
  bool Contains(std::string_view key) const;

  std::size_t Size() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }
  Entry At(std::size_t index) const;
  // The stored text, key "=" value.
  std::string Text(std::size_t index) const;

  // No entries; the table's storage is kept for the next entries.
  void Clear();

  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, entries_.size()); }

 private:
  struct Stored {
    std::string_view key;
    std::string_view value;
    std::size_t hash = 0;  // of the key, without regard to case
    bool copied = false;   // views one of copies_
  };

  // The slot of the first entry whose key equals `key`, or the empty slot
  // where it would go.
  std::size_t SlotOf(std::string_view key, std::size_t hash) const;
  // Appends the entry, its key's hash given, unless `check_new` and its key
  // is stored already.
  bool Store(std::string_view key, std::string_view value, std::size_t hash, bool check_new,
             bool copied);
  // Contains, the key's hash given.
  bool Holds(std::string_view key, std::size_t hash) const;
  // Doubles the table, which would be more than half full with one more
  // entry.
  void Grow();

  std::vector<Stored> entries_;
  // The text of the entries Append copied; a deque keeps each text where it
  // is while more are added.
  std::deque<std::string> copies_;
  // Open addressing: each slot holds an entry's index plus one, 0 when
  // empty; a power of two in size, never more than half full.
  std::vector<std::uint32_t> slots_;
};

// Runs `step`, the use of one entry of the request section `section` (lower
// case); a refusal it raises is marked as concerning that entry
// (ToolError::SetEntry), unless a step within marked it already.
template <typename Step>
void OnEntry(std::string_view section, const EntryList::Entry& entry, Step step) {
  try {
    step();
  } catch (ToolError& error) {
    if (error.EntryKey().empty()) error.SetEntry(std::string(section), std::string(entry.key));
    throw;
  }
}

}  // namespace corvane
