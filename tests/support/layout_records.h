#pragma once

#include <string>
#include <utility>
#include <vector>

#include "layout/record_type.h"
#include "platform/bytes.h"

namespace corvane::testing {

// The value text of each named field of one record.
using FieldValues = std::vector<std::pair<std::string, std::string>>;

// Records of a catalogued file, built field by field through a layout that
// an installation's own records.112 declares: every other byte stays zero.
Bytes BuildRecords(const TRecordType& type, const std::vector<FieldValues>& records);

}  // namespace corvane::testing
