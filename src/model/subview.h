// Subview: the registry's entry for one sub-view: its surface, the size the
// surface was last asked for, its key, its layout and its last frame.
#ifndef VUROZIZI3R_MODEL_SUBVIEW_H_
#define VUROZIZI3R_MODEL_SUBVIEW_H_

#include <cstdint>
#include <string>
#include <vector>

#include "model/tile_style.h"
#include "model/view_stats.h"
#include "model/yuv_matrix.h"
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
  // The shader path's textures instead (I420: Y, U, V; NV12: Y, UV).
  ComRef<IDirect3DTexture9> planes[3];
  std::uint32_t planes_width = 0;  // the picture they were made for
  std::uint32_t planes_height = 0;
  bool planes_nv12 = false;
  // The picture's size once turned: the size last asked of EnsureSurface,
  // kept when the surface is released.
  std::uint32_t surface_width = 0;
  std::uint32_t surface_height = 0;
  // How frame_bytes holds the picture. The surface path keeps it turned, as
  // I420 (no NV12, turn 0, no mirror); the shader path keeps it as sent,
  // packed in its format, and the GPU turns and mirrors it when drawing.
  bool kept_nv12 = false;
  std::uint32_t kept_turn = 0;
  bool kept_mirror = false;
  // The last picture's size as sent, before its turn (the automatic
  // matrix's rule reads it).
  std::uint32_t sent_width = 0;
  std::uint32_t sent_height = 0;
  // The colour the shader path converts with.
  YuvMatrix matrix = YuvMatrix::kAuto;
  YuvRange range = YuvRange::kLimited;
  // The C interface's style, crop (all zero: none) and overlays (ascending
  // ids).
  TileStyle style;
  RECT crop{0, 0, 0, 0};
  std::vector<Overlay> overlays;
  // The ordinal of a picture the host had forgotten (vz_clear_picture): no
  // pass will show it, so it does not wait.
  std::uint64_t forgotten_frame = 0;
  std::string identifier;             // key part 1, never empty
  std::int32_t source_type = 0;       // key part 2
  // Where and how it is drawn, as the host last gave it.
  SubviewLayout layout{RenderMode::Fill, false, 0, 0, 0, 0, 0};
  // The last frame, turned, I420 packed, from the start of a cache line.
  LineAlignedBytes frame_bytes;
  // Its counts; stats.frames_taken is the ordinal of the picture in
  // frame_bytes.
  SubviewStats stats;
  // The ordinal of the picture the surface (or the textures) holds: 0 for
  // one never filled, which no pass draws.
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
  // frame_bytes holds the picture as the surface path keeps it.
  bool KeptTurned() const {
    return !kept_nv12 && kept_turn == 0 && !kept_mirror;
  }
  // The kept picture's size as stored, before its turn.
  std::uint32_t kept_width() const {
    return kept_turn % 2 == 1 ? surface_height : surface_width;
  }
  std::uint32_t kept_height() const {
    return kept_turn % 2 == 1 ? surface_width : surface_height;
  }
};

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_MODEL_SUBVIEW_H_
