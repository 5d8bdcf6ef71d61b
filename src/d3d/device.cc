// Device management: made on demand, tested before every drawing operation,
// and rebuilt from nothing (never Reset) when it must be reset.
#include <algorithm>

#include "d3d/clock.h"
#include "d3d/d3d_video_root_view.h"
#include "d3d/shared_direct3d.h"
#include "d3d/yv12.h"
#include "model/back_buffer_growth.h"
#include "model/device_tries.h"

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
  if (device_) return;
  const std::uint64_t now = NowMilliseconds();
  if (!try_now_ && !window_backoff_.MayTry(now)) return;
  DeviceTries& tries = ProcessDeviceTries();
  if (!tries.Begin(now, try_now_)) return;
  // Real drivers refuse a device for no window or a destroyed one; Wine
  // makes one that never shows anything. That is this view's own fault, not
  // the platform's: it waits on the view's back-off, not the process's.
  if (window_ == nullptr || !IsWindow(window_)) {
    tries.Abandoned();
    try_now_ = false;
    ReleaseDeviceObjects();
    ++stats_.device_failures;
    window_backoff_.Failed(now);
    return;
  }
  try_now_ = false;
  window_backoff_.Reset();
  // A view stuck without a device starts again from nothing, but for a
  // Direct3D object whose probes passed and only CreateDevice failed: the
  // probes run again on it, at no cost beside making one anew.
  if (!keep_object_) ReleaseDeviceObjects();
  keep_object_ = false;
  Creation made = CreateObjectAndDevice(growth_backoff_.MayTry(now));
  if (made == Creation::kLargerRefused) {
    // A back buffer as large as the client area could not be made: draw what
    // fits in one that covers the desktop, and ask again later. The wait is
    // timed from the refusal: a try can take most of a second.
    growth_backoff_.Failed(NowMilliseconds());
    ReleaseDeviceObjects();
    made = CreateObjectAndDevice(false);
  }
  // Timed from the end of the try, and what it took.
  const std::uint64_t ended = NowMilliseconds();
  tries.Ended(made == Creation::kMade, ended, ended >= now ? ended - now : 0);
  if (made == Creation::kMade) {
    ++stats_.devices_made;
    device_made_ms_ = ended;
    device_presented_ = false;
    presents_unseen_ = false;
    device_message_time_ = GetMessageTime();
    return;
  }
  keep_object_ = made == Creation::kDeviceRefused;
  ++stats_.device_failures;
}

D3DVideoRootView::Creation D3DVideoRootView::CreateObjectAndDevice(
    bool cover_client) {
  D3DDISPLAYMODE mode{};
  if (!d3d_ && !AcquireDirect3D(d3d_)) return Creation::kFailed;
  D3DCAPS9 caps{};
  if (shader_ == nullptr || path_choice_ == kPathSurface) {
    // The surface path alone, probed as the availability check does.
    shader_device_ = false;
    if (!ProbeYV12Conversion(d3d_.Get(), mode)) return Creation::kFailed;
    if (FAILED(d3d_->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps))) {
      return Creation::kFailed;
    }
  } else if (FAILED(d3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode)) ||
             FAILED(d3d_->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL,
                                        &caps)) ||
             !ChoosePath(mode, caps)) {
    return Creation::kFailed;
  }
  back_buffer_format_ = mode.Format;
  largest_back_buffer_.width = caps.MaxTextureWidth != 0
                                   ? caps.MaxTextureWidth
                                   : kFallbackBackBufferSize;
  largest_back_buffer_.height = caps.MaxTextureHeight != 0
                                    ? caps.MaxTextureHeight
                                    : kFallbackBackBufferSize;
  const int desktop_width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
  const int desktop_height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  RECT client{};
  if (cover_client) GetClientRect(window_, &client);
  const std::uint32_t width = BackBufferExtent(desktop_width, client.right,
                                               largest_back_buffer_.width);
  const std::uint32_t height = BackBufferExtent(desktop_height, client.bottom,
                                                largest_back_buffer_.height);
  const bool larger =
      width > BackBufferExtent(desktop_width, 0, largest_back_buffer_.width) ||
      height > BackBufferExtent(desktop_height, 0, largest_back_buffer_.height);
  D3DPRESENT_PARAMETERS parameters = PresentParameters(window_, width, height);
  // Any capability bit at all selects hardware vertex processing.
  const DWORD behavior = caps.DevCaps != 0
                             ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                             : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
  if (FAILED(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                                behavior, &parameters,
                                device_.ReleaseAndGetAddressOf())) ||
      !device_) {
    device_.Reset();
    return larger ? Creation::kLargerRefused : Creation::kDeviceRefused;
  }
  if (shader_device_ && !shader_->DeviceMade(device_.Get())) {
    shader_->DeviceGone();
    device_.Reset();
    return Creation::kFailed;
  }
  back_buffer_.width = width;
  back_buffer_.height = height;
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, background_color_, 1.0f, 0);
  return Creation::kMade;
}

