/*
 * Runs the pieces of a job on threads and holds back their exceptions until all have finished.
 */
#include "platform/parallel.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace corvane::platform {

void RunPieces(std::size_t count, const std::function<void(std::size_t)>& work) {
  std::vector<std::exception_ptr> failures(count);
  const auto run = [&](std::size_t piece) {
    try {
      work(piece);
    } catch (...) {
      // An exception leaving a thread's function would end the process. Each piece writes only its
      // own slot, so no lock is needed.
      failures[piece] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  std::vector<std::size_t> left;  // the pieces no thread took
  for (std::size_t piece = 1; piece < count; ++piece) {
    try {
      threads.emplace_back(run, piece);
    } catch (const std::system_error&) {
      left.push_back(piece);
    }
  }
  if (count > 0) run(0);
  for (const std::size_t piece : left) run(piece);
  // The threads use failures and work by reference, so all are joined before anything is rethrown.
  for (std::thread& thread : threads) thread.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

std::size_t PiecesFor(std::size_t size, std::size_t unit, std::size_t most) {
  // With unit 4, size 7 gives 1 piece and size 8 allows 2.
  if (unit == 0 || size < 2 * unit) return 1;
  // hardware_concurrency may return 0 when the count is unknown.
  const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
  return std::max<std::size_t>(1, std::min({size / unit, processors, most}));
}

}  // namespace corvane::platform
