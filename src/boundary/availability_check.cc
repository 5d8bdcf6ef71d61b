// Whether Direct3D 9 can convert YV12 to the display format on this machine.
#include <atomic>

#include "d3d/yv12.h"
#include "platform/com_ref.h"
#include "vurozizi3r/view.h"

namespace {

// Set once by the first successful check, never cleared.
std::atomic<bool> check_succeeded{false};

}  // namespace

extern "C" VUROZIZI3R_API bool AVAPI_CheckD3DOK() {
  using quillon::av::ComRef;
  if (check_succeeded.load()) return true;
  ComRef<IDirect3D9> d3d;
  D3DDISPLAYMODE mode{};
  if (!quillon::av::ProbeYV12Conversion(d3d, mode)) return false;
  check_succeeded.store(true);
  return true;
}
