#pragma once

#include <cstdint>

#include "layout/record_type.h"
#include "platform/bytes.h"

namespace corvane::bench {

// The bytes of `count` records of `type`, each stored leaf written through
// the layout engine's value text with a value that suits its kind and name:
// the record number in Index and Uid, an area name in Name, paths, access
// conditions, set members inside the declared range. Reserved filler stays
// zero, as a release writes it.
Bytes MakeRecords(const TRecordType& type, std::int64_t count);

}  // namespace corvane::bench
