// The two SHA-256 cores agree on every input, through the digest text and on
// raw blocks from any starting state and any alignment.

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "hash/sha256.h"

using namespace corvane;
using corvane::fuzz::Fail;
using corvane::fuzz::Require;

namespace {

bool IsDigestText(const std::string& text) {
  if (text.size() != 64) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string StateText(const Sha256State& state) {
  std::string text;
  for (const std::uint32_t word : state) text += std::to_string(word) + " ";
  return text;
}

// Compresses the input's whole blocks from a state taken from its first 32
// bytes: once with every block in one call, once block by block, from an
// address one byte off the allocation's alignment.
void CompareRawBlocks(Sha256Compressor fast, const std::uint8_t* data, std::size_t size) {
  Sha256State start{};
  for (std::size_t i = 0; i < start.size(); ++i) {
    for (std::size_t b = 0; b < 4; ++b) {
      const std::size_t at = 4 * i + b;
      start[i] = (start[i] << 8) | (at < size ? data[at] : 0);
    }
  }
  const std::size_t blocks = size / 64;
  std::vector<std::uint8_t> shifted(blocks * 64 + 1);
  if (blocks > 0) std::memcpy(shifted.data() + 1, data, blocks * 64);

  Sha256State portable = start;
  Sha256CompressPortable(portable, data, blocks);
  Sha256State one_call = start;
  fast(one_call, shifted.data() + 1, blocks);
  Sha256State each = start;
  for (std::size_t i = 0; i < blocks; ++i) fast(each, data + 64 * i, 1);
  if (one_call != portable || each != portable) {
    Fail("cores disagree on " + std::to_string(blocks) + " raw blocks: portable " +
         StateText(portable) + "/ extensions " + StateText(one_call) + "/ block by block " +
         StateText(each));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  const std::string portable = Sha256HexWith(Sha256CompressPortable, input);
  Require(IsDigestText(portable), "portable digest is not 64 lowercase hex digits");

  const std::string chosen = Sha256Hex(input);
  if (chosen != portable) Fail("Sha256Hex " + chosen + " but portable core " + portable);
  const std::string as_text =
      Sha256Hex(std::string_view(reinterpret_cast<const char*>(data), size));
  if (as_text != portable) Fail("text overload " + as_text + " but bytes " + portable);

  if (const Sha256Compressor fast = Sha256CompressorWithShaExtensions()) {
    const std::string extended = Sha256HexWith(fast, input);
    if (extended != portable) {
      Fail("SHA-extension core " + extended + " but portable core " + portable + " on " +
           std::to_string(size) + " bytes");
    }
    CompareRawBlocks(fast, data, size);
  }
  return 0;
}

// Tells the run whether the second core is there at all: without it the
// target can only hold the portable core to its own digest text.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (Sha256CompressorWithShaExtensions() == nullptr) {
    std::fprintf(stderr,
                 "fuzz_sha256: this processor has no SHA extensions; "
                 "only the portable core is checked\n");
  }
  return 0;
}
