// The composition pass: clear to the background colour, stretch every
// sub-view's surface in registry order, present the client rectangle.
#include <cassert>
#include <cstdint>

#include "d3d/clock.h"
#include "d3d/d3d_video_root_view.h"
#include "d3d/surface_upload.h"
#include "model/back_buffer_clip.h"
#include "model/cover_rect.h"
#include "model/destination_rect.h"

namespace quillon {
namespace av {
namespace {

// Fills the sub-view's surface from frame_bytes at the recorded size (which
// frame_bytes always covers: both come from one frame that passed
// DrawFrame's checks). False, changing nothing, when the lock is refused.
bool FillFromFrameBytes(Subview& entry) {
  const std::uint32_t width = entry.surface_width;
  const std::uint32_t height = entry.surface_height;
  assert(entry.frame_bytes.size() >= I420Bytes(width, height));
  if (!LockAndUploadI420(entry.surface.Get(), entry.frame_bytes.data(),
                         static_cast<std::int32_t>(width),
                         static_cast<std::int32_t>(height))) {
    return false;
  }
  entry.surface_frame = entry.stats.frames_taken;
  return true;
}

}  // namespace

bool D3DVideoRootView::NeedsLargerBackBuffer(const RECT& client) {
  // The clock is read only once a larger one has been refused.
  const auto growth_allowed = [this] {
    return growth_backoff_.delay_ms() == 0 ||
           growth_backoff_.MayTry(NowMilliseconds());
  };
  return av::NeedsLargerBackBuffer(client, back_buffer_, largest_back_buffer_,
                                   true) &&
         growth_allowed();
}

bool D3DVideoRootView::DrawSubview(Subview& entry, const RECT& client,
                                   IDirect3DSurface9* back_buffer) {
  // An area drawn as cover takes Fill's rectangle and a cropped source.
  const bool cover = extensions_ && static_cast<std::int32_t>(
                                        entry.layout.render_mode) ==
                                        kRenderModeCover;
  const RECT destination = cover ? ComputeAreaRect(entry, client)
                                 : ComputeDestinationRect(entry, client);
  if (!entry.surface) {
    // Back from frame_bytes at the recorded size.
    EnsureSurface(device_.Get(), entry, entry.surface_width,
                  entry.surface_height);
    if (!entry.surface) return false;
  }
  if (entry.SurfaceOutdated() && !FillFromFrameBytes(entry)) {
    ++stats_.surfaces_busy;
  }
  // A surface never filled would show stale memory; an outdated one still
  // shows its older picture.
  if (entry.surface_frame == 0) return false;

  RECT source{0, 0, static_cast<LONG>(entry.surface_width),
              static_cast<LONG>(entry.surface_height)};
  // The area's sides in 64 bits: a rectangle from -2^31 to 2^31 - 1 is
  // 2^32 - 1 wide, past what a LONG holds.
  if (cover &&
      !ComputeCoverSourceRect(
          std::int64_t{destination.right} - destination.left,
          std::int64_t{destination.bottom} - destination.top,
          entry.surface_width, entry.surface_height, &source)) {
    return false;
  }
  const auto source_width = static_cast<std::uint32_t>(source.right - source.left);
  const auto source_height = static_cast<std::uint32_t>(source.bottom - source.top);
  // Partly outside the back buffer: the visible part, from the matching part
  // of the source. Otherwise the whole source, as it stands.
  ClippedStretch clipped{};
  const bool clip = ClipToBackBuffer(
      destination, source_width, source_height,
      static_cast<std::int32_t>(back_buffer_.width),
      static_cast<std::int32_t>(back_buffer_.height), &clipped);
  if (clip) {
    clipped.source.left += source.left;
    clipped.source.right += source.left;
    clipped.source.top += source.top;
    clipped.source.bottom += source.top;
  }
  const RECT* stretch_source = clip ? &clipped.source : cover ? &source : nullptr;
  return SUCCEEDED(device_->StretchRect(
      entry.surface.Get(), stretch_source, back_buffer,
      clip ? &clipped.destination : &destination, D3DTEXF_LINEAR));
}

void D3DVideoRootView::ComposeAndPresent() {
  // Only the statistics read the time of a present; they are the C
  // interface's, and a pass of the C++ interface makes no further call.
  if (!PrepareDevice()) return;
  ComposeOnReadyDevice(extensions_ ? NowMilliseconds() : 0);
}

void D3DVideoRootView::ComposeAndPresent(std::uint64_t now_ms) {
  if (!PrepareDevice()) return;
  ComposeOnReadyDevice(now_ms);
}

void D3DVideoRootView::ComposeOnReadyDevice(std::uint64_t now_ms) {
  if (ComposeScene(now_ms, true)) return;
  // As for a device that must be reset: everything is made anew, now with a
  // back buffer that covers the client area, and this pass draws once more
  // on it, every picture coming back from its kept frame. That second scene
  // does not ask for a larger one again: at most one remake per pass.
  ReleaseDeviceObjects();
  try_now_ = true;
  if (!PrepareDevice()) return;
  ComposeScene(now_ms, false);
}

bool D3DVideoRootView::ComposeScene(std::uint64_t now_ms, bool may_remake) {
  if (FAILED(device_->Clear(0, nullptr, D3DCLEAR_TARGET, background_color_,
                            1.0f, 0))) {
    return true;
  }
  if (FAILED(device_->BeginScene())) return true;
  RECT client{};
  bool remake = false;
  {
    ComRef<IDirect3DSurface9> back_buffer;
    if (SUCCEEDED(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO,
                                         back_buffer.GetAddressOf()))) {
      GetClientRect(window_, &client);
      remake = may_remake && NeedsLargerBackBuffer(client);
      if (!remake) {
        for (Subview& entry : subviews_.entries()) {
          entry.drawn_frame =
              DrawSubview(entry, client, back_buffer.Get()) ? entry.surface_frame
                                                            : 0;
        }
      }
    }
    // The back buffer (or whatever a failed call handed back) goes here.
  }
  if (remake) {
    device_->EndScene();
    return false;
  }
  RECT present{};
  GetClientRect(window_, &present);
  device_->EndScene();
  if (FAILED(device_->Present(&present, nullptr, nullptr, nullptr))) {
    ++stats_.presents_failed;
    could_draw_ = false;  // nothing reached the window
    return true;
  }
  const bool seen = PresentSeen();
  DevicePresented();
  ++stats_.passes;
  stats_.last_present_ms = static_cast<std::uint32_t>(now_ms);
  for (Subview& entry : subviews_.entries()) {
    SubviewStats& counts = entry.stats;
    if (seen && entry.drawn_frame != 0 &&
        entry.drawn_frame != counts.last_shown_frame) {
      ++counts.frames_shown;
      counts.last_shown_frame = entry.drawn_frame;
    }
    entry.drawn_frame = 0;
  }
  return true;
}

}  // namespace av
}  // namespace quillon
