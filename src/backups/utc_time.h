#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// A moment given in nanoseconds since 1970-01-01T00:00:00Z as ISO 8601 UTC
// with whole seconds, such as "2026-12-19T02:44:05Z" (fractions dropped).
std::string IsoUtcSeconds(std::int64_t nanoseconds_since_1970);

}  // namespace corvane
