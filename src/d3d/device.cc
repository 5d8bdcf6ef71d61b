// Device management: made on demand, tested before every drawing operation,
// and rebuilt from nothing (never Reset) when it must be reset.
#include <algorithm>

#include "d3d/clock.h"
#include "d3d/d3d_video_root_view.h"
#include "d3d/yv12.h"

namespace quillon {
namespace av {
namespace {

D3DPRESENT_PARAMETERS PresentParameters(HWND window, std::uint32_t width,
                                        std::uint32_t height) {
  D3DPRESENT_PARAMETERS parameters{};
  parameters.BackBufferWidth = width;
  parameters.BackBufferHeight = height;
  parameters.BackBufferFormat = D3DFMT_UNKNOWN;
  parameters.BackBufferCount = 0;
  parameters.MultiSampleType = D3DMULTISAMPLE_NONE;
  parameters.MultiSampleQuality = 0;
  parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
  parameters.hDeviceWindow = window;
  parameters.Windowed = TRUE;
  parameters.EnableAutoDepthStencil = FALSE;
  parameters.AutoDepthStencilFormat = D3DFMT_UNKNOWN;
  parameters.Flags = D3DPRESENTFLAG_VIDEO;
  parameters.FullScreen_RefreshRateInHz = 0;
  parameters.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
  return parameters;
}

}  // namespace

void D3DVideoRootView::EnsureDevice() {
  if (d3d_) {
    if (device_) return;
    // Stuck without a device: wait out the delay, then start from nothing.
    if (!retry_now_ && NowMilliseconds() - failed_at_ms_ < retry_delay_ms_) {
      return;
    }
    ReleaseDeviceObjects();
  }
  retry_now_ = false;
  if (CreateObjectAndDevice()) {
    retry_delay_ms_ = 0;
    return;
  }
  if (back_buffer_width_ != kBackBufferSize ||
      back_buffer_height_ != kBackBufferSize) {
    // A larger back buffer could not be made: draw what fits in the usual one.
    larger_back_buffer_refused_ = true;
    back_buffer_width_ = kBackBufferSize;
    back_buffer_height_ = kBackBufferSize;
    ReleaseDeviceObjects();
    if (CreateObjectAndDevice()) {
      retry_delay_ms_ = 0;
      return;
    }
  }
  if (!d3d_) return;  // no Direct3D object: the next operation tries again
  failed_at_ms_ = NowMilliseconds();
  retry_delay_ms_ = retry_delay_ms_ == 0
                        ? kFirstRetryDelayMs
                        : std::min(2 * retry_delay_ms_, kLongestRetryDelayMs);
}

bool D3DVideoRootView::CreateObjectAndDevice() {
  D3DDISPLAYMODE mode{};
  if (!ProbeYV12Conversion(d3d_, mode)) return false;
  D3DPRESENT_PARAMETERS parameters =
      PresentParameters(window_, back_buffer_width_, back_buffer_height_);
  D3DCAPS9 caps{};
  if (FAILED(d3d_->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps))) {
    return false;
  }
  largest_back_buffer_width_ =
      std::max<std::uint32_t>(kBackBufferSize, caps.MaxTextureWidth);
  largest_back_buffer_height_ =
      std::max<std::uint32_t>(kBackBufferSize, caps.MaxTextureHeight);
  // Any capability bit at all selects hardware vertex processing.
  const DWORD behavior = caps.DevCaps != 0
                             ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                             : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
  if (FAILED(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                                behavior, &parameters,
                                device_.ReleaseAndGetAddressOf())) ||
      !device_) {
    return false;
  }
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, background_color_, 1.0f, 0);
  return true;
}

void D3DVideoRootView::ReleaseDeviceObjects() {
  for (Subview& entry : subviews_.entries()) entry.surface.Reset();
  device_.Reset();
  d3d_.Reset();
}

bool D3DVideoRootView::PrepareDevice() {
  EnsureDevice();
  if (!device_) return false;
  const HRESULT level = device_->TestCooperativeLevel();
  if (level == D3D_OK) return true;
  // A device that must be reset, and one whose driver failed inside (it will
  // answer so forever), are thrown away and made anew; any other answer, a
  // lost device among them, waits for the next operation.
  if (level == D3DERR_DEVICENOTRESET || level == D3DERR_DRIVERINTERNALERROR) {
    ReleaseDeviceObjects();
    EnsureDevice();
  }
  return false;
}

}  // namespace av
}  // namespace quillon
