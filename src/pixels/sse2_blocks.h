// The SSE2 16 x 16 block transpose, for the SSE2 kernels and for the edges of
// planes too small for the AVX2 block. Included only by files compiled with
// SSE2 enabled; internal linkage, like plane_walk.h.
#ifndef VUROZIZI3R_PIXELS_SSE2_BLOCKS_H_
#define VUROZIZI3R_PIXELS_SSE2_BLOCKS_H_

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "pixels/kernels.h"
#include "pixels/plane_walk.h"

namespace quillon {
namespace av {
namespace {

constexpr std::size_t kSse2Block = 16;

// 16 source rows from `in` become 16 target rows: four rounds of interleaving
// row pairs (bytes, words, double words, quad words). The block's origin is
// source row r, column c, so it lands at target row c, column r.
inline void TransposeBlock16x16(const std::uint8_t* in, std::ptrdiff_t in_step,
                                const PlaneTarget& target, std::size_t r,
                                std::size_t c) {
  __m128i a[16];
  for (int i = 0; i < 16; ++i) {
    a[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    in += in_step;
  }
  // b[2i], b[2i+1]: rows 2i and 2i+1 interleaved, columns 0-7 and 8-15.
  __m128i b[16];
  for (int i = 0; i < 8; ++i) {
    b[2 * i] = _mm_unpacklo_epi8(a[2 * i], a[2 * i + 1]);
    b[2 * i + 1] = _mm_unpackhi_epi8(a[2 * i], a[2 * i + 1]);
  }
  // c[4g + j]: columns 4j..4j+3 of rows 4g..4g+3.
  __m128i q[16];
  for (int g = 0; g < 4; ++g) {
    const __m128i* p = b + 4 * g;
    q[4 * g + 0] = _mm_unpacklo_epi16(p[0], p[2]);
    q[4 * g + 1] = _mm_unpackhi_epi16(p[0], p[2]);
    q[4 * g + 2] = _mm_unpacklo_epi16(p[1], p[3]);
    q[4 * g + 3] = _mm_unpackhi_epi16(p[1], p[3]);
  }
  // d[8h + k]: columns 2k, 2k+1 of rows 8h..8h+7.
  __m128i d[16];
  for (int h = 0; h < 2; ++h) {
    const __m128i* p = q + 8 * h;
    for (int j = 0; j < 4; ++j) {
      d[8 * h + 2 * j] = _mm_unpacklo_epi32(p[j], p[j + 4]);
      d[8 * h + 2 * j + 1] = _mm_unpackhi_epi32(p[j], p[j + 4]);
    }
  }
  std::uint8_t* row = At(target.bits, c, target.step, r);
  for (int k = 0; k < 8; ++k) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row),
                     _mm_unpacklo_epi64(d[k], d[k + 8]));
    row += target.step;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row),
                     _mm_unpackhi_epi64(d[k], d[k + 8]));
    row += target.step;
  }
}

}  // namespace
}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_PIXELS_SSE2_BLOCKS_H_
