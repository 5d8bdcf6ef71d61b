// The YV12 surface format, as Direct3D names it, and the probe of whether the
// default adapter converts it to the display format.
#ifndef VUROZIZI3R_D3D_YV12_H_
#define VUROZIZI3R_D3D_YV12_H_

#include "platform/com_ref.h"
#include "platform/platform.h"

namespace quillon {
namespace av {

constexpr D3DFORMAT kFormatYV12 =
    static_cast<D3DFORMAT>(MAKEFOURCC('Y', 'V', '1', '2'));

// The default adapter's display mode into `mode`, and whether its hardware
// device converts YV12 to that format. True when both succeed.
inline bool ProbeYV12Conversion(IDirect3D9* d3d, D3DDISPLAYMODE& mode) {
  if (FAILED(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode))) {
    return false;
  }
  return SUCCEEDED(d3d->CheckDeviceFormatConversion(
      D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, kFormatYV12, mode.Format));
}

// The first three calls of the availability check: Direct3DCreate9 into
// `d3d` (kept there whatever follows), then the probe above.
inline bool ProbeYV12Conversion(ComRef<IDirect3D9>& d3d, D3DDISPLAYMODE& mode) {
  d3d = ComRef<IDirect3D9>::Adopt(Direct3DCreate9(D3D_SDK_VERSION));
  return d3d && ProbeYV12Conversion(d3d.Get(), mode);
}

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_D3D_YV12_H_
