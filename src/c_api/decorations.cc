/*
 * Draws what surrounds and covers a tile's picture with Direct3D 9: a placeholder fill, a border,
 * rounded corners and bitmap overlays. Rounding works by save and restore: Before copies the
 * target's four corner squares aside, the picture and Over's border and overlays are then drawn as
 * squares, and After blends the saved pixels back outside the arc. saved_radius_ links these three
 * calls, and zero in it means square corners. Overlay pixels stay in system memory and reach a
 * texture only when they are first drawn, so DeviceGone can drop device resources and later draws
 * rebuild them. Rectangles are half-open, and positions are computed in 64 bits before they are
 * clipped.
 */
#include "c_api/decorations.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/com_ref.h"

namespace quillon {
namespace av {
namespace {

// The field order is the one Direct3D fixes for D3DFVF_XYZRHW | D3DFVF_DIFFUSE; reordering the
// fields would make the device misread the vertices.
struct ColourVertex {
  float x, y, z, rhw;
  D3DCOLOR colour;
};

struct TextureVertex {
  float x, y, z, rhw, u, v;
};

// The first coordinate pair addresses the saved corners on stage 0, the second the mask on stage
// 1, matching D3DFVF_TEX2.
struct TwoTextureVertex {
  float x, y, z, rhw, u0, v0, u1, v1;
};

bool Opaque(std::uint32_t argb) { return (argb >> 24) == 0xFF; }

// Rows of `row` bytes, `from_stride` bytes apart, to rows `to_stride` apart:
// one copy when both are packed (a label's 40 rows one copy each cost about
// twice one copy of all of them).
void CopyRows(const std::uint8_t* from, std::size_t from_stride, std::uint8_t* to,
              std::ptrdiff_t to_stride, std::size_t row, std::uint32_t height) {
  // For example, a 10 pixel wide image has 40-byte rows: a destination pitch of 40 takes the
  // single copy, while a pitch of 64 goes row by row and leaves the padding untouched.
  if (from_stride == row && to_stride == static_cast<std::ptrdiff_t>(row)) {
    std::memcpy(to, from, row * height);
    return;
  }
  for (std::uint32_t r = 0; r < height; ++r) {
    std::memcpy(to + static_cast<std::ptrdiff_t>(r) * to_stride, from + r * from_stride, row);
  }
}

// Draws `argb` over the rectangles: Clear where opaque, else blended quads.
void FillRects(IDirect3DDevice9* device, const RECT* rects, int count,
               std::uint32_t argb) {
  // Zero alpha would change no pixel. Zero rectangles must stop here too, since Clear does not
  // accept a count of 0 together with a rectangle array.
  if ((argb >> 24) == 0 || count == 0) return;
  if (Opaque(argb)) {
    // Holds as many rectangles as a border has bands, so callers may pass at most four.
    D3DRECT cleared[4];
    for (int i = 0; i < count; ++i) {
      cleared[i] = {rects[i].left, rects[i].top, rects[i].right, rects[i].bottom};
    }
    device->Clear(static_cast<DWORD>(count), cleared, D3DCLEAR_TARGET, argb,
                  1.0f, 0);
    return;
  }
  // Without a pixel shader the fixed-function stage applies, and it takes both colour and alpha
  // from the vertices.
  device->SetPixelShader(nullptr);
  device->SetTexture(0, nullptr);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  // The colour is not premultiplied, so the blend scales it by its alpha: 0x80FF0000 gives about
  // half red and half of what was there.
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  for (int i = 0; i < count; ++i) {
    // Direct3D 9 puts pixel centres at whole coordinates, so edges move back by half a pixel:
    // columns 10 to 20 become 9.5 to 19.5 and cover exactly pixels 10 to 19.
    const float l = static_cast<float>(rects[i].left) - 0.5f;
    const float t = static_cast<float>(rects[i].top) - 0.5f;
    const float r = static_cast<float>(rects[i].right) - 0.5f;
    const float b = static_cast<float>(rects[i].bottom) - 0.5f;
    const ColourVertex quad[4] = {{l, t, 0, 1, argb}, {r, t, 0, 1, argb},
                                  {l, b, 0, 1, argb}, {r, b, 0, 1, argb}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColourVertex));
  }
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

// The overlay's texture, made and filled when it has none or is outdated.
bool EnsureUploaded(IDirect3DDevice9* device, Overlay& overlay) {
  if (overlay.texture && overlay.uploaded) return true;
  // A dynamic texture in the default pool can be locked directly, but it does not survive a device
  // reset, which is why the bytes stay in `bgra`. A failed creation leaves the overlay without a
  // texture, and the next draw tries again.
  if (!overlay.texture &&
      (FAILED(device->CreateTexture(overlay.width, overlay.height, 1,
                                    D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8,
                                    D3DPOOL_DEFAULT,
                                    overlay.texture.GetAddressOf(), nullptr)) ||
       !overlay.texture)) {
    overlay.texture.Reset();
    return false;
  }
  D3DLOCKED_RECT locked{};
  // The whole image is rewritten, so the old contents may be discarded and the driver need not
  // wait for draws that still use them.
  if (FAILED(overlay.texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD))) {
    return false;
  }
  // A pitch shorter than a row would make the copy overrun the texture. In that case nothing is
  // copied, `uploaded` stays false, and the lock is still released below.
  if (locked.pBits != nullptr &&
      locked.Pitch >= static_cast<INT>(overlay.width * 4)) {
    const std::size_t row = std::size_t{overlay.width} * 4;
    CopyRows(overlay.bgra.data(), row, static_cast<std::uint8_t*>(locked.pBits),
             locked.Pitch, row, overlay.height);
    overlay.uploaded = true;
  }
  overlay.texture->UnlockRect(0);
  return overlay.uploaded;
}

// Draws the overlays 1:1 with their top-left at (origin_x + x, origin_y + y),
// premultiplied over what lies below, clipped to the client area.
void DrawOverlays(IDirect3DDevice9* device, std::vector<Overlay>& overlays,
                  std::int64_t origin_x, std::int64_t origin_y,
                  const RECT& bounds, const BufferExtent& back_buffer) {
  // State is set once, at the first overlay that really draws, so a list with nothing visible
  // leaves the device as it was.
  bool state_set = false;
  for (Overlay& overlay : overlays) {
    // The sum is taken in 64 bits, so an extreme overlay offset cannot wrap round into view.
    const std::int64_t left = origin_x + overlay.x;
    const std::int64_t top = origin_y + overlay.y;
    RECT visible{};
    // Clipping comes first, so an overlay that is out of sight gets no texture and no upload.
    if (!ClipToTarget(left, top, left + overlay.width, top + overlay.height,
                      bounds, back_buffer, &visible) ||
        !EnsureUploaded(device, overlay)) {
      continue;
    }
    if (!state_set) {
      device->SetPixelShader(nullptr);
      device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
      device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
      device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
      device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
      device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
      device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
      device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
      device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
      device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
      device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
      // Premultiplied pixels already contain their alpha, so the source is added whole;
      // D3DBLEND_SRCALPHA here would darken translucent edges.
      device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
      device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
      device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
      state_set = true;
    }
    device->SetTexture(0, overlay.texture.Get());
    // Texel centres on pixel centres: positions half a pixel up and left,
    // texture coordinates of the visible part.
    const double w = overlay.width, h = overlay.height;
    const auto part = [](std::int64_t offset, double side) {
      return static_cast<float>(static_cast<double>(offset) / side);
    };
    // Clipping moves the texture coordinates with the edges. An overlay 100 wide at left = -20
    // shows columns 0 to 80, so u0 = 20 / 100 = 0.2 and u1 = 100 / 100 = 1, and the image is cut
    // rather than squeezed.
    const float u0 = part(visible.left - left, w);
    const float u1 = part(visible.right - left, w);
    const float v0 = part(visible.top - top, h);
    const float v1 = part(visible.bottom - top, h);
    const float l = static_cast<float>(visible.left) - 0.5f;
    const float t = static_cast<float>(visible.top) - 0.5f;
    const float r = static_cast<float>(visible.right) - 0.5f;
    const float b = static_cast<float>(visible.bottom) - 0.5f;
    const TextureVertex quad[4] = {{l, t, 0, 1, u0, v0}, {r, t, 0, 1, u1, v0},
                                   {l, b, 0, 1, u0, v1}, {r, b, 0, 1, u1, v1}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TextureVertex));
  }
  if (state_set) {
    // Unbinding releases the device's reference to the last overlay texture, and blending goes off
    // so that it does not leak into later draws.
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  }
}

}  // namespace

