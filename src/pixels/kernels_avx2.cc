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

// 16 source columns x 16 source rows become 16 target rows of 16 bytes. Each
// register holds source row i in its low half and row 8 + i in its high
// half; the SSE2 network's three rounds run in both halves at once, leaving
// columns 2k and 2k+1 of rows 0-7 in the low half of register k and of rows
// 8-15 in its high half, which one cross-lane permute puts in target order.
// Eight registers live at a time, for the eight that i686 has.
inline void TransposeBlock16x16Lanes(const std::uint8_t* in,
                                     std::ptrdiff_t in_step, std::uint8_t* out,
                                     std::ptrdiff_t out_step) {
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
  const auto store_pair = [&out, out_step](__m256i d) {
    const __m256i rows = _mm256_permute4x64_epi64(d, 0xD8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm256_castsi256_si128(rows));
    out += out_step;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm256_extracti128_si256(rows, 1));
    out += out_step;
  };
  for (std::ptrdiff_t j = 0; j < 4; ++j) {
    store_pair(_mm256_unpacklo_epi32(q[j], q[j + 4]));
    store_pair(_mm256_unpackhi_epi32(q[j], q[j + 4]));
  }
}

// 16 source columns x 32 source rows become 16 target rows of 32 bytes, as
// two lane-split halves. (One register per row pair, 16 live, writes whole
// 32-byte rows but spills on i686 and is no faster on x86-64.)
inline void TransposeBlock16x32(const std::uint8_t* in, std::ptrdiff_t in_step,
                                const PlaneTarget& target, std::size_t r,
                                std::size_t c) {
  std::uint8_t* out = At(target.bits, c, target.step, r);
  TransposeBlock16x16Lanes(in, in_step, out, target.step);
  TransposeBlock16x16Lanes(in + 16 * in_step, in_step, out + 16, target.step);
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

// As in the SSE2 set: rows up to this long go through the loop below, longer
// blocks through memcpy.
constexpr std::size_t kLoopCopyBytes = std::size_t{64} << 10;

void CopyBytes(std::uint8_t* destination, const std::uint8_t* source,
               std::size_t count, bool streaming) {
  if (count < 32) {
    if (count != 0) std::memcpy(destination, source, count);
    return;
  }
  // Blocks beyond a row's length (code 0's whole picture) go to memcpy,
  // whose own streaming path for them measured faster than the loop below.
  if (count > kLoopCopyBytes) {
    std::memcpy(destination, source, count);
    return;
  }
  if (!streaming || count < 256) {
    // 32 bytes at a time; the last 32 bytes of the row are copied again
    // from their own start, overlapping the loop's end.
    std::size_t i = 0;
    for (; i + 128 <= count; i += 128) {
      const auto* in = reinterpret_cast<const __m256i*>(source + i);
      auto* out = reinterpret_cast<__m256i*>(destination + i);
      const __m256i a = _mm256_loadu_si256(in);
      const __m256i b = _mm256_loadu_si256(in + 1);
      const __m256i c = _mm256_loadu_si256(in + 2);
      const __m256i d = _mm256_loadu_si256(in + 3);
      _mm256_storeu_si256(out, a);
      _mm256_storeu_si256(out + 1, b);
      _mm256_storeu_si256(out + 2, c);
      _mm256_storeu_si256(out + 3, d);
    }
    for (; i + 32 <= count; i += 32) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + i),
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i)));
    }
    if (i != count) {
      const std::size_t last = count - 32;
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + last),
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + last)));
    }
    return;
  }
  // Streaming stores of 16 bytes, as in the SSE2 set: rows of pictures are
  // 16-byte aligned far more often than 32-byte aligned, and a head or tail
  // written with ordinary stores into a line that streaming stores fill
  // costs more than the wider stores save (twice the time of the SSE2 loop
  // at 4K, measured).
  const auto misalignment =
      reinterpret_cast<std::uintptr_t>(destination) & 15u;
  const std::size_t head = misalignment == 0 ? 0 : 16 - misalignment;
  std::memcpy(destination, source, head);
  destination += head;
  source += head;
  count -= head;
  std::size_t i = 0;
  for (; i + 64 <= count; i += 64) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i + 32));
    auto* out = reinterpret_cast<__m128i*>(destination + i);
    _mm_stream_si128(out, _mm256_castsi256_si128(a));
    _mm_stream_si128(out + 1, _mm256_extracti128_si256(a, 1));
    _mm_stream_si128(out + 2, _mm256_castsi256_si128(b));
    _mm_stream_si128(out + 3, _mm256_extracti128_si256(b, 1));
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
