#pragma once

#include <cstdint>

namespace corvane {

// The 64 round constants of SHA-256, shared by both compression cores.
const std::uint32_t* Sha256RoundConstants();

}  // namespace corvane
