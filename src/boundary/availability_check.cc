// Whether Direct3D 9 can convert YV12 to the display format on this machine.
#include <atomic>

#include "d3d/yv12.h"
#include "platform/com_ref.h"
#include "platform/platform.h"
#include "vurozizi3r/view.h"

namespace {

// Set once by the first successful check, never cleared.
std::atomic<bool> check_succeeded{false};

}  // namespace

extern "C" VUROZIZI3R_API bool AVAPI_CheckD3DOK() {
  using quillon::av::ComRef;
  if (check_succeeded.load()) return true;
  const ComRef<IDirect3D9> d3d =
      ComRef<IDirect3D9>::Adopt(Direct3DCreate9(D3D_SDK_VERSION));
  if (!d3d) return false;
  D3DDISPLAYMODE mode{};
  if (FAILED(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode))) {
    return false;
  }
  if (FAILED(d3d->CheckDeviceFormatConversion(D3DADAPTER_DEFAULT,
                                              D3DDEVTYPE_HAL,
                                              quillon::av::kFormatYV12,
                                              mode.Format))) {
    return false;
  }
  check_succeeded.store(true);
  return true;
}
