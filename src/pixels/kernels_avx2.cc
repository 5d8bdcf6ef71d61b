// AVX2 kernels. This file alone is compiled with AVX2 enabled; they run only
// where CPUID and the operating system report it.
#include "pixels/kernels.h"

#if defined(__AVX2__)

#include <immintrin.h>

#include "pixels/cpu_features.h"
#include "pixels/plane_walk.h"
#include "pixels/simd_rows.h"
#include "pixels/sse2_blocks.h"

namespace quillon {
namespace av {
namespace avx2 {
namespace {

constexpr std::size_t kBlockColumns = 16;
constexpr std::size_t kBlockRows = 32;

// The block is inlined into its walk whatever the compiler's estimate of its
// size, so that the walk's pointers and the block's sixteen registers are
// allocated together (see TransposeInto in simd_rows.h).
#if defined(__GNUC__) || defined(__clang__)
#define VUROZIZI3R_ALWAYS_INLINE __attribute__((always_inline))
#else
#define VUROZIZI3R_ALWAYS_INLINE
#endif

// 16 source columns x 16 source rows become 16 target rows of 16 bytes. Each
// register holds source row i in its low half and row 8 + i in its high
// half; the SSE2 network's three rounds run in both halves at once, leaving
// columns 2k and 2k+1 of rows 0-7 in the low half of register k and of rows
// 8-15 in its high half, which one cross-lane permute puts in target order.
// Eight registers live at a time, for the eight that i686 has.
template <std::size_t kCount>
inline void TransposeBlock16x16Lanes(const std::uint8_t* in,
                                     std::ptrdiff_t in_step,
                                     BlockOut<kCount> out) {
  __m256i a[8];
  const std::ptrdiff_t half = 8 * in_step;
  for (std::ptrdiff_t i = 0; i < 8; ++i) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i high =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + half));
    a[i] = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    in += in_step;
  }
  __m256i b[8];
  for (std::ptrdiff_t i = 0; i < 4; ++i) {
    b[2 * i] = _mm256_unpacklo_epi8(a[2 * i], a[2 * i + 1]);
    b[2 * i + 1] = _mm256_unpackhi_epi8(a[2 * i], a[2 * i + 1]);
  }
  __m256i q[8];
  for (std::ptrdiff_t g = 0; g < 2; ++g) {
    const __m256i* p = b + 4 * g;
    q[4 * g + 0] = _mm256_unpacklo_epi16(p[0], p[2]);
    q[4 * g + 1] = _mm256_unpackhi_epi16(p[0], p[2]);
    q[4 * g + 2] = _mm256_unpacklo_epi16(p[1], p[3]);
    q[4 * g + 3] = _mm256_unpackhi_epi16(p[1], p[3]);
  }
  // Quarters (column 2k rows 0-7, column 2k+1 rows 0-7, column 2k rows
  // 8-15, column 2k+1 rows 8-15) into target order, two target rows.
  const auto store_pair = [&out](__m256i d) {
    const __m256i rows = _mm256_permute4x64_epi64(d, 0xD8);
    const __m128i first = _mm256_castsi256_si128(rows);
    const __m128i second = _mm256_extracti128_si256(rows, 1);
    out.Row([first](std::uint8_t* p) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), first);
    });
    out.Row([second](std::uint8_t* p) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), second);
    });
  };
  for (std::ptrdiff_t j = 0; j < 4; ++j) {
    store_pair(_mm256_unpacklo_epi32(q[j], q[j + 4]));
    store_pair(_mm256_unpackhi_epi32(q[j], q[j + 4]));
  }
}

#if defined(__x86_64__)

