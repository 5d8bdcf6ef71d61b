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

// Eight source rows of 16 columns from `in` become 16 target rows of eight
// bytes: three rounds of interleaving row pairs leave columns 2k and 2k+1 in
// the two halves of register k. Eight registers live at a time, for the
// eight that i686 has.
template <std::size_t kCount>
inline void TransposeBlock16x8(const std::uint8_t* in, std::ptrdiff_t in_step,
                               BlockOut<kCount> out) {
  __m128i a[8];
  for (std::ptrdiff_t i = 0; i < 8; ++i) {
    a[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    in += in_step;
  }
  __m128i b[8];
  for (std::ptrdiff_t i = 0; i < 4; ++i) {
    b[2 * i] = _mm_unpacklo_epi8(a[2 * i], a[2 * i + 1]);
    b[2 * i + 1] = _mm_unpackhi_epi8(a[2 * i], a[2 * i + 1]);
  }
  __m128i q[8];
  for (std::ptrdiff_t g = 0; g < 2; ++g) {
    const __m128i* p = b + 4 * g;
    q[4 * g + 0] = _mm_unpacklo_epi16(p[0], p[2]);
    q[4 * g + 1] = _mm_unpackhi_epi16(p[0], p[2]);
    q[4 * g + 2] = _mm_unpacklo_epi16(p[1], p[3]);
    q[4 * g + 3] = _mm_unpackhi_epi16(p[1], p[3]);
  }
  for (std::ptrdiff_t j = 0; j < 4; ++j) {
    const __m128i even = _mm_unpacklo_epi32(q[j], q[j + 4]);
    const __m128i odd = _mm_unpackhi_epi32(q[j], q[j + 4]);
    // Upper halves through movhps: _mm_storeh_pd is a plain double store in
    // GCC's headers, which needs an aligned address.
    out.Row([even](std::uint8_t* p) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(p), even);
    });
    out.Row([even](std::uint8_t* p) {
      _mm_storeh_pi(reinterpret_cast<__m64*>(p), _mm_castsi128_ps(even));
    });
    out.Row([odd](std::uint8_t* p) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(p), odd);
    });
    out.Row([odd](std::uint8_t* p) {
      _mm_storeh_pi(reinterpret_cast<__m64*>(p), _mm_castsi128_ps(odd));
    });
  }
}

// 16 source rows from `in` become 16 target rows of `out`, eight at a time.
template <std::size_t kCount>
inline void TransposeBlock16x16(const std::uint8_t* in, std::ptrdiff_t in_step,
                                BlockOut<kCount> out) {
  TransposeBlock16x8(in, in_step, out);
  TransposeBlock16x8(in + 8 * in_step, in_step, out.Shifted(8));
}

}  // namespace
}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_PIXELS_SSE2_BLOCKS_H_
