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

// The first three calls of every device creation and of the availability
// check: Direct3DCreate9 into `d3d` (kept there whatever follows), the default
// adapter's display mode into `mode`, and whether its hardware device converts
// YV12 to that format. True when all three succeed.
inline bool ProbeYV12Conversion(ComRef<IDirect3D9>& d3d, D3DDISPLAYMODE& mode) {
  d3d = ComRef<IDirect3D9>::Adopt(Direct3DCreate9(D3D_SDK_VERSION));
  if (!d3d) return false;
  if (FAILED(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode))) {
    return false;
  }
  return SUCCEEDED(d3d->CheckDeviceFormatConversion(
      D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, kFormatYV12, mode.Format));
}

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_D3D_YV12_H_
