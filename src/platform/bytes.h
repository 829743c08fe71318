#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace corvane {

// DAT contents, a whole file or one record image; the length is the byte count.
using Bytes = std::vector<std::uint8_t>;

inline Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

}  // namespace corvane
