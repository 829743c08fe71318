#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/bytes.h"

namespace corvane::campaigns {

// One damaged form of a file, or no file at all.
struct Mutation {
  std::string label;  // "truncated to 9 bytes", "3 bits flipped", ...
  Bytes bytes;
  bool remove = false;     // the file is deleted instead of written
  bool directory = false;  // a directory stands where the file should be
};

// Makes damaged forms of an original file, reproducibly from a seed.
class Mutator {
 public:
  explicit Mutator(std::uint64_t seed) : random_(seed) {}

  // The original cut to each of `lengths` that is shorter than it.
  void Truncations(const Bytes& original, const std::vector<std::size_t>& lengths,
                   std::vector<Mutation>& out);
  // `count` copies, each with `bits` randomly chosen bits inverted.
  void BitFlips(const Bytes& original, int count, int bits, std::vector<Mutation>& out);
  // `count` copies with every byte from `keep` on replaced by random bytes.
  void Randomised(const Bytes& original, std::size_t keep, int count, std::vector<Mutation>& out);
  // The original grown to `size` bytes with random bytes.
  void Grown(const Bytes& original, std::size_t size, std::vector<Mutation>& out);
  // `count` copies with the byte at each of `offsets` set to a random value
  // (or to `value` when it is 0 to 255).
  void Poked(const Bytes& original, const std::vector<std::size_t>& offsets, int value,
             const std::string& label, std::vector<Mutation>& out);
  // Absent, a directory in its place, and empty.
  void Missing(std::vector<Mutation>& out);

  std::uint8_t RandomByte();
  std::size_t RandomBelow(std::size_t bound);

 private:
  std::mt19937_64 random_;
};

}  // namespace corvane::campaigns
