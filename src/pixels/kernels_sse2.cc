// SSE2 kernels. This file alone is compiled with SSE2 enabled (also on i686,
// whose compiler does not assume it); they run only where CPUID reports it.
#include "pixels/kernels.h"

#if defined(__SSE2__)

#include <emmintrin.h>

#include "pixels/cpu_features.h"
#include "pixels/plane_walk.h"
#include "pixels/simd_rows.h"
#include "pixels/sse2_blocks.h"

namespace quillon {
namespace av {
namespace sse2 {
namespace {

struct Vector128 {
  static constexpr std::size_t kBytes = 16;
  static __m128i Load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  static void Store(std::uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  }
  static void StoreAligned(std::uint8_t* p, __m128i v) {
    _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
  }
  static void StreamAligned(std::uint8_t* p, __m128i v) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
  }
  // The 16 bytes in reverse order: dwords, then words within dwords, then
  // bytes within words (SSE2 has no byte shuffle).
  static __m128i Reverse(__m128i v) {
    v = _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3));
    v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
    v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
    return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
  }
  static void StoreLine(std::uint8_t* out, const std::uint8_t* in) {
    const __m128i a = Load(in);
    const __m128i b = Load(in + 16);
    const __m128i c = Load(in + 32);
    const __m128i d = Load(in + 48);
    auto* to = reinterpret_cast<__m128i*>(out);
    _mm_store_si128(to, a);
    _mm_store_si128(to + 1, b);
    _mm_store_si128(to + 2, c);
    _mm_store_si128(to + 3, d);
  }
  static void StreamLine(std::uint8_t* out, const std::uint8_t* in) {
    const __m128i a = Load(in);
    const __m128i b = Load(in + 16);
    const __m128i c = Load(in + 32);
    const __m128i d = Load(in + 48);
    auto* to = reinterpret_cast<__m128i*>(out);
    _mm_stream_si128(to, a);
    _mm_stream_si128(to + 1, b);
    _mm_stream_si128(to + 2, c);
    _mm_stream_si128(to + 3, d);
  }
};

struct Set {
  using Vector = Vector128;
  static constexpr std::size_t kBlockColumns = kSse2Block;
  static constexpr std::size_t kBlockRows = kSse2Block;
  template <std::size_t kCount>
  static void Block(const std::uint8_t* in, std::ptrdiff_t in_step,
                    BlockOut<kCount> out) {
    TransposeBlock16x16<kCount>(in, in_step, out);
  }
};
using Functions = SimdKernels<Set>;

void FinishStreaming() { _mm_sfence(); }

}  // namespace

const PixelKernels kKernels = {Functions::TransposePlane,
                               Functions::CopyPlane, Functions::MirrorPlane,
                               Functions::CopyBytes,
                               FinishStreaming, kCpuSse2, "SSE2"};

}  // namespace sse2
}  // namespace av
}  // namespace quillon

#endif  // defined(__SSE2__)