bool D3DVideoRootView::ChoosePath(const D3DDISPLAYMODE& mode,
                                  const D3DCAPS9& caps) {
  shader_device_ = shader_->Supports(d3d_.Get(), mode, caps) &&
                   !(path_choice_ == kPathAuto && beyond_textures_);
  if (shader_device_) return true;
  if (path_choice_ == kPathShader) return false;
  return SUCCEEDED(d3d_->CheckDeviceFormatConversion(
      D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, kFormatYV12, mode.Format));
}

void D3DVideoRootView::ReleaseDeviceObjects() {
  for (Subview& entry : subviews_.entries()) {
    entry.surface.Reset();
    for (ComRef<IDirect3DTexture9>& plane : entry.planes) plane.Reset();
    for (Overlay& overlay : entry.overlays) {
      overlay.texture.Reset();
      overlay.uploaded = false;
    }
  }
  presents_unseen_ = false;
  if (decorations_ != nullptr) decorations_->DeviceGone();
  if (shader_ != nullptr) shader_->DeviceGone();
  device_.Reset();
  ReleaseDirect3D(d3d_);
}

bool D3DVideoRootView::PrepareDevice() {
  could_draw_ = false;
  EnsureDevice();
  if (!device_) return false;
  // A window destroyed under the device: Wine's device goes on answering
  // that it draws, into nothing. The C interface's views let it go, so that
  // the next window attached gets a device of its own.
  if (extensions_ && !IsWindow(window_)) {
    ReleaseDeviceObjects();
    return false;
  }
  const HRESULT level = device_->TestCooperativeLevel();
  if (level == D3D_OK) {
    if (quick_losses_ != 0 && device_presented_) {
      // A device after a run of quick losses that has now lasted ends the
      // run, and with it the process's wait.
      const std::uint64_t now = NowMilliseconds();
      if (now >= device_made_ms_ && now - device_made_ms_ >= DeviceLoss::kLastedMs) {
        quick_losses_ = 0;
        ProcessDeviceTries().Presented();
      }
    }
    could_draw_ = true;
    return true;
  }
  // A device that must be reset, and one whose driver failed inside (it will
  // answer so forever), are thrown away and made anew; any other answer, a
  // lost device among them, waits for the next operation. A device that
  // drew is made anew at once; one that never presented counts as a failed
  // creation, so a driver that keeps failing gets a device once per
  // back-off interval, whatever the call rate.
  if (level == D3DERR_DEVICENOTRESET || level == D3DERR_DRIVERINTERNALERROR) {
    const std::uint64_t now = NowMilliseconds();
    const DeviceLoss loss = ClassifyDeviceLoss(
        device_presented_, now >= device_made_ms_ ? now - device_made_ms_ : 0,
        quick_losses_);
    quick_losses_ = loss.quick_losses;
    ReleaseDeviceObjects();
    ++stats_.device_failures;
    // Made anew at once unless the platform is failing: another view's try
    // failed within the wait in force, and this one would too.
    if (!loss.rebuild_now) ProcessDeviceTries().DeviceFailed(now);
    EnsureDevice();
  }
  return false;
}

bool D3DVideoRootView::PresentSeen() {
  if (device_presented_ && !presents_unseen_) return true;
  const bool loop_ran = GetMessageTime() != device_message_time_;
  // The loop ran between making the device and its first present: Wine
  // shows it.
  if (!presents_unseen_ && loop_ran) return true;
  // Otherwise a present counts once the loop has run and the device has had
  // an interval to settle, or once the device has presented for long enough
  // whatever the loop did. That time runs from its first present, not from
  // its making: a first pass that takes long (a shader compiled on first
  // use) would otherwise count its own lost present as seen.
  const std::uint64_t now = NowMilliseconds();
  if (!device_presented_ && !presents_unseen_) first_present_ms_ = now;
  const std::uint64_t age = now >= device_made_ms_ ? now - device_made_ms_ : 0;
  const std::uint64_t presenting =
      now >= first_present_ms_ ? now - first_present_ms_ : 0;
  presents_unseen_ =
      presenting < kSettledMs && !(loop_ran && age >= kLoopSettledMs);
  return !presents_unseen_;
}

void D3DVideoRootView::DevicePresented() {
  if (device_presented_) return;
  device_presented_ = true;
  // During a run of quick losses the wait starts over only once a device
  // has lasted (PrepareDevice).
  if (quick_losses_ == 0) ProcessDeviceTries().Presented();
}

}  // namespace av
}  // namespace quillon
