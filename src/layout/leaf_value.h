#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "layout/record_type.h"
#include "platform/bytes.h"

namespace corvane {

// Value text: one line of printable ASCII standing for the stored bytes of
// a leaf of the record that starts at `base` of `image`. A stored value
// prints as a text that parses back to the same bytes, with one exception: a
// boolean byte other than 0 and 1 prints as its number (a byte of 2 as
// `2`), so that it shows, and ParseLeafValue refuses that text ("PATH needs
// true or false."): such a byte cannot be written back as it is.

std::string FormatLeafValue(const Bytes& image, std::int64_t base, const TLeaf& leaf);

// FormatLeafValue appended to `text`, for a writer of many values. A refusal
// leaves `text` as it was.
void AppendLeafValue(std::string& text, const Bytes& image, std::int64_t base, const TLeaf& leaf);

// Writes `text` into the leaf in place after its checks; a refused text
// leaves the field as it was (a set is cleared first, so members before a
// refused one stay written: the caller discards the image).
void ParseLeafValue(Bytes& image, std::int64_t base, const TLeaf& leaf, std::string_view text);

// "\xHH" (two hexadecimal digits of either case) is one byte; every other
// character must be printable ASCII and stands for itself.
Bytes UnescapeValue(std::string_view text);

// The value text of stored bytes, as FormatLeafValue writes a string's: a
// byte outside printable ASCII, and a backslash before an "x", as \xHH;
// every other byte as itself. UnescapeValue reads it back.
std::string EscapeValue(std::string_view bytes);

// Whether the stored leaf holds the value of `text`: a string by its length
// and characters only, every other kind by all its bytes. A malformed text
// fails as ParseLeafValue does.
bool LeafValueMatches(const Bytes& image, std::int64_t base, const TLeaf& leaf,
                      std::string_view text);

}  // namespace corvane
