#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "layout/record_type.h"
#include "platform/bytes.h"
#include "platform/output.h"

namespace corvane {

// Whether `list` without field names prints the leaf: every leaf but
// credentials, reserved filler and pointers.
bool IsListedByDefault(const TLeaf& leaf);

// The leaves that `list` prints, in layout order. With no `names`: every
// leaf but credentials, reserved filler and pointers. Otherwise: the leaves
// whose paths the names select (without regard to ASCII case), so a leaf
// named twice is printed once and reserved leaves can be chosen; every name
// is checked before anything is printed, and a credential is refused.
std::vector<TLeaf> ListedLeaves(const TRecordType& type, std::span<const std::string> names);

// "INDEX.PATH=VALUE" for every record of `image` and every one of `leaves`,
// each line handed to `out` as soon as it is made, so a large file is never
// held as text. A value that cannot be formatted ends the listing after the
// lines already written.
void PrintRecordValues(Output& out, const Bytes& image, std::int32_t record_size,
                       const std::vector<TLeaf>& leaves);

}  // namespace corvane
