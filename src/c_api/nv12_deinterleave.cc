/*
 * Splits interleaved chroma into U and V rows and picks the kernel that PackNv12 then uses for a
 * whole picture.
 */
#include "c_api/nv12_deinterleave.h"

#include "pixels/cpu_features.h"
#include "pixels/kernels.h"

namespace quillon {
namespace av {

// Also finishes rows for the SSE2 kernel: of 37 pairs, the last 5 arrive here.
void DeinterleaveRowPlain(const std::uint8_t* uv, std::uint8_t* u,
                          std::uint8_t* v, std::size_t pairs) {
  for (std::size_t i = 0; i < pairs; ++i) {
    u[i] = uv[2 * i];
    v[i] = uv[2 * i + 1];
  }
}

DeinterleaveRowFunction ChosenDeinterleaveRow() {
#if defined(__x86_64__) || defined(__i386__)
  if ((Kernels().features & kCpuSse2) != 0) return DeinterleaveRowSse2;
#endif
  return DeinterleaveRowPlain;
}

}  // namespace av
}  // namespace quillon
