#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <thread>

#include "hash/sha256.h"

namespace corvane {

// A SHA-256 taken on a thread of its own
// ======================================
//
// Sha256InBackground continues a stream over bytes on a thread of its own
// while the caller goes on, so that hashing a large file or document costs
// no time of its own on a machine with a second processor.
//
// The bytes must stay alive and unchanged until Finish returns or the object
// is destroyed; moving the vector that owns them is fine, since that keeps
// its buffer.
//
//   Sha256InBackground hashing(Sha256Stream(), image);
//   ... work that leaves `image` alone ...
//   const std::string digest = hashing.Finish().FinalHex();
//
// Finish waits for the thread and hashes on the caller's thread whatever the
// thread did not (all of it when no thread could be started), so the digest
// is the same whatever happened. Destroying the object without Finish stops
// the hashing early (the result is not wanted then) and waits for the
// thread: no thread outlives the object.
class Sha256InBackground {
 public:
  Sha256InBackground(Sha256Stream stream, std::span<const std::uint8_t> data);
  ~Sha256InBackground();
  Sha256InBackground(const Sha256InBackground&) = delete;
  Sha256InBackground& operator=(const Sha256InBackground&) = delete;

  // The stream after every byte of the data; call once.
  Sha256Stream Finish();

 private:
  void Hash();

  Sha256Stream stream_;
  std::span<const std::uint8_t> data_;
  std::atomic<bool> stop_{false};
  std::size_t hashed_ = 0;  // bytes of data_ in stream_; the thread's until joined
  std::thread thread_;
};

}  // namespace corvane
