// The SHA-256 core on the x86 SHA extensions. It is compiled for those
// instructions through function attributes and only called after cpuid has
// confirmed them, so the program still runs on processors without them.
#include "hash/sha256.h"
#include "hash/sha256_rounds.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>

namespace corvane {
namespace {

#define CORVANE_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

CORVANE_SHA_TARGET void CompressWithShaExtensions(Sha256State& state, const std::uint8_t* blocks,
                                                  std::size_t count) {
  const std::uint32_t* k = Sha256RoundConstants();
  const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);

  // The instructions want the state as the halves ABEF and CDGH.
  __m128i cdab =
      _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0])), 0xB1);
  __m128i efgh =
      _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4])), 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);

  for (; count > 0; --count, blocks += 64) {
    const __m128i abef_start = abef;
    const __m128i cdgh_start = cdgh;
    __m128i w[4];
    for (int i = 0; i < 4; ++i) {
      w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)),
                              byte_swap);
    }
    // Sixteen groups of four rounds; w[g % 4] holds message words 4g to 4g + 3.
    // Unrolled, the indexes are constants and w stays in registers; as a
    // loop, w is indexed on the stack and the core runs about a tenth slower.
#pragma GCC unroll 16
    for (int g = 0; g < 16; ++g) {
      __m128i& current = w[g & 3];
      __m128i sum =
          _mm_add_epi32(current, _mm_loadu_si128(reinterpret_cast<const __m128i*>(k + 4 * g)));
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, sum);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(sum, 0x0E));
      if (g < 12) {
        // Words 4(g+4) to 4(g+4)+3 replace the group just used.
        const __m128i& next1 = w[(g + 1) & 3];
        const __m128i& next2 = w[(g + 2) & 3];
        const __m128i& next3 = w[(g + 3) & 3];
        __m128i t =
            _mm_add_epi32(_mm_sha256msg1_epu32(current, next1), _mm_alignr_epi8(next3, next2, 4));
        current = _mm_sha256msg2_epu32(t, next3);
      }
    }
    abef = _mm_add_epi32(abef, abef_start);
    cdgh = _mm_add_epi32(cdgh, cdgh_start);
  }

  __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), _mm_alignr_epi8(dchg, feba, 8));
}

bool ProcessorHasShaExtensions() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  const bool ssse3 = c & (1u << 9);
  const bool sse41 = c & (1u << 19);
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  const bool sha = b & (1u << 29);
  return ssse3 && sse41 && sha;
}

}  // namespace

Sha256Compressor Sha256CompressorWithShaExtensions() {
  return ProcessorHasShaExtensions() ? CompressWithShaExtensions : nullptr;
}

}  // namespace corvane

#else

namespace corvane {
Sha256Compressor Sha256CompressorWithShaExtensions() { return nullptr; }
}  // namespace corvane

#endif
