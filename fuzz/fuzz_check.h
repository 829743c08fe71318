#pragma once

// Shared by the fuzz targets. A broken property prints what was seen and
// aborts, which libFuzzer records as a crash and saves the input for.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace corvane::fuzz {

[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz property broken: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

inline void Require(bool holds, std::string_view what) {
  if (!holds) Fail(std::string(what));
}

// Bytes shown with their non-printable characters as \xHH, for messages.
inline std::string Shown(std::string_view text) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte <= 126 && byte != '\\') {
      shown += c;
    } else {
      shown += "\\x";
      shown += kDigits[byte >> 4];
      shown += kDigits[byte & 15];
    }
  }
  return shown;
}

// Takes fields from the front of the input; once it runs dry every read
// gives zero, so any input is a valid sequence of choices.
class InputReader {
 public:
  InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }

  std::uint64_t Bits(int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= std::uint64_t{Byte()} << (8 * i);
    return value;
  }

  // A value from `low` to `high` inclusive (high - low below 2^32), from as
  // few bytes as the range needs.
  std::int64_t InRange(std::int64_t low, std::int64_t high) {
    const auto span = static_cast<std::uint64_t>(high - low) + 1;
    const int bytes = span <= 0x100 ? 1 : span <= 0x10000 ? 2 : 4;
    return low + static_cast<std::int64_t>(Bits(bytes) % span);
  }

  // Everything not read yet.
  std::string_view Rest() {
    const std::size_t from = at_ < size_ ? at_ : size_;
    at_ = size_;
    return std::string_view(reinterpret_cast<const char*>(data_) + from, size_ - from);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace corvane::fuzz
