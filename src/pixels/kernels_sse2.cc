// SSE2 kernels. This file alone is compiled with SSE2 enabled (also on i686,
// whose compiler does not assume it); they run only where CPUID reports it.
#include "pixels/kernels.h"

#if defined(__SSE2__)

#include <emmintrin.h>

#include <cstring>

#include "pixels/cpu_features.h"
#include "pixels/plane_walk.h"
#include "pixels/sse2_blocks.h"

namespace quillon {
namespace av {
namespace sse2 {
namespace {

void TransposePlane(const std::uint8_t* source, std::ptrdiff_t source_step,
                    const PlaneTarget& target, std::size_t columns,
                    std::size_t rows, bool streaming) {
  if (columns < kSse2Block || rows < kSse2Block) {
    TransposeBytes(source, source_step, target.bits, target.step, columns,
                   rows);
    return;
  }
  WalkBlocks<kSse2Block, kSse2Block>(columns, rows, streaming,
                                     [&](std::size_t r, std::size_t c) {
    TransposeBlock16x16(At(source, r, source_step, c), source_step, target, r,
                        c);
  });
}

// Rows up to this long are copied by the loop below instead of the C
// runtime's memcpy, whose speed on rows varies between runtimes (the 32-bit
// Windows one is slow on rows of a few kilobytes); longer blocks go to
// memcpy, which is tuned for them.
constexpr std::size_t kLoopCopyBytes = std::size_t{64} << 10;

void CopyBytes(std::uint8_t* destination, const std::uint8_t* source,
               std::size_t count, bool streaming) {
  if (count < 16) {
    if (count != 0) std::memcpy(destination, source, count);
    return;
  }
  // Blocks beyond a row's length (code 0's whole picture) go to memcpy,
  // whose own streaming path for them measured faster than the loop below.
  if (count > kLoopCopyBytes) {
    std::memcpy(destination, source, count);
    return;
  }
  if (!streaming || count < 128) {
    // 16 bytes at a time; the last 16 bytes of the row are copied again
    // from their own start, overlapping the loop's end.
    std::size_t i = 0;
    for (; i + 64 <= count; i += 64) {
      const auto* in = reinterpret_cast<const __m128i*>(source + i);
      auto* out = reinterpret_cast<__m128i*>(destination + i);
      const __m128i a = _mm_loadu_si128(in);
      const __m128i b = _mm_loadu_si128(in + 1);
      const __m128i c = _mm_loadu_si128(in + 2);
      const __m128i d = _mm_loadu_si128(in + 3);
      _mm_storeu_si128(out, a);
      _mm_storeu_si128(out + 1, b);
      _mm_storeu_si128(out + 2, c);
      _mm_storeu_si128(out + 3, d);
    }
    for (; i + 16 <= count; i += 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i)));
    }
    if (i != count) {
      const std::size_t last = count - 16;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + last),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + last)));
    }
    return;
  }
  // Streaming stores need 16-byte aligned targets: the unaligned head and
  // the tail go through memcpy.
  const auto misalignment =
      reinterpret_cast<std::uintptr_t>(destination) & 15u;
  const std::size_t head = misalignment == 0 ? 0 : 16 - misalignment;
  std::memcpy(destination, source, head);
  destination += head;
  source += head;
  count -= head;
  std::size_t i = 0;
  for (; i + 64 <= count; i += 64) {
    const auto* in = reinterpret_cast<const __m128i*>(source + i);
    auto* out = reinterpret_cast<__m128i*>(destination + i);
    const __m128i a = _mm_loadu_si128(in);
    const __m128i b = _mm_loadu_si128(in + 1);
    const __m128i c = _mm_loadu_si128(in + 2);
    const __m128i d = _mm_loadu_si128(in + 3);
    _mm_stream_si128(out, a);
    _mm_stream_si128(out + 1, b);
    _mm_stream_si128(out + 2, c);
    _mm_stream_si128(out + 3, d);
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
                               FinishStreaming, kCpuSse2, "SSE2"};

}  // namespace sse2
}  // namespace av
}  // namespace quillon

#endif  // defined(__SSE2__)
