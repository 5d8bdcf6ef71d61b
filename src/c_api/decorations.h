// The C interface's placeholders, borders and overlays: Clear rectangles
// where they are opaque, fixed-function quads blended over what lies below
// where not, and each overlay a dynamic A8R8G8B8 texture drawn 1:1 with its
// premultiplied alpha. The view's own overlays (over every sub-view) live
// here; a sub-view's live in its registry entry and go with it.
#ifndef VUROZIZI3R_C_API_DECORATIONS_H_
#define VUROZIZI3R_C_API_DECORATIONS_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "d3d/draw_path.h"
#include "model/tile_style.h"

namespace quillon {
namespace av {

class OverlayDecorations final : public Decorations {
 public:
  void Before(IDirect3DDevice9* device, IDirect3DSurface9* back_buffer,
              const Subview& entry, const RECT& tile, const RECT& client,
              const BufferExtent& extent) override;
  void After(IDirect3DDevice9* device, const Subview& entry, const RECT& tile,
             const RECT& client, const BufferExtent& extent) override;
  void Placeholder(IDirect3DDevice9* device, const Subview& entry,
                   const RECT& area, const RECT& client,
                   const BufferExtent& back_buffer) override;
  void Over(IDirect3DDevice9* device, Subview& entry, const RECT& area,
            const RECT* picture, const RECT& client,
            const BufferExtent& back_buffer) override;
  void ViewOverlays(IDirect3DDevice9* device, const RECT& client,
                    const BufferExtent& back_buffer) override;
  void DeviceGone() override;

  std::vector<Overlay>& view_overlays() { return view_overlays_; }

 private:
  // The mask of one corner of radius r: r x r texels whose alpha is the
  // part of each pixel outside the quarter circle, or with `ring` the part
  // inside it but outside the circle `ring` pixels smaller (a border's arc).
  // The top-left corner's; the others sample it mirrored.
  IDirect3DTexture9* Mask(IDirect3DDevice9* device, std::uint32_t radius,
                          std::uint32_t ring);
  // The border's four arcs of the tile whose corners Before kept.
  void DrawArcs(IDirect3DDevice9* device, const RECT& tile,
                const TileStyle& style);

  std::vector<Overlay> view_overlays_;
  // What lay below the four corners of the tile being drawn: a render
  // target of 2r x 2r (or larger), the corners side by side as they lie.
  ComRef<IDirect3DTexture9> corners_;
  std::uint32_t corners_size_ = 0;
  std::uint32_t saved_radius_ = 0;
  bool saved_[4] = {};
  struct CornerMask {
    std::uint32_t radius;
    std::uint32_t ring;
    ComRef<IDirect3DTexture9> texture;
  };
  std::vector<CornerMask> masks_;  // the radii in use, a few at most
};

// The radius a tile's corners are drawn with: the style's, at most half of
// either side.
std::uint32_t CornerRadius(const TileStyle& style, const RECT& tile);

// The alpha of mask texel (i, j) for a corner of radius r: 255 times the
// part of the pixel outside the circle of radius r around (r, r), the
// pixel's coverage taken as its centre's distance inside the edge plus 1/2,
// clamped to 0..1.
std::uint8_t CornerMaskAlpha(std::uint32_t radius, std::uint32_t i, std::uint32_t j);
// The alpha of a border's arc: 255 times the part of the pixel inside the
// circle of radius r but outside the one of radius r - ring (both around
// (r, r)), as a share of the part inside the outer circle (what the
// corner's mask keeps of whatever is drawn there).
std::uint8_t CornerRingAlpha(std::uint32_t radius, std::uint32_t ring,
                             std::uint32_t i, std::uint32_t j);

// Sets (or with null `bgra` removes) the overlay `id` in the list, kept in
// ascending ids: the pixels are copied, rows `stride` bytes apart, into
// packed rows. Strong guarantee: on std::bad_alloc the list is unchanged.
void SetOverlay(std::vector<Overlay>& overlays, std::uint32_t id,
                const std::uint8_t* bgra, std::int32_t stride,
                std::uint32_t width, std::uint32_t height, std::int32_t x,
                std::int32_t y);

// The parts of `rect` inside the client area and the back buffer; false
// when nothing is.
bool ClipToTarget(std::int64_t left, std::int64_t top, std::int64_t right,
                  std::int64_t bottom, const RECT& client,
                  const BufferExtent& back_buffer, RECT* clipped);

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_C_API_DECORATIONS_H_
