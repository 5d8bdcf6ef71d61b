// AVX2 kernels. This file alone is compiled with AVX2 enabled; they run only
// where CPUID and the operating system report it.
#include "pixels/kernels.h"

#if defined(__AVX2__)

#include <immintrin.h>

#include <cstring>

#include "pixels/cpu_features.h"
#include "pixels/plane_walk.h"
#include "pixels/sse2_blocks.h"

namespace quillon {
namespace av {
namespace avx2 {
namespace {

constexpr std::size_t kBlockColumns = 16;
constexpr std::size_t kBlockRows = 32;

// 16 source columns x 32 source rows become 16 target rows of 32 bytes. Each
// register holds source row i in its low half and row 16 + i in its high
// half; the SSE2 interleaving network runs in both halves at once, so every
// result register is one whole target row: source rows 0-15 of the column in
// its low half and rows 16-31 in its high half.
inline void TransposeBlock16x32(const std::uint8_t* in, std::ptrdiff_t in_step,
                                const PlaneTarget& target, std::size_t r,
                                std::size_t c) {
  __m256i a[16];
  const std::ptrdiff_t half = 16 * in_step;
  for (int i = 0; i < 16; ++i) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i high =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + half));
    a[i] = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    in += in_step;
  }
  __m256i b[16];
  for (int i = 0; i < 8; ++i) {
    b[2 * i] = _mm256_unpacklo_epi8(a[2 * i], a[2 * i + 1]);
    b[2 * i + 1] = _mm256_unpackhi_epi8(a[2 * i], a[2 * i + 1]);
  }
  __m256i q[16];
  for (int g = 0; g < 4; ++g) {
    const __m256i* p = b + 4 * g;
    q[4 * g + 0] = _mm256_unpacklo_epi16(p[0], p[2]);
    q[4 * g + 1] = _mm256_unpackhi_epi16(p[0], p[2]);
    q[4 * g + 2] = _mm256_unpacklo_epi16(p[1], p[3]);
    q[4 * g + 3] = _mm256_unpackhi_epi16(p[1], p[3]);
  }
  __m256i d[16];
  for (int h = 0; h < 2; ++h) {
    const __m256i* p = q + 8 * h;
    for (int j = 0; j < 4; ++j) {
      d[8 * h + 2 * j] = _mm256_unpacklo_epi32(p[j], p[j + 4]);
      d[8 * h + 2 * j + 1] = _mm256_unpackhi_epi32(p[j], p[j + 4]);
    }
  }
  std::uint8_t* row = At(target.bits, c, target.step, r);
  for (int k = 0; k < 8; ++k) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row),
                        _mm256_unpacklo_epi64(d[k], d[k + 8]));
    row += target.step;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row),
                        _mm256_unpackhi_epi64(d[k], d[k + 8]));
    row += target.step;
  }
}

void TransposePlane(const std::uint8_t* source, std::ptrdiff_t source_step,
                    const PlaneTarget& target, std::size_t columns,
                    std::size_t rows, bool streaming) {
  if (columns < kBlockColumns || rows < kSse2Block) {
    TransposeBytes(source, source_step, target.bits, target.step, columns,
                   rows);
    return;
  }
  if (rows < kBlockRows) {
    WalkBlocks<kSse2Block, kSse2Block>(columns, rows, streaming,
                                       [&](std::size_t r, std::size_t c) {
      TransposeBlock16x16(At(source, r, source_step, c), source_step, target,
                          r, c);
    });
    return;
  }
  WalkBlocks<kBlockColumns, kBlockRows>(columns, rows, streaming,
                                        [&](std::size_t r, std::size_t c) {
    TransposeBlock16x32(At(source, r, source_step, c), source_step, target, r,
                        c);
  });
}

void CopyBytes(std::uint8_t* destination, const std::uint8_t* source,
               std::size_t count, bool streaming) {
  if (!streaming || count < 256) {
    if (count != 0) std::memcpy(destination, source, count);
    return;
  }
  // Streaming stores need 32-byte aligned targets: the unaligned head and
  // the tail go through memcpy.
  const auto misalignment =
      reinterpret_cast<std::uintptr_t>(destination) & 31u;
  const std::size_t head = misalignment == 0 ? 0 : 32 - misalignment;
  std::memcpy(destination, source, head);
  destination += head;
  source += head;
  count -= head;
  std::size_t i = 0;
  for (; i + 128 <= count; i += 128) {
    const auto* in = reinterpret_cast<const __m256i*>(source + i);
    auto* out = reinterpret_cast<__m256i*>(destination + i);
    const __m256i a = _mm256_loadu_si256(in);
    const __m256i b = _mm256_loadu_si256(in + 1);
    const __m256i c = _mm256_loadu_si256(in + 2);
    const __m256i d = _mm256_loadu_si256(in + 3);
    _mm256_stream_si256(out, a);
    _mm256_stream_si256(out + 1, b);
    _mm256_stream_si256(out + 2, c);
    _mm256_stream_si256(out + 3, d);
  }
  std::memcpy(destination + i, source + i, count - i);
}

void CopyPlane(const std::uint8_t* source, std::ptrdiff_t source_step,
               const PlaneTarget* targets, std::size_t target_count,
               std::size_t width, std::size_t rows, bool streaming) {
  for (std::size_t r = 0; r < rows; ++r) {
    const std::uint8_t* in = At(source, r, source_step, 0);
    for (std::size_t t = 0; t < target_count; ++t) {
      CopyBytes(At(targets[t].bits, r, targets[t].step, 0), in, width,
                streaming);
    }
  }
}

void FinishStreaming() { _mm_sfence(); }

}  // namespace

const PixelKernels kKernels = {TransposePlane, CopyPlane, CopyBytes,
                               FinishStreaming, kCpuSse2 | kCpuAvx2, "AVX2"};

}  // namespace avx2
}  // namespace av
}  // namespace quillon

#endif  // defined(__AVX2__)
