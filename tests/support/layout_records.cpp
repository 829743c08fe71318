/*
 * Lays records end to end in a zeroed buffer and has each named leaf's text parsed into place from
 * its record's base.
 */
#include "support/layout_records.h"

#include "layout/leaf_fields.h"
#include "layout/leaf_value.h"

namespace corvane::testing {

Bytes BuildRecords(const TRecordType& type, const std::vector<FieldValues>& records) {
  Bytes bytes(records.size() * static_cast<std::size_t>(type.Size), 0);
  for (std::size_t i = 0; i < records.size(); ++i) {
    // With a Size of 100, index 2 starts at byte 200.
    const std::int64_t base = static_cast<std::int64_t>(i) * type.Size;
    for (const auto& [name, value] : records[i]) {
      ParseLeafValue(bytes, base, RequireLeaf(type, name), value);
    }
  }
  return bytes;
}

}  // namespace corvane::testing
