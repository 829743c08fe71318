/*
 * Produces damaged variants of a file's bytes, each a labelled copy appended to the caller's list,
 * leaving the original untouched. The random variants draw from one shared generator, so adding or
 * reordering calls changes the bytes that later calls produce.
 */
#include "mutations.h"

namespace corvane::campaigns {

std::uint8_t Mutator::RandomByte() { return static_cast<std::uint8_t>(random_() & 0xFF); }

std::size_t Mutator::RandomBelow(std::size_t bound) {
  // Zero avoids a division by zero but is no valid index into empty data, so BitFlips returns
  // early for that.
  return bound == 0 ? 0 : static_cast<std::size_t>(random_() % bound);
}

void Mutator::Truncations(const Bytes& original, const std::vector<std::size_t>& lengths,
                          std::vector<Mutation>& out) {
  for (std::size_t length : lengths) {
    // A length equal to or above the size would cut nothing off, so it yields no entry.
    if (length >= original.size()) continue;
    out.push_back(
        {"truncated to " + std::to_string(length) + " bytes",
         Bytes(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(length))});
  }
}

void Mutator::BitFlips(const Bytes& original, int count, int bits, std::vector<Mutation>& out) {
  if (original.empty()) return;
  for (int i = 0; i < count; ++i) {
    Mutation mutation{std::to_string(bits) + " bits flipped (" + std::to_string(i + 1) + ")",
                      original};
    for (int b = 0; b < bits; ++b) {
      // Positions are drawn independently, and hitting the same bit twice restores it, so `bits`
      // is an upper limit on the bits that differ.
      mutation.bytes[RandomBelow(original.size())] ^=
          static_cast<std::uint8_t>(1u << (random_() % 8));
    }
    out.push_back(std::move(mutation));
  }
}

void Mutator::Randomised(const Bytes& original, std::size_t keep, int count,
                         std::vector<Mutation>& out) {
  for (int i = 0; i < count; ++i) {
    Mutation mutation{
        "random bytes after " + std::to_string(keep) + " (" + std::to_string(i + 1) + ")",
        original};
    // If `keep` reaches the size, the copy is appended unchanged.
    for (std::size_t at = keep; at < mutation.bytes.size(); ++at) mutation.bytes[at] = RandomByte();
    out.push_back(std::move(mutation));
  }
}

void Mutator::Grown(const Bytes& original, std::size_t size, std::vector<Mutation>& out) {
  Mutation mutation{"grown to " + std::to_string(size) + " bytes", original};
  while (mutation.bytes.size() < size) mutation.bytes.push_back(RandomByte());
  out.push_back(std::move(mutation));
}

void Mutator::Poked(const Bytes& original, const std::vector<std::size_t>& offsets, int value,
                    const std::string& label, std::vector<Mutation>& out) {
  Mutation mutation{label, original};
  for (std::size_t offset : offsets) {
    if (offset >= mutation.bytes.size()) continue;
    // A value outside 0 to 255, such as -1, asks for a fresh random byte at each offset.
    mutation.bytes[offset] =
        value >= 0 && value <= 255 ? static_cast<std::uint8_t>(value) : RandomByte();
  }
  out.push_back(std::move(mutation));
}

void Mutator::Missing(std::vector<Mutation>& out) {
  // The two flags mark a missing file and a directory; the empty file sets neither.
  out.push_back({"absent", {}, true, false});
  out.push_back({"a directory in its place", {}, false, true});
  out.push_back({"empty", {}});
}

}  // namespace corvane::campaigns
