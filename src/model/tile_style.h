// What the C interface draws with and over a sub-view's picture: its style
// (border, rounded corners, placeholder), the crop of its picture, and the
// host's overlay pictures.
#ifndef VUROZIZI3R_MODEL_TILE_STYLE_H_
#define VUROZIZI3R_MODEL_TILE_STYLE_H_

#include <cstdint>

#include "pixels/line_aligned_bytes.h"
#include "platform/com_ref.h"
#include "platform/platform.h"

namespace quillon {
namespace av {

// Colours are 0xAARRGGBB, not premultiplied; alpha 0 draws nothing.
struct TileStyle {
  std::uint32_t border_argb = 0;
  std::uint32_t border_width = 0;  // pixels inside the picture's edge
  std::uint32_t corner_radius = 0;
  std::uint32_t placeholder_argb = 0;  // fills the area without a picture
};

// A picture of the host's own, B, G, R, A bytes, alpha premultiplied, rows
// packed top-down, drawn at (x, y) from its area's top-left.
struct Overlay {
  std::uint32_t id = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  LineAlignedBytes bgra;
  // Its texture on the device, and whether that holds the bytes.
  ComRef<IDirect3DTexture9> texture;
  bool uploaded = false;
};

// Whether a crop (in the turned picture's pixels) asks for anything.
inline bool HasCrop(const RECT& crop) {
  return crop.right > crop.left && crop.bottom > crop.top;
}

// The crop clipped to a width x height picture into `shown`; false, writing
// nothing, when nothing of it lies inside.
inline bool ClipCrop(const RECT& crop, std::uint32_t width, std::uint32_t height,
                     RECT* shown) {
  const std::int64_t left = crop.left < 0 ? 0 : crop.left;
  const std::int64_t top = crop.top < 0 ? 0 : crop.top;
  const std::int64_t right =
      crop.right > static_cast<std::int64_t>(width) ? width : crop.right;
  const std::int64_t bottom =
      crop.bottom > static_cast<std::int64_t>(height) ? height : crop.bottom;
  if (right <= left || bottom <= top) return false;
  *shown = RECT{static_cast<LONG>(left), static_cast<LONG>(top),
                static_cast<LONG>(right), static_cast<LONG>(bottom)};
  return true;
}

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_MODEL_TILE_STYLE_H_
