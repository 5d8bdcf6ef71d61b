#include "d3d/surface_upload.h"

#include "d3d/yv12.h"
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
  subview.surface_frame = 0;  // a new surface holds no picture yet
  subview.surface_width = width;
  subview.surface_height = height;
}

void RecordSurfaceSize(Subview& subview, std::uint32_t width,
                       std::uint32_t height) {
  if (subview.surface_width == width && subview.surface_height == height) {
    return;
  }
  subview.surface.Reset();
  subview.surface_width = width;
  subview.surface_height = height;
}

void UploadI420(const D3DLOCKED_RECT& locked, const std::uint8_t* source,
                std::int32_t width, std::int32_t height) {
  // The one check of what reaches the copy from the device (the pitch) and
  // from a pass's recorded size.
  if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0 ||
      locked.pBits == nullptr || locked.Pitch < width) {
    return;
  }
  CopyI420ToYv12(source, width, height,
                 Yv12Picture{static_cast<std::uint8_t*>(locked.pBits),
                             locked.Pitch});
}

bool LockWholeSurface(IDirect3DSurface9* surface, D3DLOCKED_RECT* locked) {
  *locked = D3DLOCKED_RECT{};
  return !FAILED(surface->LockRect(locked, nullptr, D3DLOCK_DONOTWAIT));
}

bool LockAndUploadI420(IDirect3DSurface9* surface, const std::uint8_t* source,
                       std::int32_t width, std::int32_t height) {
  D3DLOCKED_RECT locked{};
  if (!LockWholeSurface(surface, &locked)) return false;
  UploadI420(locked, source, width, height);
  surface->UnlockRect();
  return true;
}

}  // namespace av
}  // namespace quillon
