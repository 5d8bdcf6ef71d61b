// Subview: the registry's entry for one sub-view: its surface, the size the
// surface was last asked for, its key, its layout and its last frame.
#ifndef VUROZIZI3R_MODEL_SUBVIEW_H_
#define VUROZIZI3R_MODEL_SUBVIEW_H_

#include <cstdint>
#include <string>

#include "model/view_stats.h"
#include "pixels/line_aligned_bytes.h"
#include "platform/com_ref.h"
#include "platform/platform.h"
#include "vurozizi3r/view.h"

namespace quillon {
namespace av {

// Copies take a further reference on the surface, moves transfer it, and
// destruction frees frame_bytes, then identifier, then releases the surface
// (members are destroyed in reverse order).
struct Subview {
  ComRef<IDirect3DSurface9> surface;  // YV12 offscreen surface, or null
  std::uint32_t surface_width = 0;    // size last asked of EnsureSurface;
  std::uint32_t surface_height = 0;   // kept when the surface is released
  std::string identifier;             // key part 1, never empty
  std::int32_t source_type = 0;       // key part 2
  // Where and how it is drawn, as the host last gave it.
  SubviewLayout layout{RenderMode::Fill, false, 0, 0, 0, 0, 0};
  // The last frame, turned, I420 packed, from the start of a cache line.
  LineAlignedBytes frame_bytes;
  // Its counts; stats.frames_taken is the ordinal of the picture in
  // frame_bytes.
  SubviewStats stats;
  // The ordinal of the picture the surface holds: 0 for a surface never
  // filled, which no pass draws.
  std::uint64_t surface_frame = 0;
  // The picture the pass under way drew (0 for none), counted as shown once
  // the pass presents.
  std::uint64_t drawn_frame = 0;

  // The surface holds an older picture than frame_bytes (a lock was refused,
  // or the frame came while the device could not draw); the next pass fills
  // it before drawing it.
  bool SurfaceOutdated() const {
    return surface && surface_frame != stats.frames_taken;
  }
};

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_MODEL_SUBVIEW_H_
