#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace corvane::platform {

// A GUID in the layout Windows uses; its text form reads the fields in this
// order.
struct Guid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::uint8_t data4[8] = {};
};

// A fresh random GUID: CoCreateGuid on Windows; on POSIX 16 bytes from
// getrandom with the RFC 4122 version-4 and variant bits. Nullopt when the
// system cannot supply one.
std::optional<Guid> CreateGuid();

// The 32 hexadecimal digits in upper case, grouped 8-4-4-4-12 and joined by
// hyphens, without braces (36 characters).
std::string GuidText(const Guid& guid);

}  // namespace corvane::platform
