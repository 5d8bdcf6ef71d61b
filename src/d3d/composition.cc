// The composition pass: clear to the background colour, stretch every
// sub-view's surface in registry order, present the client rectangle.
#include <algorithm>

#include "d3d/d3d_video_root_view.h"
#include "d3d/surface_upload.h"
#include "model/back_buffer_clip.h"
#include "model/destination_rect.h"

namespace quillon {
namespace av {
namespace {

// Fills the sub-view's surface from frame_bytes at the recorded size. False,
// changing nothing, when the bytes are short or the lock is refused.
bool FillFromFrameBytes(Subview& entry) {
  const std::uint32_t width = entry.surface_width;
  const std::uint32_t height = entry.surface_height;
  if (entry.frame_bytes.size() < I420Bytes(width, height)) return false;
  if (!LockAndUploadI420(entry.surface.Get(), entry.frame_bytes.data(),
                         static_cast<std::int32_t>(width),
                         static_cast<std::int32_t>(height))) {
    return false;
  }
  entry.surface_outdated = false;
  return true;
}

// Gives a sub-view without a surface its surface back from frame_bytes at the
// recorded size. False when it cannot be drawn in this pass. A surface whose
// first fill fails is given back, so that no pass shows unfilled memory.
bool RebuildSurface(IDirect3DDevice9* device, Subview& entry) {
  if (entry.frame_bytes.size() <
      I420Bytes(entry.surface_width, entry.surface_height)) {
    return false;
  }
  EnsureSurface(device, entry, entry.surface_width, entry.surface_height);
  if (!entry.surface) return false;
  if (!FillFromFrameBytes(entry)) {
    entry.surface.Reset();
    return false;
  }
  return true;
}

// The back buffer extent that covers `extent` client pixels: the current one
// when it does, else `extent` rounded up to a whole step, at most `largest`.
std::uint32_t Covering(LONG extent, std::uint32_t current,
                       std::uint32_t largest) {
  if (extent <= 0 || static_cast<std::uint32_t>(extent) <= current) {
    return current;
  }
  constexpr std::uint64_t kStep = D3DVideoRootView::kBackBufferStep;
  const std::uint64_t rounded =
      (static_cast<std::uint64_t>(extent) + kStep - 1) / kStep * kStep;
  return static_cast<std::uint32_t>(
      std::max<std::uint64_t>(current, std::min<std::uint64_t>(rounded, largest)));
}

}  // namespace

bool D3DVideoRootView::NeedsLargerBackBuffer(const RECT& client) {
  if (larger_back_buffer_refused_) return false;
  const std::uint32_t width = Covering(client.right, back_buffer_width_,
                                       largest_back_buffer_width_);
  const std::uint32_t height = Covering(client.bottom, back_buffer_height_,
                                        largest_back_buffer_height_);
  if (width == back_buffer_width_ && height == back_buffer_height_) {
    return false;
  }
  back_buffer_width_ = width;
  back_buffer_height_ = height;
  return true;
}

void D3DVideoRootView::ComposeAndPresent() {
  if (!PrepareDevice()) return;
  if (FAILED(device_->Clear(0, nullptr, D3DCLEAR_TARGET, background_color_,
                            1.0f, 0))) {
    return;
  }
  if (FAILED(device_->BeginScene())) return;
  bool remake = false;
  {
    ComRef<IDirect3DSurface9> back_buffer;
    if (SUCCEEDED(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO,
                                         back_buffer.GetAddressOf()))) {
      RECT client{};
      GetClientRect(window_, &client);
      remake = NeedsLargerBackBuffer(client);
      for (Subview& entry : subviews_.entries()) {
        if (remake) break;
        const RECT destination = ComputeDestinationRect(entry, client);
        if (!entry.surface) {
          if (!RebuildSurface(device_.Get(), entry)) continue;
        } else if (entry.surface_outdated) {
          // Still busy: it stays marked and its older picture is drawn.
          FillFromFrameBytes(entry);
        }
        // Partly outside the back buffer: the visible part, from the matching
        // part of the surface. Otherwise the whole surface, as it stands.
        ClippedStretch clipped{};
        const bool clip = ClipToBackBuffer(
            destination, entry.surface_width, entry.surface_height,
            static_cast<std::int32_t>(back_buffer_width_),
            static_cast<std::int32_t>(back_buffer_height_), &clipped);
        device_->StretchRect(entry.surface.Get(),
                             clip ? &clipped.source : nullptr,
                             back_buffer.Get(),
                             clip ? &clipped.destination : &destination,
                             D3DTEXF_LINEAR);
      }
    }
    // The back buffer (or whatever a failed call handed back) goes here.
  }
  if (remake) {
    // As for a device that must be reset: everything is made anew, now with
    // a back buffer that covers the client area, and this pass draws again
    // on it, every picture coming back from its kept frame.
    device_->EndScene();
    ReleaseDeviceObjects();
    EnsureDevice();
    ComposeAndPresent();
    return;
  }
  RECT present{};
  GetClientRect(window_, &present);
  device_->EndScene();
  device_->Present(&present, nullptr, nullptr, nullptr);
}

}  // namespace av
}  // namespace quillon
