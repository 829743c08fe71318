#pragma once

// Byte-level helpers of the tests of the domain edits: an entry list from
// pairs, the check that an edit changed nothing outside given byte ranges,
// and a pattern for the bytes no field uses. Header-only test support.

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/bytes.h"
#include "platform/tool_error.h"
#include "request/entry_list.h"
#include "support/errors.h"

namespace corvane::testing {

inline EntryList Entries(std::initializer_list<std::pair<std::string, std::string>> entries) {
  EntryList list;
  for (const auto& [key, value] : entries) list.Append(key, value);
  return list;
}

// A byte range [offset, offset + size).
struct ByteRange {
  std::size_t offset;
  std::size_t size;
};

// Fails the test when `after` differs from `before` anywhere outside the
// given ranges (bytes appended after `before` are not compared).
inline void ExpectOnlyChanged(const Bytes& before, const Bytes& after,
                              std::initializer_list<ByteRange> ranges) {
  ASSERT_GE(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    bool inside = false;
    for (const ByteRange& range : ranges) {
      inside = inside || (i >= range.offset && i < range.offset + range.size);
    }
    if (!inside) {
      ASSERT_EQ(after[i], before[i]) << "byte " << i << " changed";
    }
  }
}

// Bytes no layout field uses, filled with a pattern so that a stray write
// shows.
inline void FillPattern(Bytes& bytes, std::size_t offset, std::size_t size) {
  for (std::size_t i = offset; i < offset + size; ++i) {
    bytes.at(i) = static_cast<std::uint8_t>(0xA0 + i % 31);
  }
}

}  // namespace corvane::testing
