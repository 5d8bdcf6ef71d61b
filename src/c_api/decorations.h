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
  std::vector<Overlay> view_overlays_;
};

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
