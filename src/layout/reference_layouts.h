#pragma once

// The layouts of the reference releases this build knows: the records.112
// of qualification/A44, A46, A47, A48 and A49, built into the program (the
// build writes their text into reference_records.cpp). They tell a field
// that no release holds, a typo, from one that another release has.

#include <span>
#include <string_view>

#include "layout/dat_catalog.h"

namespace corvane {

struct ReferenceRecords {
  const char* release;    // "A49"
  std::string_view text;  // its records.112
};

// Written by the build from qualification/*/records.112.
std::span<const ReferenceRecords> ReferenceRecordsTexts();

// Whether the layout of `row`'s file in any reference release holds a field
// named `name` (without regard to ASCII case). The texts are parsed once, on
// the first call.
bool AnyReleaseHoldsField(const TDataFile& row, std::string_view name);

}  // namespace corvane
