/*
 * Computes SHA-256 digests as lowercase hexadecimal text, for data given at once or in pieces. A
 * stream keeps the running state, the bytes of an unfinished block and the total length, and
 * passes full blocks to the compression core it was built with. The one-call functions run through
 * the same stream, so both ways share the padding. Finishing pads and changes the stream's own
 * state, so call FinalHex once, after the last Update.
 */
#include "hash/sha256.h"

#include <algorithm>
#include <cstring>

#include "hash/sha256_rounds.h"

namespace corvane {
namespace {

// The x86 core reads this table too, four constants at a time, so the order and the contiguous
// storage matter to both.
constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr Sha256State kInitial = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// `n` must be 1 to 31, since a shift by 0 or 32 would make one of the two shifts as wide as the
// word, which is undefined.
constexpr std::uint32_t Rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Building the word byte by byte works on any host byte order and any alignment: 01 02 03 04 gives
// 0x01020304. Each byte is widened first so that the shift by 24 happens in unsigned arithmetic.
std::uint32_t LoadBigEndian(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

Sha256Compressor ChooseCompressor() {
  Sha256Compressor fast = Sha256CompressorWithShaExtensions();
  return fast ? fast : Sha256CompressPortable;
}

}  // namespace

// A count of zero leaves the state as it is. The sums are meant to wrap at 32 bits, which the
// unsigned type guarantees.
void Sha256CompressPortable(Sha256State& state, const std::uint8_t* blocks, std::size_t count) {
  for (; count > 0; --count, blocks += 64) {
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i) w[i] = LoadBigEndian(blocks + 4 * i);
    // Each further word mixes four earlier ones: w[16] comes from w[0], w[1], w[9] and w[14], so
    // the words must be filled in rising order.
    for (int i = 16; i < 64; ++i) {
      std::uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      std::uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
      std::uint32_t s1 = Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25);
      std::uint32_t ch = (e & f) ^ (~e & g);
      std::uint32_t t1 = h + s1 + ch + kRound[i] + w[i];
      std::uint32_t s0 = Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22);
      std::uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
      std::uint32_t t2 = s0 + maj;
      // The shift runs from h down to a, so each variable is read before it is overwritten; `e` in
      // particular needs the old `d`.
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    // The block's result is added to the state it started from, which carries the chain to the
    // next block.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

const std::uint32_t* Sha256RoundConstants() { return kRound; }

Sha256Compressor DefaultSha256Compressor() {
  // The processor is asked once, on the first call; initialization of a local static is
  // thread-safe, so streams may be created on several threads.
  static const Sha256Compressor compress = ChooseCompressor();
  return compress;
}

Sha256Stream::Sha256Stream(Sha256Compressor compress) : compress_(compress), state_(kInitial) {}

// On return fewer than 64 bytes are buffered. With 10 bytes waiting, a piece of 100 gives 54 to
// complete the block, which is compressed, and its last 46 are kept.
void Sha256Stream::Update(std::span<const std::uint8_t> data) {
  // An empty piece may come without storage (an empty vector's), which no
  // copy may be given.
  if (data.empty()) return;
  length_ += data.size();
  if (buffered_ > 0) {
    const std::size_t take = std::min(data.size(), sizeof block_ - buffered_);
    std::memcpy(block_ + buffered_, data.data(), take);
    buffered_ += take;
    data = data.subspan(take);
    // The block is still short, so the input is used up. Going on would reset `buffered_` to zero
    // and lose the waiting bytes.
    if (buffered_ < sizeof block_) return;
    compress_(state_, block_, 1);
    buffered_ = 0;
  }
  const std::size_t full = data.size() / 64;
  if (full > 0) compress_(state_, data.data(), full);
  buffered_ = data.size() % 64;
  if (buffered_ > 0) std::memcpy(block_, data.data() + full * 64, buffered_);
}

std::string Sha256Stream::FinalHex() {
  std::memset(block_ + buffered_, 0, sizeof block_ - buffered_);
  block_[buffered_] = 0x80;
  // The length needs bytes 56 to 63. With 55 bytes buffered the 0x80 marker sits at 55 and all
  // fits; with 56 it takes the length's place, so this block is compressed and an empty one holds
  // the length.
  if (buffered_ > 55) {
    compress_(state_, block_, 1);
    std::memset(block_, 0, sizeof block_);
  }
  const std::uint64_t bits = length_ * 8;
  // The length in bits is stored with its lowest byte last: for "abc" it is 24, in byte 63.
  for (int i = 0; i < 8; ++i) block_[63 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
  compress_(state_, block_, 1);

  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(64);
  for (std::uint32_t word : state_) {
    // The highest four bits come first, so every word gives eight characters, leading zeros
    // included.
    for (int shift = 28; shift >= 0; shift -= 4) text.push_back(kHex[(word >> shift) & 0xf]);
  }
  return text;
}

std::string Sha256HexWith(Sha256Compressor compress, std::span<const std::uint8_t> data) {
  Sha256Stream stream(compress);
  stream.Update(data);
  return stream.FinalHex();
}

std::string Sha256Hex(std::span<const std::uint8_t> data) {
  return Sha256HexWith(DefaultSha256Compressor(), data);
}

std::string Sha256Hex(std::string_view text) {
  return Sha256Hex(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                                 text.size()));
}

}  // namespace corvane