// Intersects the rectangle with the client area and the back buffer. It returns false and leaves
// `clipped` alone when nothing remains. For example, -20 to 80 across in a client area of 0 to 640
// gives 0 to 80.
bool ClipToTarget(std::int64_t left, std::int64_t top, std::int64_t right,
                  std::int64_t bottom, const RECT& client,
                  const BufferExtent& back_buffer, RECT* clipped) {
  const std::int64_t x0 = std::max<std::int64_t>({left, client.left, 0});
  const std::int64_t y0 = std::max<std::int64_t>({top, client.top, 0});
  const std::int64_t x1 = std::min<std::int64_t>(
      {right, client.right, static_cast<std::int64_t>(back_buffer.width)});
  const std::int64_t y1 = std::min<std::int64_t>(
      {bottom, client.bottom, static_cast<std::int64_t>(back_buffer.height)});
  // Edges that merely touch count as empty. Past this test the values lie between 0 and the
  // client's edges, so narrowing them to LONG loses nothing.
  if (x1 <= x0 || y1 <= y0) return false;
  *clipped = RECT{static_cast<LONG>(x0), static_cast<LONG>(y0),
                  static_cast<LONG>(x1), static_cast<LONG>(y1)};
  return true;
}

// Adds, replaces or removes one overlay, keeping the list sorted by id with each id at most once.
// DrawOverlays walks the list from the front, so a higher id lands on top of a lower one.
void SetOverlay(std::vector<Overlay>& overlays, std::uint32_t id,
                const std::uint8_t* bgra, std::int32_t stride,
                std::uint32_t width, std::uint32_t height, std::int32_t x,
                std::int32_t y) {
  // One search serves both cases: it finds the overlay with this id, or the place where it must go
  // to keep the order.
  const auto at = std::lower_bound(
      overlays.begin(), overlays.end(), id,
      [](const Overlay& overlay, std::uint32_t key) { return overlay.id < key; });
  const bool found = at != overlays.end() && at->id == id;
  // A null image means removal, and removing an id that is not in the list does nothing.
  if (bgra == nullptr) {
    if (found) overlays.erase(at);
    return;
  }
  const std::size_t row = std::size_t{width} * 4;
  Overlay* target = found ? &*at : nullptr;
  if (target != nullptr && target->width == width && target->height == height) {
    // The same size: its bytes and texture are reused.
    CopyRows(bgra, static_cast<std::size_t>(stride), target->bgra.data(),
             static_cast<std::ptrdiff_t>(row), row, height);
    target->x = x;
    target->y = y;
    // The texture still holds the old pixels; clearing the flag makes the next draw refill it
    // without creating a new one.
    target->uploaded = false;
    return;
  }
  // Room first (which moves the list), so that the insertion cannot fail.
  const auto index = at - overlays.begin();
  // Reserving may reallocate and invalidate `at`, so the place is carried across as an index.
  if (target == nullptr) overlays.reserve(overlays.size() + 1);
  // The new overlay is completed before the list's contents change: if its allocation throws, the
  // old overlay is still there unchanged.
  Overlay made;
  made.id = id;
  made.x = x;
  made.y = y;
  made.width = width;
  made.height = height;
  made.bgra.resize(row * height);
  CopyRows(bgra, static_cast<std::size_t>(stride), made.bgra.data(),
           static_cast<std::ptrdiff_t>(row), row, height);
  // A changed size replaces the whole overlay, because a texture's dimensions are fixed when it is
  // created.
  if (target != nullptr) {
    *target = std::move(made);
  } else {
    overlays.insert(overlays.begin() + index, std::move(made));
  }
}

