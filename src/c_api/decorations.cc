#include "c_api/decorations.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/com_ref.h"

namespace quillon {
namespace av {
namespace {

struct ColourVertex {
  float x, y, z, rhw;
  D3DCOLOR colour;
};

struct TextureVertex {
  float x, y, z, rhw, u, v;
};

bool Opaque(std::uint32_t argb) { return (argb >> 24) == 0xFF; }

// Rows of `row` bytes, `from_stride` bytes apart, to rows `to_stride` apart:
// one copy when both are packed (a label's 40 rows one copy each cost about
// twice one copy of all of them).
void CopyRows(const std::uint8_t* from, std::size_t from_stride, std::uint8_t* to,
              std::ptrdiff_t to_stride, std::size_t row, std::uint32_t height) {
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
  if ((argb >> 24) == 0 || count == 0) return;
  if (Opaque(argb)) {
    D3DRECT cleared[4];
    for (int i = 0; i < count; ++i) {
      cleared[i] = {rects[i].left, rects[i].top, rects[i].right, rects[i].bottom};
    }
    device->Clear(static_cast<DWORD>(count), cleared, D3DCLEAR_TARGET, argb,
                  1.0f, 0);
    return;
  }
  device->SetPixelShader(nullptr);
  device->SetTexture(0, nullptr);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  for (int i = 0; i < count; ++i) {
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
  if (FAILED(overlay.texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD))) {
    return false;
  }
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
                  const RECT& client, const BufferExtent& back_buffer) {
  bool state_set = false;
  for (Overlay& overlay : overlays) {
    const std::int64_t left = origin_x + overlay.x;
    const std::int64_t top = origin_y + overlay.y;
    RECT visible{};
    if (!ClipToTarget(left, top, left + overlay.width, top + overlay.height,
                      client, back_buffer, &visible) ||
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
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  }
}

}  // namespace

bool ClipToTarget(std::int64_t left, std::int64_t top, std::int64_t right,
                  std::int64_t bottom, const RECT& client,
                  const BufferExtent& back_buffer, RECT* clipped) {
  const std::int64_t x0 = std::max<std::int64_t>({left, client.left, 0});
  const std::int64_t y0 = std::max<std::int64_t>({top, client.top, 0});
  const std::int64_t x1 = std::min<std::int64_t>(
      {right, client.right, static_cast<std::int64_t>(back_buffer.width)});
  const std::int64_t y1 = std::min<std::int64_t>(
      {bottom, client.bottom, static_cast<std::int64_t>(back_buffer.height)});
  if (x1 <= x0 || y1 <= y0) return false;
  *clipped = RECT{static_cast<LONG>(x0), static_cast<LONG>(y0),
                  static_cast<LONG>(x1), static_cast<LONG>(y1)};
  return true;
}

void SetOverlay(std::vector<Overlay>& overlays, std::uint32_t id,
                const std::uint8_t* bgra, std::int32_t stride,
                std::uint32_t width, std::uint32_t height, std::int32_t x,
                std::int32_t y) {
  const auto at = std::lower_bound(
      overlays.begin(), overlays.end(), id,
      [](const Overlay& overlay, std::uint32_t key) { return overlay.id < key; });
  const bool found = at != overlays.end() && at->id == id;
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
    target->uploaded = false;
    return;
  }
  // Room first (which moves the list), so that the insertion cannot fail.
  const auto index = at - overlays.begin();
  if (target == nullptr) overlays.reserve(overlays.size() + 1);
  Overlay made;
  made.id = id;
  made.x = x;
  made.y = y;
  made.width = width;
  made.height = height;
  made.bgra.resize(row * height);
  CopyRows(bgra, static_cast<std::size_t>(stride), made.bgra.data(),
           static_cast<std::ptrdiff_t>(row), row, height);
  if (target != nullptr) {
    *target = std::move(made);
  } else {
    overlays.insert(overlays.begin() + index, std::move(made));
  }
}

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
    // Top and bottom bands across, the sides between them.
    const std::int64_t bands[4][4] = {
        {l, t, r, std::min(b, t + bw)},
        {l, std::max(t, b - bw), r, b},
        {l, t + bw, std::min(r, l + bw), b - bw},
        {std::max(l, r - bw), t + bw, r, b - bw}};
    RECT rects[4];
    int count = 0;
    for (const auto& band : bands) {
      if (ClipToTarget(band[0], band[1], band[2], band[3], client, back_buffer,
                       &rects[count])) {
        ++count;
      }
    }
    FillRects(device, rects, count, style.border_argb);
  }
  if (!entry.overlays.empty()) {
    DrawOverlays(device, entry.overlays, area.left, area.top, client,
                 back_buffer);
  }
}

void OverlayDecorations::ViewOverlays(IDirect3DDevice9* device,
                                      const RECT& client,
                                      const BufferExtent& back_buffer) {
  if (view_overlays_.empty()) return;
  DrawOverlays(device, view_overlays_, client.left, client.top, client,
               back_buffer);
}

void OverlayDecorations::DeviceGone() {
  for (Overlay& overlay : view_overlays_) {
    overlay.texture.Reset();
    overlay.uploaded = false;
  }
}

}  // namespace av
}  // namespace quillon
