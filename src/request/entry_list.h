#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// An ordered list of key/value entries, each stored as key "=" value. The key
// of an entry is its text up to the first "=", so a value may hold "=" too;
// keys are compared without regard to ASCII case.
//
// The entries share one text, one after the other, and a table finds the
// first entry of each key, so that a list of many entries costs no string of
// its own per entry and no search through all of them per lookup. Views of
// an entry stay valid until the next Append or Clear.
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
    Entry operator*() const { return list_->At(index_); }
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

  // Stores key + "=" + value after the last entry. Keys are expected not to
  // hold "="; such a key would end at its own first "=".
  void Append(std::string_view key, std::string_view value);

  // Append, unless an entry with this key is stored already; whether it
  // appended.
  bool AppendIfNew(std::string_view key, std::string_view value);

  // The value of the first entry whose key equals `key` (ASCII case ignored).
  std::optional<std::string> Find(std::string_view key) const;
  bool Contains(std::string_view key) const;

  std::size_t Size() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }
  Entry At(std::size_t index) const;
  // The stored text, key "=" value.
  std::string Text(std::size_t index) const;

  // No entries; the storage is kept for the next entries.
  void Clear();

  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, entries_.size()); }

 private:
  // Where an entry's text starts in text_, its length, where its key ends
  // (its first "=") and the hash of its key without regard to case.
  struct Stored {
    std::size_t start = 0;
    std::size_t size = 0;
    std::size_t key_size = 0;
    std::size_t hash = 0;
  };

  std::string_view KeyOf(const Stored& stored) const;
  // The slot of the first entry whose key equals `key`, or the empty slot
  // where it would go.
  std::size_t SlotOf(std::string_view key, std::size_t hash) const;
  // Appends the entry, whose key is `stored_key` (`key` up to its first
  // "=") of hash `hash`.
  void Store(std::string_view key, std::string_view value, std::string_view stored_key,
             std::size_t hash);
  // Makes room in the table for one more entry.
  void Grow();

  std::string text_;
  std::vector<Stored> entries_;
  // Open addressing: each slot holds an entry's index plus one, 0 when
  // empty; a power of two in size, never more than half full.
  std::vector<std::uint32_t> slots_;
};

}  // namespace corvane