// Fills only the part of the area that lies on the target. A translucent placeholder blends with
// whatever is already there, and one with zero alpha draws nothing.
void OverlayDecorations::Placeholder(IDirect3DDevice9* device,
                                     const Subview& entry, const RECT& area,
                                     const RECT& client,
                                     const BufferExtent& back_buffer) {
  RECT visible{};
  if (!ClipToTarget(area.left, area.top, area.right, area.bottom, client,
                    back_buffer, &visible)) {
    return;
  }
  FillRects(device, &visible, 1, entry.style.placeholder_argb);
}

// Runs between Before and After, since the border's shape depends on saved_radius_ and After must
// still cut the corners. A null `picture` skips the border, but overlays are drawn all the same,
// placed from the corner of `area`.
void OverlayDecorations::Over(IDirect3DDevice9* device, Subview& entry,
                              const RECT& area, const RECT* picture,
                              const RECT& client,
                              const BufferExtent& back_buffer) {
  const TileStyle& style = entry.style;
  if (style.border_width != 0 && (style.border_argb >> 24) != 0 &&
      picture != nullptr) {
    const std::int64_t l = picture->left, t = picture->top;
    const std::int64_t r = picture->right, b = picture->bottom;
    const std::int64_t bw = style.border_width;
    // A rounded tile's corners take the border as arcs (below): the bands
    // run between them.
    const std::int64_t c = saved_radius_;
    // Top and bottom bands across, the sides between them.
    const std::int64_t bands[4][4] = {
        {l + c, t, r - c, std::min(b, t + bw)},
        {l + c, std::max(t, b - bw), r - c, b},
        {l, std::max(t + bw, t + c), std::min(r, l + bw), std::min(b - bw, b - c)},
        {std::max(l, r - bw), std::max(t + bw, t + c), r, std::min(b - bw, b - c)}};
    // For a 100 by 60 picture at the origin with a border of 4 and a radius of 10, the top band is
    // (10, 0) to (90, 4) and the left one (0, 10) to (4, 50). With radius 0 the left band starts
    // at 4, below the top band, so a translucent border is not blended twice where they meet.
    RECT rects[4];
    int count = 0;
    for (const auto& band : bands) {
      // An empty or hidden band does not advance `count`, so the next band reuses its slot.
      if (ClipToTarget(band[0], band[1], band[2], band[3], client, back_buffer,
                       &rects[count])) {
        ++count;
      }
    }
    FillRects(device, rects, count, style.border_argb);
    // When Before could not save the corners, the radius is 0: the bands above then reach the
    // corners and no arcs are needed.
    if (saved_radius_ != 0) DrawArcs(device, *picture, style);
  }
  if (!entry.overlays.empty()) {
    // A rounded tile clips its overlays to itself; a square one lets them
    // reach past it, within the client area.
    RECT bounds = client;
    // The radius is worked out again from the style rather than read from saved_radius_, so
    // overlays are confined to a rounded tile even when saving its corners failed.
    if (picture != nullptr && CornerRadius(style, *picture) != 0 &&
        !ClipToTarget(picture->left, picture->top, picture->right,
                      picture->bottom, client, back_buffer, &bounds)) {
      return;
    }
    DrawOverlays(device, entry.overlays, area.left, area.top, bounds,
                 back_buffer);
  }
}

