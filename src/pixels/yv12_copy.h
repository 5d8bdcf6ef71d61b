// The upload's repacking: a tightly packed I420 picture into the planes of a
// locked YV12 surface.
#ifndef VUROZIZI3R_PIXELS_YV12_COPY_H_
#define VUROZIZI3R_PIXELS_YV12_COPY_H_

#include <cstdint>

namespace quillon {
namespace av {

// A YV12 picture in memory: the first luma byte and the luma pitch; V then U
// follow the luma rows, at half the pitch.
struct Yv12Picture {
  std::uint8_t* bits;
  std::int32_t pitch;
};

// Copies the I420 picture at `source` (width x height) into `target`: the
// luma rows, then V, then U. Chroma row r of V lands at pitch x height +
// (r x pitch) / 2 and reads source row offset (r x width) / 2, so odd sizes
// and pitches follow the same formulas. Bytes of a row beyond its used part
// are never written. Sizes below 1, or a pitch below the width, copy nothing.
void CopyI420ToYv12(const std::uint8_t* source, std::int32_t width,
                    std::int32_t height, const Yv12Picture& target);

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_PIXELS_YV12_COPY_H_
