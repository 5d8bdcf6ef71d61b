/*
 * Copies a row with plain memcpy or, under SSE2, with 64-byte blocks of streaming stores between a
 * memcpy head and tail; CopyRow issues no fence itself, so one FinishStreaming can close many
 * rows.
 */
#include "model/row_copy.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillon {
namespace av {

#if defined(__SSE2__)

void CopyRow(std::uint8_t* destination, const std::uint8_t* source,
             std::size_t count, bool streaming) {
  // From 128 bytes up, a head of at most 15 leaves 113 or more, enough for one block.
  if (!streaming || count < 128) {
    std::memcpy(destination, source, count);
    return;
  }
  // Streaming stores need 16-byte aligned destinations: the unaligned head
  // and the tail go through memcpy.
  const auto misalignment = reinterpret_cast<std::uintptr_t>(destination) & 15u;
  // Misalignment 9 gives a head of 7.
  const std::size_t head = misalignment == 0 ? 0 : 16 - misalignment;
  std::memcpy(destination, source, head);
  destination += head;
  source += head;
  count -= head;
  std::size_t i = 0;
  for (; i + 64 <= count; i += 64) {
    // Only the destination was aligned, so the source needs unaligned loads.
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i + 32));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i + 48));
    _mm_stream_si128(reinterpret_cast<__m128i*>(destination + i), a);
    _mm_stream_si128(reinterpret_cast<__m128i*>(destination + i + 16), b);
    _mm_stream_si128(reinterpret_cast<__m128i*>(destination + i + 32), c);
    _mm_stream_si128(reinterpret_cast<__m128i*>(destination + i + 48), d);
  }
  // The last 0 to 63 bytes.
  std::memcpy(destination + i, source + i, count - i);
}

void FinishStreaming() { _mm_sfence(); }

#else

void CopyRow(std::uint8_t* destination, const std::uint8_t* source,
             std::size_t count, bool /*streaming*/) {
  std::memcpy(destination, source, count);
}

// This build's CopyRow makes no streaming stores to fence.
void FinishStreaming() {}

#endif

}  // namespace av
}  // namespace quillon
