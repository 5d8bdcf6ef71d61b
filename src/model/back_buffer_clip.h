// Fitting a destination rectangle into the back buffer. Direct3D refuses a
// StretchRect whose destination is not wholly inside the back buffer, so a
// sub-view partly outside would vanish; it is clipped instead, with the
// matching part of the surface as the source.
#ifndef VUROZIZI3R_MODEL_BACK_BUFFER_CLIP_H_
#define VUROZIZI3R_MODEL_BACK_BUFFER_CLIP_H_

#include <cstdint>

#include "platform/platform.h"

namespace quillon {
namespace av {

struct ClippedStretch {
  RECT source;
  RECT destination;
};

// For a non-empty destination that reaches outside the back buffer of width x
// height in either direction but overlaps it: true, with the destination clipped to the back
// buffer and the proportional part of a surface_width x surface_height
// surface (widened to stay non-empty). False, changing nothing, when the
// destination is empty, lies wholly inside, lies wholly outside, or the
// surface is empty: such a stretch is made as it stands.
bool ClipToBackBuffer(const RECT& destination, std::uint32_t surface_width,
                      std::uint32_t surface_height, std::int32_t width,
                      std::int32_t height, ClippedStretch* clipped);

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_MODEL_BACK_BUFFER_CLIP_H_
