/*
 * Holds each compression core this processor can run to known SHA-256 digests, and the two cores
 * to each other. Cores() supplies the list, and Sha256HexWith or a Sha256Stream runs the chosen
 * core, so a failure names the core it belongs to. Lengths around the 64-byte block and random
 * piece sizes exercise the buffering and the padding as well as the compression.
 */
#include "hash/sha256.h"

#include <gtest/gtest.h>

#include <random>

namespace corvane {
namespace {

struct Vector {
  std::string message;
  const char* digest;
};

std::vector<Vector> FipsVectors() {
  return {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
}

// The span borrows the string's storage, so the string has to outlive it and stay unchanged.
std::span<const std::uint8_t> AsBytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The portable core is always listed; the other joins only when the lookup returns a non-null
// function, so the loops below never call an unsupported core.
std::vector<std::pair<const char*, Sha256Compressor>> Cores() {
  std::vector<std::pair<const char*, Sha256Compressor>> cores = {
      {"portable", Sha256CompressPortable}};
  if (Sha256Compressor fast = Sha256CompressorWithShaExtensions()) {
    cores.emplace_back("sha-extensions", fast);
  }
  return cores;
}

TEST(Sha256, BothCoresGiveTheFipsDigests) {
  for (auto [name, core] : Cores()) {
    for (const Vector& v : FipsVectors()) {
      EXPECT_EQ(Sha256HexWith(core, AsBytes(v.message)), v.digest)
          << name << " on " << v.message.size() << " bytes";
    }
  }
  // Sha256Hex takes no core, so this pass covers the program's default choice.
  for (const Vector& v : FipsVectors()) EXPECT_EQ(Sha256Hex(v.message), v.digest);
}

TEST(Sha256, ShaExtensionsAreFoundWhereTheProcessorHasThem) {
  if (!Sha256CompressorWithShaExtensions()) GTEST_SKIP() << "processor without SHA extensions";
  EXPECT_EQ(Cores().size(), 2u);
}

TEST(Sha256, BlockBoundaryLengths) {
  // 55 bytes end in one final block, 56 in two; 64 add a block of padding only.
  // Digests of the byte 'x' repeated, from an independent implementation.
  const std::pair<std::size_t, const char*> cases[] = {
      {55, "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
      {56, "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
      {63, "75220b47218278e656f2013bb8f0c455a25eaf01e86c64924e9d48d89776d6f2"},
      {64, "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
      {65, "9537c5fdf120482f7d58d25e9ed583f52c02b4e304ea814db1633ad565aed7e9"},
  };
  for (auto [name, core] : Cores()) {
    for (auto [length, digest] : cases) {
      std::string message(length, 'x');
      EXPECT_EQ(Sha256HexWith(core, AsBytes(message)), digest) << name << " at " << length;
    }
  }
}

TEST(Sha256, CoresAgreeOnRandomLengths) {
  Sha256Compressor fast = Sha256CompressorWithShaExtensions();
  if (!fast) GTEST_SKIP() << "processor without SHA extensions";
  // A fixed seed gives the same data and lengths on each run, so a failure can be repeated.
  std::mt19937 random(12345);
  std::vector<std::uint8_t> data(70000);
  for (auto& b : data) b = static_cast<std::uint8_t>(random());
  for (int trial = 0; trial < 300; ++trial) {
    // Lengths run from 0 to 69999, so the empty input can occur and the slice never passes the end
    // of the data.
    std::size_t length = random() % data.size();
    std::span<const std::uint8_t> slice(data.data(), length);
    ASSERT_EQ(Sha256HexWith(fast, slice), Sha256HexWith(Sha256CompressPortable, slice))
        << "length " << length;
  }
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
  std::mt19937 random(777);
  std::vector<std::uint8_t> data(5000);
  for (auto& b : data) b = static_cast<std::uint8_t>(random());
  for (auto [name, core] : Cores()) {
    for (int trial = 0; trial < 200; ++trial) {
      const std::size_t length = random() % data.size();
      Sha256Stream stream(core);
      // The step is left to the body because a piece may be empty: at then stays put and the next
      // turn draws again. The min keeps the last piece from running past length.
      for (std::size_t at = 0; at < length;) {
        // Pieces of 0 to 130 bytes cross block boundaries in every way.
        const std::size_t piece = std::min<std::size_t>(random() % 131, length - at);
        stream.Update(std::span<const std::uint8_t>(data.data() + at, piece));
        at += piece;
      }
      // The reference digest is always the portable one taken in a single call, so for the other
      // core this checks the splitting and the compression together.
      ASSERT_EQ(stream.FinalHex(),
                Sha256HexWith(Sha256CompressPortable,
                              std::span<const std::uint8_t>(data.data(), length)))
          << name << " length " << length;
    }
  }
}

TEST(Sha256, DigestTextIsLowercaseAndComparedExactly) {
  std::string digest = Sha256Hex(std::string_view("abc"));
  EXPECT_EQ(digest.size(), 64u);
  EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos);
  // The digest of "abc" contains letters, so its upper-case form is a different text under an
  // exact comparison.
  std::string upper = digest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_NE(upper, digest);
}

}  // namespace
}  // namespace corvane