// Draws the border's four corner pieces as squares of the radius, all from one top-left ring
// texture that is mirrored as needed.
void OverlayDecorations::DrawArcs(IDirect3DDevice9* device, const RECT& tile,
                                  const TileStyle& style) {
  const std::uint32_t r = saved_radius_;
  const float side = static_cast<float>(r);
  // The border follows the arc: its colour through the ring's mask, over
  // the picture; the corners put back later take what lies outside.
  IDirect3DTexture9* ring = Mask(device, r, style.border_width);
  // Without the ring texture the straight bands remain and only the arcs are left out.
  if (ring == nullptr) return;
  device->SetPixelShader(nullptr);
  device->SetTexture(0, ring);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  // Alpha is the ring's coverage times the border's own alpha: 128 and 128 out of 255 give about
  // 64, so a translucent border stays even along the arc.
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  struct RingVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
  };
  const D3DCOLOR colour = style.border_argb;
  // The low bit of k picks the column and the high bit the row: 0 is top left, 1 top right, 2
  // bottom left, 3 bottom right. Before and After number the corners the same way.
  for (int k = 0; k < 4; ++k) {
    const float x = static_cast<float>((k % 2 == 0) ? tile.left : tile.right - static_cast<LONG>(r));
    const float y = static_cast<float>((k / 2 == 0) ? tile.top : tile.bottom - static_cast<LONG>(r));
    // For the right column the coordinates run from 1 to 0 instead of 0 to 1, which flips the
    // ring; the rows do the same at the bottom.
    const float m0 = k % 2 == 0 ? 0.0f : 1.0f, m1 = 1.0f - m0;
    const float n0 = k / 2 == 0 ? 0.0f : 1.0f, n1 = 1.0f - n0;
    const RingVertex quad[4] = {
        {x - 0.5f, y - 0.5f, 0, 1, colour, m0, n0},
        {x + side - 0.5f, y - 0.5f, 0, 1, colour, m1, n0},
        {x - 0.5f, y + side - 0.5f, 0, 1, colour, m0, n1},
        {x + side - 0.5f, y + side - 0.5f, 0, 1, colour, m1, n1}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(RingVertex));
  }
  device->SetTexture(0, nullptr);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

