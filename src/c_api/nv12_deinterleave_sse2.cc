// Compiled with -msse2; called only where the processor has SSE2.
#include "c_api/nv12_deinterleave.h"

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>

namespace quillon {
namespace av {
namespace {

// 32 source bytes: each 16-bit lane holds U in its low byte and V in its high
// byte, so masking keeps U, shifting right by 8 brings V down, and a
// saturating pack (every lane is below 256) narrows both to bytes.
inline void Deinterleave16(const std::uint8_t* uv, std::uint8_t* u,
                           std::uint8_t* v, __m128i low_bytes) {
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(uv));
  const __m128i second =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(uv + 16));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(u),
                   _mm_packus_epi16(_mm_and_si128(first, low_bytes),
                                    _mm_and_si128(second, low_bytes)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(v),
                   _mm_packus_epi16(_mm_srli_epi16(first, 8),
                                    _mm_srli_epi16(second, 8)));
}

}  // namespace

void DeinterleaveRowSse2(const std::uint8_t* uv, std::uint8_t* u,
                         std::uint8_t* v, std::size_t pairs) {
  const __m128i low_bytes = _mm_set1_epi16(0x00FF);
  std::size_t i = 0;
  for (; i + 32 <= pairs; i += 32) {
    Deinterleave16(uv + 2 * i, u + i, v + i, low_bytes);
    Deinterleave16(uv + 2 * i + 32, u + i + 16, v + i + 16, low_bytes);
  }
  for (; i + 16 <= pairs; i += 16) {
    Deinterleave16(uv + 2 * i, u + i, v + i, low_bytes);
  }
  DeinterleaveRowPlain(uv + 2 * i, u + i, v + i, pairs - i);
}

}  // namespace av
}  // namespace quillon

#endif
