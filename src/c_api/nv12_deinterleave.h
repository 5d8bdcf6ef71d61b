// The NV12 chroma kernel: one row of interleaved U,V pairs split into a row
// of U and a row of V.
#ifndef VUROZIZI3R_C_API_NV12_DEINTERLEAVE_H_
#define VUROZIZI3R_C_API_NV12_DEINTERLEAVE_H_

#include <cstddef>
#include <cstdint>

namespace quillon {
namespace av {

// Reads `pairs` U,V byte pairs at `uv` and writes the U bytes to `u` and the
// V bytes to `v` (none of the three overlapping). The fastest kernel the
// build has (SSE2 where the compiler targets it).
void DeinterleaveRow(const std::uint8_t* uv, std::uint8_t* u, std::uint8_t* v,
                     std::size_t pairs);

// The plain per-byte kernel, always built: the reference of the tests.
void DeinterleaveRowPlain(const std::uint8_t* uv, std::uint8_t* u,
                          std::uint8_t* v, std::size_t pairs);

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_C_API_NV12_DEINTERLEAVE_H_
