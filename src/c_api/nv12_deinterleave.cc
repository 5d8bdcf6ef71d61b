#include "c_api/nv12_deinterleave.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillon {
namespace av {

void DeinterleaveRowPlain(const std::uint8_t* uv, std::uint8_t* u,
                          std::uint8_t* v, std::size_t pairs) {
  for (std::size_t i = 0; i < pairs; ++i) {
    u[i] = uv[2 * i];
    v[i] = uv[2 * i + 1];
  }
}

#if defined(__SSE2__)

// 32 source bytes at a time: each 16-bit lane holds U in its low byte and V
// in its high byte, so masking keeps U, shifting right by 8 brings V down,
// and a saturating pack (every lane is below 256) narrows both to bytes.
void DeinterleaveRow(const std::uint8_t* uv, std::uint8_t* u, std::uint8_t* v,
                     std::size_t pairs) {
  const __m128i low_bytes = _mm_set1_epi16(0x00FF);
  std::size_t i = 0;
  for (; i + 16 <= pairs; i += 16) {
    const __m128i first =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(uv + 2 * i));
    const __m128i second =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(uv + 2 * i + 16));
    const __m128i us = _mm_packus_epi16(_mm_and_si128(first, low_bytes),
                                        _mm_and_si128(second, low_bytes));
    const __m128i vs = _mm_packus_epi16(_mm_srli_epi16(first, 8),
                                        _mm_srli_epi16(second, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(u + i), us);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + i), vs);
  }
  DeinterleaveRowPlain(uv + 2 * i, u + i, v + i, pairs - i);
}

#else

void DeinterleaveRow(const std::uint8_t* uv, std::uint8_t* u, std::uint8_t* v,
                     std::size_t pairs) {
  DeinterleaveRowPlain(uv, u, v, pairs);
}

#endif

}  // namespace av
}  // namespace quillon
