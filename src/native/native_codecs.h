#pragma once

// The native field codecs (src/native): the single fields of the system's
// packed records (short strings, little-endian numbers, booleans), read and
// written at a byte offset and bounds-tested. It may use the platform seam
// only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bytes.h"

namespace corvane {

// Single fields of the system's packed record layout, at a byte offset inside
// a record image. Every access is bounds-tested against the image; a refusal
// raises ToolError and leaves the image as it was.

// Stores `value` as a short string of capacity `capacity` (one length byte,
// then `capacity` character bytes, the filler zeroed). Only printable ASCII
// is written.
void WriteNativeString(Bytes& image, std::int32_t offset, std::int32_t capacity,
                       std::string_view value);

// The characters of the short string at `offset`, byte for byte.
std::string ReadNativeString(const Bytes& image, std::int32_t offset, std::int32_t capacity);

// Stores the number that `text` denotes in the `width` bytes at `offset`,
// least significant byte first. With `boolean` set, the text is "true" or
// "false" (any ASCII case), stored as 1 or 0. The value may not exceed
// `largest`.
void WriteNativeNumber(Bytes& image, std::int32_t offset, std::int32_t width, std::uint64_t largest,
                       std::string_view text, bool boolean);

// The four bytes at `offset` as a little-endian unsigned value.
std::uint32_t ReadNativeLongWord(const Bytes& image, std::int32_t offset);

// An unsigned 64-bit number text: optional blanks or tabs, an optional "+",
// an optional radix prefix ("$", "x", "X", "0x", "0X" for 16, "&" for 8, "%"
// for 2), then one or more digits of that radix up to the end. Nothing else
// is accepted: no "-", no trailing character, no value above 2^64 - 1, and no
// text of 256 characters or more.
std::optional<std::uint64_t> ParseNativeUnsigned(std::string_view text);

}  // namespace corvane
