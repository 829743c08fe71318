#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "platform/bytes.h"

namespace corvane::platform {

// Receives a whole-file read piece by piece, in order; a piece stays valid
// only during the call.
using PieceSink = std::function<void(std::span<const std::uint8_t>)>;

// Reads exactly `size` bytes into `data` or raises ("Stream read error").
using ExactRead = std::function<void(std::uint8_t* data, std::size_t size)>;

// Reads `size` bytes through `read` in pieces of one buffer that stays in
// the processor's caches, handing each to `take`. The buffer begins on a page
// boundary: the kernel copies from the page cache into a destination that
// lies at another offset within a cache line at about half the speed (64 MiB
// in 64 KiB pieces: 95 ms into a heap buffer 16 bytes past a line, 60 ms
// aligned).
void ReadInPieces(std::uint64_t size, const ExactRead& read, const PieceSink& take);

// The `size` bytes that `read` yields, in one image that is written once:
// reserved, then appended piece by piece, never zero-filled first.
Bytes ReadImage(std::uint64_t size, const ExactRead& read);

}  // namespace corvane::platform
