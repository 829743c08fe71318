#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// An ordered list of key/value entries, each stored as key "=" value. The key
// of an entry is its text up to the first "=", so a value may hold "=" too;
// keys are compared without regard to ASCII case.
class EntryList {
 public:
  struct Entry {
    std::string_view key;
    std::string_view value;
  };

 private:
  // The text and where its key ends (its first "="), found once on Append
  // so that lookups need not search for it again.
  struct Stored {
    std::string text;
    std::size_t key_size = 0;
    Entry Split() const;
  };

 public:
  // Iterates the entries in the order they were appended.
  class Iterator {
   public:
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;

    Iterator() = default;
    explicit Iterator(std::vector<Stored>::const_iterator at) : at_(at) {}
    Entry operator*() const;
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++at_;
      return before;
    }
    bool operator==(const Iterator& other) const = default;

   private:
    std::vector<Stored>::const_iterator at_;
  };

  // Stores key + "=" + value after the last entry. Keys are expected not to
  // hold "="; such a key would end at its own first "=".
  void Append(std::string_view key, std::string_view value);

  // The value of the first entry whose key equals `key` (ASCII case ignored).
  std::optional<std::string> Find(std::string_view key) const;
  bool Contains(std::string_view key) const;

  std::size_t Size() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }
  Entry At(std::size_t index) const;
  // The stored text, key "=" value.
  const std::string& Text(std::size_t index) const { return entries_.at(index).text; }

  Iterator begin() const { return Iterator(entries_.begin()); }
  Iterator end() const { return Iterator(entries_.end()); }

 private:
  // The first entry whose key equals `key`; Size() when none does.
  std::size_t IndexOf(std::string_view key) const;

  std::vector<Stored> entries_;
};

}  // namespace corvane
