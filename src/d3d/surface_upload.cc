#include "d3d/surface_upload.h"


#include "d3d/yv12.h"
#include "model/row_copy.h"
#include "platform/com_ref.h"

namespace quillon {
namespace av {

void EnsureSurface(IDirect3DDevice9* device, Subview& subview,
                   std::uint32_t width, std::uint32_t height) {
  if (device == nullptr) return;
  device->AddRef();
  const ComRef<IDirect3DDevice9> hold = ComRef<IDirect3DDevice9>::Adopt(device);
  if (subview.surface) {
    if (subview.surface_width == width && subview.surface_height == height) {
      return;
    }
    subview.surface.Reset();
  }
  // The result is not examined: a surface exists when the field is non-null.
  device->CreateOffscreenPlainSurface(width, height, kFormatYV12,
                                      D3DPOOL_DEFAULT,
                                      subview.surface.GetAddressOf(), nullptr);
  subview.surface_width = width;
  subview.surface_height = height;
}

void UploadI420(const D3DLOCKED_RECT& locked, const std::uint8_t* source,
                std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0 || locked.Pitch < width) return;
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t h = static_cast<std::size_t>(height);
  const std::size_t pitch = static_cast<std::size_t>(locked.Pitch);
  auto* bits = static_cast<std::uint8_t*>(locked.pBits);
  const bool streaming = I420Bytes(w, h) > kStreamingCopyBytes;

  for (std::size_t r = 0; r < h; ++r) {
    CopyRow(bits + r * pitch, source + r * w, w, streaming);
  }
  const std::size_t chroma_rows = h / 2;
  const std::size_t chroma_width = w / 2;
  if (chroma_rows == 0 || chroma_width == 0) {
    if (streaming) FinishStreaming();
    return;
  }

  // YV12 holds V before U, both at half the luma pitch; I420 holds U first.
  const std::uint8_t* source_u = source + w * h;
  const std::uint8_t* source_v = source_u + (w * h) / 4;
  std::uint8_t* surface_v = bits + pitch * h;
  std::uint8_t* surface_u = surface_v + (pitch * h) / 4;
  for (std::size_t r = 0; r < chroma_rows; ++r) {
    CopyRow(surface_v + (r * pitch) / 2, source_v + (r * w) / 2, chroma_width,
            streaming);
  }
  for (std::size_t r = 0; r < chroma_rows; ++r) {
    CopyRow(surface_u + (r * pitch) / 2, source_u + (r * w) / 2, chroma_width,
            streaming);
  }
  if (streaming) FinishStreaming();
}

bool LockAndUploadI420(IDirect3DSurface9* surface, const std::uint8_t* source,
                       std::int32_t width, std::int32_t height) {
  D3DLOCKED_RECT locked{};
  if (FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_DONOTWAIT))) {
    return false;
  }
  UploadI420(locked, source, width, height);
  surface->UnlockRect();
  return true;
}

}  // namespace av
}  // namespace quillon