// 16 source columns x 32 source rows become 16 target rows of 32 bytes.
// Register i holds source row i in its low half and row 16 + i in its high
// half; the four rounds of the 16 x 16 byte transpose run in both halves at
// once, leaving in register k column k of rows 0-15 (low) and 16-31 (high):
// a whole target row, one 32-byte store. Sixteen registers live at a time,
// for the sixteen that x86-64 has.
template <std::size_t kCount>
VUROZIZI3R_ALWAYS_INLINE inline void TransposeBlock16x32(
    const std::uint8_t* in, std::ptrdiff_t in_step, BlockOut<kCount> out) {
  __m256i a[16];
  const std::ptrdiff_t half = 16 * in_step;
  for (std::ptrdiff_t i = 0; i < 16; ++i) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i high =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + half));
    a[i] = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    in += in_step;
  }
  // Rows 2j, 2j+1 interleaved: columns 0-7 in b[2j], 8-15 in b[2j+1].
  __m256i b[16];
  for (std::ptrdiff_t j = 0; j < 8; ++j) {
    b[2 * j] = _mm256_unpacklo_epi8(a[2 * j], a[2 * j + 1]);
    b[2 * j + 1] = _mm256_unpackhi_epi8(a[2 * j], a[2 * j + 1]);
  }
  // Rows 4g to 4g+3, columns 4m to 4m+3 in a[4g + m].
  for (std::ptrdiff_t g = 0; g < 4; ++g) {
    const __m256i* p = b + 4 * g;
    a[4 * g + 0] = _mm256_unpacklo_epi16(p[0], p[2]);
    a[4 * g + 1] = _mm256_unpackhi_epi16(p[0], p[2]);
    a[4 * g + 2] = _mm256_unpacklo_epi16(p[1], p[3]);
    a[4 * g + 3] = _mm256_unpackhi_epi16(p[1], p[3]);
  }
  // Rows 8h to 8h+7: columns 4m, 4m+1 in b[8h + 2m], 4m+2, 4m+3 in
  // b[8h + 2m + 1].
  for (std::ptrdiff_t h = 0; h < 2; ++h) {
    for (std::ptrdiff_t m = 0; m < 4; ++m) {
      const __m256i upper = a[8 * h + m];
      const __m256i lower = a[8 * h + 4 + m];
      b[8 * h + 2 * m] = _mm256_unpacklo_epi32(upper, lower);
      b[8 * h + 2 * m + 1] = _mm256_unpackhi_epi32(upper, lower);
    }
  }
  const auto store = [&out](__m256i row) {
    out.Row([row](std::uint8_t* p) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), row);
    });
  };
  for (std::ptrdiff_t k = 0; k < 8; ++k) {
    store(_mm256_unpacklo_epi64(b[k], b[8 + k]));
    store(_mm256_unpackhi_epi64(b[k], b[8 + k]));
  }
}

#else

// 16 source columns x 32 source rows become 16 target rows of 32 bytes, as
// two lane-split halves. (On i686, with eight vector registers, the block
// that keeps 16 registers live spills.)
template <std::size_t kCount>
inline void TransposeBlock16x32(const std::uint8_t* in, std::ptrdiff_t in_step,
                                BlockOut<kCount> out) {
  TransposeBlock16x16Lanes(in, in_step, out);
  TransposeBlock16x16Lanes(in + 16 * in_step, in_step, out.Shifted(16));
}

#endif

struct Vector256 {
  static constexpr std::size_t kBytes = 32;
  static __m256i Load(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  static void Store(std::uint8_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
  }
  static void StoreAligned(std::uint8_t* p, __m256i v) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(p), v);
  }
  static void StreamAligned(std::uint8_t* p, __m256i v) {
    _mm256_stream_si256(reinterpret_cast<__m256i*>(p), v);
  }
  // The 32 bytes in reverse order: each lane's bytes, then the lanes.
  static __m256i Reverse(__m256i v) {
    const __m256i lanes = _mm256_setr_epi8(
        15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,  //
        15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, lanes), 0x4E);
  }
  static void StoreLine(std::uint8_t* out, const std::uint8_t* in) {
    const __m256i a = Load(in);
    const __m256i b = Load(in + 32);
    auto* to = reinterpret_cast<__m256i*>(out);
    _mm256_store_si256(to, a);
    _mm256_store_si256(to + 1, b);
  }
  static void StreamLine(std::uint8_t* out, const std::uint8_t* in) {
    const __m256i a = Load(in);
    const __m256i b = Load(in + 32);
    auto* to = reinterpret_cast<__m256i*>(out);
    _mm256_stream_si256(to, a);
    _mm256_stream_si256(to + 1, b);
  }
};

struct Set {
  using Vector = Vector256;
  static constexpr std::size_t kBlockColumns = avx2::kBlockColumns;
  static constexpr std::size_t kBlockRows = avx2::kBlockRows;
  template <std::size_t kCount>
  VUROZIZI3R_ALWAYS_INLINE static void Block(const std::uint8_t* in,
                                              std::ptrdiff_t in_step,
                                              BlockOut<kCount> out) {
    TransposeBlock16x32<kCount>(in, in_step, out);
  }
};
using Functions = SimdKernels<Set>;

void FinishStreaming() { _mm_sfence(); }

}  // namespace

const PixelKernels kKernels = {Functions::TransposePlane,
                               Functions::CopyPlane, Functions::MirrorPlane,
                               Functions::CopyBytes,
                               FinishStreaming, kCpuSse2 | kCpuAvx2, "AVX2"};

}  // namespace avx2
}  // namespace av
}  // namespace quillon

#endif  // defined(__AVX2__)