// Draws the overlays that belong to the whole view, positioned from the client area's top-left
// corner and clipped to that area, whatever the tiles do.
void OverlayDecorations::ViewOverlays(IDirect3DDevice9* device,
                                      const RECT& client,
                                      const BufferExtent& back_buffer) {
  if (view_overlays_.empty()) return;
  DrawOverlays(device, view_overlays_, client.left, client.top, client,
               back_buffer);
}

// Releases the default-pool textures held here, as Direct3D 9 requires before a device can be
// reset. The view overlays keep their bytes and are uploaded again when next drawn. The overlays
// of a Subview are not touched here.
void OverlayDecorations::DeviceGone() {
  for (Overlay& overlay : view_overlays_) {
    overlay.texture.Reset();
    overlay.uploaded = false;
  }
  corners_.Reset();
  corners_size_ = 0;
  masks_.clear();
  // The saved corner pixels are gone, so an After that follows must find nothing to put back.
  saved_radius_ = 0;
}

// Limits the radius to half of each side, so that the four corner squares cannot overlap: a style
// radius of 20 on a 100 by 30 tile gives min(20, 50, 15) = 15. An empty or inverted tile gives 0,
// which means square.
std::uint32_t CornerRadius(const TileStyle& style, const RECT& tile) {
  const std::int64_t width = std::int64_t{tile.right} - tile.left;
  const std::int64_t height = std::int64_t{tile.bottom} - tile.top;
  if (width <= 0 || height <= 0) return 0;
  return static_cast<std::uint32_t>(std::min<std::int64_t>(
      {style.corner_radius, width / 2, height / 2}));
}

namespace {

// The part of pixel (i, j) inside the circle of radius `circle` around
// (centre, centre): its centre's distance inside the edge plus 1/2,
// clamped to 0..1.
double Coverage(double centre, double circle, std::uint32_t i, std::uint32_t j) {
  const double dx = centre - (i + 0.5);
  const double dy = centre - (j + 0.5);
  // With centre and circle 10, pixel (2, 3) lies sqrt(7.5² + 6.5²) = 9.92 from the centre, so
  // about 0.58 of it counts as inside. Pixel (0, 0) at 13.4 clamps to 0 and pixel (9, 9) at 0.7
  // clamps to 1.
  const double inside = circle - std::sqrt(dx * dx + dy * dy) + 0.5;
  return std::min(1.0, std::max(0.0, inside));
}

// Expects at most 1, which both callers ensure; a larger value would not fit the byte.
std::uint8_t Alpha(double part) {
  return static_cast<std::uint8_t>(std::lround(255.0 * std::max(0.0, part)));
}

}  // namespace

// Opaque outside the arc and clear inside, because it weighs the saved background and not the
// tile. At radius 10, pixel (0, 0) gives 255, (9, 9) gives 0 and (2, 3) on the edge gives 108.
std::uint8_t CornerMaskAlpha(std::uint32_t radius, std::uint32_t i,
                             std::uint32_t j) {
  return Alpha(1.0 - Coverage(radius, radius, i, j));
}

std::uint8_t CornerRingAlpha(std::uint32_t radius, std::uint32_t ring,
                             std::uint32_t i, std::uint32_t j) {
  // The inner circle shares the outer one's centre, which keeps the border equally wide along the
  // arc. A border as wide as the radius leaves no hole.
  const double inner =
      ring >= radius ? 0.0 : Coverage(radius, static_cast<double>(radius - ring), i, j);
  // Drawn before the corners are put back, which keep only the part of the
  // pixel inside the outer circle: the arc's share of that part.
  const double outer = Coverage(radius, radius, i, j);
  // At radius 10 and ring 2, pixel (4, 4) is wholly in the outer circle and 0.72 in the inner one,
  // giving 71. Edge pixel (2, 3) gives 255, since After reduces it to its 0.58 share. The test for
  // zero avoids a division by zero outside the circle.
  return outer <= 0.0 ? 0 : Alpha((outer - inner) / outer);
}

