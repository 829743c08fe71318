#pragma once

// Records texts in memory for the layout engine's tests: the catalog a text
// declares, the message its refusal gives, and a type's leaves as lines.
// Test support, built into the test support library.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "layout/record_catalog.h"

namespace corvane::testing {

// The catalog that a records text declares, preprocessed with WINDOWS;
// `leaf_memory_limit` as the parser takes it (0: the parser's own).
std::unique_ptr<TRecordCatalog> ParseRecordsText(const std::string& text,
                                                 std::uint64_t leaf_memory_limit = 0);

// The message of the failure that parsing `text` raises; fails the test
// when it is accepted.
std::string RecordsTextFailure(const std::string& text, std::uint64_t leaf_memory_limit = 0);

// "Path=Offset,Size,kind" per leaf, with ",Capacity" for strings and
// ",Low-High" for sets.
std::vector<std::string> DescribeLeaves(const TRecordType& type);

}  // namespace corvane::testing
