#pragma once

// The hash library (src/hash): SHA-256 with a portable core and an x86
// SHA-extension core chosen at run time, the digest of a whole file
// (hash_file.h), which the --hash and --self-test commands print. It may use
// the platform seam only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace corvane {

// Digest text: the 64 lowercase hexadecimal characters of a SHA-256 digest.
// Every comparison of digest text in the program is exact.
std::string Sha256Hex(std::span<const std::uint8_t> data);
std::string Sha256Hex(std::string_view text);

// The compression function, applied to `count` consecutive 64-byte blocks.
using Sha256State = std::array<std::uint32_t, 8>;
using Sha256Compressor = void (*)(Sha256State& state, const std::uint8_t* blocks,
                                  std::size_t count);

void Sha256CompressPortable(Sha256State& state, const std::uint8_t* blocks, std::size_t count);

// The x86 SHA-extension core, or nullptr when this processor lacks it.
Sha256Compressor Sha256CompressorWithShaExtensions();

// The fastest core this processor has.
Sha256Compressor DefaultSha256Compressor();

// A digest taken over data that arrives in pieces. Full blocks are
// compressed straight from the input; only a piece's ragged end and the
// final padding pass through the 64-byte buffer.
class Sha256Stream {
 public:
  explicit Sha256Stream(Sha256Compressor compress = DefaultSha256Compressor());
  void Update(std::span<const std::uint8_t> data);
  std::string FinalHex();

 private:
  Sha256Compressor compress_;
  Sha256State state_;
  std::uint8_t block_[64] = {};
  std::size_t buffered_ = 0;
  std::uint64_t length_ = 0;
};

// Sha256Hex with a chosen core; the tests hold both cores to the same digests.
std::string Sha256HexWith(Sha256Compressor compress, std::span<const std::uint8_t> data);

}  // namespace corvane