// Returns a cached texture, or makes one, for this radius and ring; ring 0 selects the corner
// mask. The cache owns the result, so callers use the pointer at once and do not keep it past
// another Mask call or DeviceGone. Null means it could not be made, and nothing is cached then.
IDirect3DTexture9* OverlayDecorations::Mask(IDirect3DDevice9* device,
                                            std::uint32_t radius,
                                            std::uint32_t ring) {
  for (const CornerMask& mask : masks_) {
    if (mask.radius == radius && mask.ring == ring) return mask.texture.Get();
  }
  ComRef<IDirect3DTexture9> texture;
  if (FAILED(device->CreateTexture(radius, radius, 1, D3DUSAGE_DYNAMIC,
                                   D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                   texture.GetAddressOf(), nullptr)) ||
      !texture) {
    return nullptr;
  }
  D3DLOCKED_RECT locked{};
  if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD))) {
    return nullptr;
  }
  if (locked.pBits == nullptr || locked.Pitch < static_cast<INT>(radius * 4)) {
    texture->UnlockRect(0);
    return nullptr;
  }
  for (std::uint32_t j = 0; j < radius; ++j) {
    std::uint8_t* row = static_cast<std::uint8_t*>(locked.pBits) +
                        static_cast<std::ptrdiff_t>(j) * locked.Pitch;
    for (std::uint32_t i = 0; i < radius; ++i) {
      std::uint8_t* texel = row + std::size_t{i} * 4;
      // Only the alpha byte matters: the stages that sample this texture take their colour from
      // elsewhere.
      texel[0] = texel[1] = texel[2] = 0;
      texel[3] = ring == 0 ? CornerMaskAlpha(radius, i, j)
                           : CornerRingAlpha(radius, ring, i, j);
    }
  }
  texture->UnlockRect(0);
  // A few radii are in use at a time; a host that keeps changing them
  // makes the oldest again.
  constexpr std::size_t kMasksKept = 8;
  // Entries leave in the order they were made, since a hit does not move them. Evicting before
  // adding keeps the list at eight or fewer.
  if (masks_.size() >= kMasksKept) masks_.erase(masks_.begin());
  masks_.push_back(CornerMask{radius, ring, std::move(texture)});
  return masks_.back().texture.Get();
}

// Must run before anything of the tile is drawn, because what it copies is the background that
// After shows outside the arcs. The four squares are packed into one texture, two by two.
void OverlayDecorations::Before(IDirect3DDevice9* device,
                                IDirect3DSurface9* back_buffer,
                                const Subview& entry, const RECT& tile,
                                const RECT& client,
                                const BufferExtent& extent) {
  // Cleared first, so that each early return below leaves the tile square instead of using an
  // earlier tile's corners.
  saved_radius_ = 0;
  const std::uint32_t r = CornerRadius(entry.style, tile);
  if (r == 0) return;
  // The texture only grows while the device lives; a smaller radius uses its top-left part. It is
  // a render target because StretchRect needs one as its destination here, and it needs no alpha
  // since the mask supplies that.
  if (!corners_ || corners_size_ < 2 * r) {
    corners_.Reset();
    corners_size_ = 0;
    if (FAILED(device->CreateTexture(2 * r, 2 * r, 1, D3DUSAGE_RENDERTARGET,
                                     D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                     corners_.GetAddressOf(), nullptr)) ||
        !corners_) {
      corners_.Reset();
      return;
    }
    corners_size_ = 2 * r;
  }
  ComRef<IDirect3DSurface9> level;
  if (FAILED(corners_->GetSurfaceLevel(0, level.GetAddressOf())) || !level) {
    return;
  }
  for (int k = 0; k < 4; ++k) {
    const LONG x = (k % 2 == 0) ? tile.left : static_cast<LONG>(tile.right - r);
    const LONG y = (k / 2 == 0) ? tile.top : static_cast<LONG>(tile.bottom - r);
    const RECT corner{x, y, static_cast<LONG>(x + r), static_cast<LONG>(y + r)};
    RECT visible{};
    // A corner partly off the target keeps its square shape.
    saved_[k] = ClipToTarget(corner.left, corner.top, corner.right,
                             corner.bottom, client, extent, &visible) &&
                visible.left == corner.left && visible.top == corner.top &&
                visible.right == corner.right && visible.bottom == corner.bottom;
    // After skips the corners that are not marked here, whether they were clipped or their copy
    // failed.
    if (!saved_[k]) continue;
    const LONG cx = static_cast<LONG>((k % 2) * r);
    const LONG cy = static_cast<LONG>((k / 2) * r);
    const RECT kept{cx, cy, static_cast<LONG>(cx + r), static_cast<LONG>(cy + r)};
    saved_[k] = SUCCEEDED(device->StretchRect(back_buffer, &corner, level.Get(),
                                              &kept, D3DTEXF_POINT));
  }
  // Set last, once the texture and the per-corner flags are ready for Over and After.
  saved_radius_ = r;
}

