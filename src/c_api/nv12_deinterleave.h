// The NV12 chroma kernel: one row of interleaved U,V pairs split into a row
// of U and a row of V. A plain kernel always built, an SSE2 one beside it
// (its own file, compiled for SSE2), chosen with the pixel kernels' set.
#ifndef VUROZIZI3R_C_API_NV12_DEINTERLEAVE_H_
#define VUROZIZI3R_C_API_NV12_DEINTERLEAVE_H_

#include <cstddef>
#include <cstdint>

namespace quillon {
namespace av {

// Reads `pairs` U,V byte pairs at `uv` and writes the U bytes to `u` and the
// V bytes to `v` (none of the three overlapping).
using DeinterleaveRowFunction = void (*)(const std::uint8_t* uv,
                                         std::uint8_t* u, std::uint8_t* v,
                                         std::size_t pairs);

void DeinterleaveRowPlain(const std::uint8_t* uv, std::uint8_t* u,
                          std::uint8_t* v, std::size_t pairs);
#if defined(__x86_64__) || defined(__i386__)
void DeinterleaveRowSse2(const std::uint8_t* uv, std::uint8_t* u,
                         std::uint8_t* v, std::size_t pairs);
#endif

// The SSE2 kernel when the pixel kernels' chosen set uses SSE2 (so
// MaskCpuFeaturesForTesting selects this one too), else the plain one.
DeinterleaveRowFunction ChosenDeinterleaveRow();

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_C_API_NV12_DEINTERLEAVE_H_
