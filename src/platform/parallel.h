#pragma once

#include <cstddef>
#include <functional>

namespace corvane::platform {

// Pieces of one job run side by side
// ==================================
//
// RunPieces(count, work) calls work(0) ... work(count - 1), each on a
// thread of its own but the first, which runs on the caller's thread, and
// returns once every call has returned. The calls must not depend on one
// another; each writes only its own piece of the result.
//
// When a thread cannot be started, its piece runs on the caller's thread
// instead, so the outcome never depends on it. An exception a call throws
// is raised once all have ended: the one of the lowest piece.
void RunPieces(std::size_t count, const std::function<void(std::size_t)>& work);

// How many pieces a job of `size` units is worth cutting into, `unit` the
// least size a piece is worth a thread for: 1 below twice that, else up to
// the processors this machine has, and no more than `most`.
std::size_t PiecesFor(std::size_t size, std::size_t unit, std::size_t most);

}  // namespace corvane::platform