// Puts the saved background back over the tile's corners, and must get the same tile rectangle
// that Before got. It comes after Over, so the border and overlays are cut along the arc as well.
void OverlayDecorations::After(IDirect3DDevice9* device, const Subview& entry,
                               const RECT& tile, const RECT& client,
                               const BufferExtent& extent) {
  // Before has already checked each corner against the client area and the back buffer and kept
  // the answer in saved_.
  static_cast<void>(client);
  static_cast<void>(extent);
  const std::uint32_t r = saved_radius_;
  // The saved corners serve one tile only: a second After without a new Before does nothing.
  saved_radius_ = 0;
  if (r == 0 || !corners_) return;
  IDirect3DTexture9* mask = Mask(device, r, 0);
  if (mask == nullptr) return;
  device->SetPixelShader(nullptr);
  device->SetTexture(0, corners_.Get());
  device->SetTexture(1, mask);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  // Stage 1 passes the saved colour through unchanged and replaces its alpha with the mask's.
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
  device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  // Texel centres on pixel centres: the filter reads one texel each, and
  // the pictures' filter stays as it is.
  for (DWORD stage = 0; stage < 2; ++stage) {
    device->SetSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    device->SetSamplerState(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  }
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  // The mask weighs background against tile: an edge alpha of 108 leaves about 42 percent saved
  // background and 58 percent tile, which smooths the arc.
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX2);
  const float size = static_cast<float>(corners_size_);
  const float side = static_cast<float>(r);
  for (int k = 0; k < 4; ++k) {
    if (!saved_[k]) continue;
    const float x = static_cast<float>((k % 2 == 0) ? tile.left : tile.right - static_cast<LONG>(r));
    const float y = static_cast<float>((k / 2 == 0) ? tile.top : tile.bottom - static_cast<LONG>(r));
    const int column = k % 2;
    const int row = k / 2;
    // The texture may be larger than this tile needs, so coordinates divide by its real size: with
    // radius 12 in a texture of 40, the right column runs from 0.3 to 0.6.
    const float u = static_cast<float>(column) * side / size;
    const float v = static_cast<float>(row) * side / size;
    const float du = side / size;
    // The mask is the top-left corner's: mirrored for the right and bottom.
    const float m0 = k % 2 == 0 ? 0.0f : 1.0f, m1 = 1.0f - m0;
    const float n0 = k / 2 == 0 ? 0.0f : 1.0f, n1 = 1.0f - n0;
    const TwoTextureVertex quad[4] = {
        {x - 0.5f, y - 0.5f, 0, 1, u, v, m0, n0},
        {x + side - 0.5f, y - 0.5f, 0, 1, u + du, v, m1, n0},
        {x - 0.5f, y + side - 0.5f, 0, 1, u, v + du, m0, n1},
        {x + side - 0.5f, y + side - 0.5f, 0, 1, u + du, v + du, m1, n1}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TwoTextureVertex));
  }
  // The other draws here set up stage 0 only, so a stage 1 left enabled would replace their alpha.
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  device->SetTexture(1, nullptr);
  device->SetTexture(0, nullptr);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

}  // namespace av
}  // namespace quillon
