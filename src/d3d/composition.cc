// The composition pass: clear to the background colour, stretch every
// sub-view's surface in registry order, present the client rectangle.
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "d3d/clock.h"
#include "d3d/d3d_video_root_view.h"
#include "d3d/surface_upload.h"
#include "model/back_buffer_clip.h"
#include "model/cover_rect.h"
#include "model/destination_rect.h"
#include "model/tile_style.h"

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

D3DVideoRootView::Placement D3DVideoRootView::Place(const Subview& entry,
                                                    const RECT& client) const {
  Placement place{};
  // An area drawn as cover takes Fill's rectangle and a cropped source.
  place.cover = extensions_ && static_cast<std::int32_t>(
                                   entry.layout.render_mode) == kRenderModeCover;
  // The part of the picture shown: the C interface's crop, clipped to the
  // picture (a crop wholly outside it shows the whole picture), or all.
  place.shown = RECT{0, 0, static_cast<LONG>(entry.surface_width),
                     static_cast<LONG>(entry.surface_height)};
  place.cropped = HasCrop(entry.crop) && entry.surface_width != 0 &&
                  entry.surface_height != 0 &&
                  ClipCrop(entry.crop, entry.surface_width, entry.surface_height,
                           &place.shown);
  place.destination =
      place.cover
          ? ComputeAreaRect(entry, client)
          : ComputeDestinationRect(
                entry, client,
                static_cast<std::uint32_t>(place.shown.right - place.shown.left),
                static_cast<std::uint32_t>(place.shown.bottom - place.shown.top));
  return place;
}

bool D3DVideoRootView::DrawSubview(Subview& entry, const Placement& place,
                                   IDirect3DSurface9* back_buffer) {
  const bool cover = place.cover;
  const bool cropped = place.cropped;
  const RECT& shown = place.shown;
  const RECT& destination = place.destination;
  const auto shown_width = static_cast<std::uint32_t>(shown.right - shown.left);
  const auto shown_height = static_cast<std::uint32_t>(shown.bottom - shown.top);
  // The source: the shown part, or for cover its middle at the area's
  // aspect. The area's sides in 64 bits: a rectangle from -2^31 to
  // 2^31 - 1 is 2^32 - 1 wide, past what a LONG holds.
  RECT source = shown;
  const auto covered = [&] {
    if (!cover) return true;
    if (!ComputeCoverSourceRect(
            std::int64_t{destination.right} - destination.left,
            std::int64_t{destination.bottom} - destination.top, shown_width,
            shown_height, &source)) {
      return false;
    }
    source.left += shown.left;
    source.right += shown.left;
    source.top += shown.top;
    source.bottom += shown.top;
    return true;
  };
  if (shader_device_) {
    if (!shader_->Refresh(device_.Get(), entry, &stats_.surfaces_busy) ||
        entry.surface_frame == 0 || !covered()) {
      return false;
    }
    return shader_->Draw(device_.Get(), entry, destination, source,
                         back_buffer_);
  }
  // A picture kept as the shader path keeps it is turned on the CPU first.
  if (!entry.KeptTurned() && shader_ != nullptr) shader_->ToSurfaceForm(entry);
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
  if (!covered()) return false;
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
  const RECT* stretch_source =
      clip ? &clipped.source : (cover || cropped) ? &source : nullptr;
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

D3DVideoRootView::Scene D3DVideoRootView::DrawScene(bool may_remake,
                                                    RECT* client) {
  if (FAILED(device_->Clear(0, nullptr, D3DCLEAR_TARGET, background_color_,
                            1.0f, 0))) {
    return Scene::kFailed;
  }
  if (FAILED(device_->BeginScene())) return Scene::kFailed;
  bool remake = false;
  {
    ComRef<IDirect3DSurface9> back_buffer;
    if (SUCCEEDED(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO,
                                         back_buffer.GetAddressOf()))) {
      GetClientRect(window_, client);
      remake = may_remake && NeedsLargerBackBuffer(*client);
      if (!remake) {
        if (shader_device_) shader_->BeginPass(device_.Get());
        for (Subview& entry : subviews_.entries()) {
          const Placement place = Place(entry, *client);
          if (decorations_ == nullptr) {
            entry.drawn_frame = DrawSubview(entry, place, back_buffer.Get())
                                    ? entry.surface_frame
                                    : 0;
            continue;
          }
          // The tile: its picture (or placeholder), border and overlays,
          // between what the decorations keep of what lies below and put
          // back (rounded corners).
          const RECT area = ComputeAreaRect(entry, *client);
          const bool has_picture =
              entry.stats.frames_taken != 0 && entry.surface_width != 0;
          const RECT& tile = has_picture ? place.destination : area;
          decorations_->Before(device_.Get(), back_buffer.Get(), entry, tile,
                               *client, back_buffer_);
          entry.drawn_frame = DrawSubview(entry, place, back_buffer.Get())
                                  ? entry.surface_frame
                                  : 0;
          if (!has_picture) {
            decorations_->Placeholder(device_.Get(), entry, area, *client,
                                      back_buffer_);
          }
          decorations_->Over(device_.Get(), entry, area, &tile, *client,
                             back_buffer_);
          decorations_->After(device_.Get(), entry, tile, *client, back_buffer_);
        }
        if (decorations_ != nullptr) {
          decorations_->ViewOverlays(device_.Get(), *client, back_buffer_);
        }
        if (shader_device_) shader_->EndPass(device_.Get());
      }
    }
    // The back buffer (or whatever a failed call handed back) goes here.
  }
  if (remake) {
    device_->EndScene();
    return Scene::kRemake;
  }
  return Scene::kDrawn;
}

bool D3DVideoRootView::ComposeScene(std::uint64_t now_ms, bool may_remake) {
  RECT client{};
  const Scene scene = DrawScene(may_remake, &client);
  if (scene == Scene::kRemake) return false;
  if (scene == Scene::kFailed) return true;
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

bool D3DVideoRootView::Snapshot(std::uint8_t* pixels, std::int32_t stride,
                                std::uint32_t width, std::uint32_t height) {
  if (!PrepareDevice()) return false;
  RECT client{};
  // Drawn as a pass would draw it, into the back buffer the device has, and
  // never presented: the window keeps what it shows.
  const Scene scene = DrawScene(false, &client);
  for (Subview& entry : subviews_.entries()) entry.drawn_frame = 0;
  if (scene != Scene::kDrawn) return false;
  device_->EndScene();
  return ReadBackBuffer(pixels, stride, width, height);
}

bool D3DVideoRootView::ReadBackBuffer(std::uint8_t* pixels, std::int32_t stride,
                                      std::uint32_t width,
                                      std::uint32_t height) {
  if (back_buffer_format_ != D3DFMT_X8R8G8B8 &&
      back_buffer_format_ != D3DFMT_A8R8G8B8) {
    return false;
  }
  ComRef<IDirect3DSurface9> back_buffer;
  ComRef<IDirect3DSurface9> copy;
  if (FAILED(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO,
                                    back_buffer.GetAddressOf())) ||
      FAILED(device_->CreateOffscreenPlainSurface(
          back_buffer_.width, back_buffer_.height, back_buffer_format_,
          D3DPOOL_SYSTEMMEM, copy.GetAddressOf(), nullptr)) ||
      !copy ||
      FAILED(device_->GetRenderTargetData(back_buffer.Get(), copy.Get()))) {
    return false;
  }
  D3DLOCKED_RECT locked{};
  if (FAILED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) return false;
  // Past the back buffer (a client area larger than any it could have):
  // the background, as the window shows there.
  const std::uint32_t inside_width = std::min(width, back_buffer_.width);
  const std::uint32_t inside_height = std::min(height, back_buffer_.height);
  const std::uint8_t background[4] = {
      static_cast<std::uint8_t>(background_color_),
      static_cast<std::uint8_t>(background_color_ >> 8),
      static_cast<std::uint8_t>(background_color_ >> 16), 255};
  for (std::uint32_t row = 0; row < height; ++row) {
    std::uint8_t* out = pixels + static_cast<std::ptrdiff_t>(row) * stride;
    std::size_t column = 0;
    if (row < inside_height && locked.pBits != nullptr) {
      const std::uint8_t* in = static_cast<const std::uint8_t*>(locked.pBits) +
                               static_cast<std::ptrdiff_t>(row) * locked.Pitch;
      for (; column < inside_width; ++column) {
        out[4 * column] = in[4 * column];
        out[4 * column + 1] = in[4 * column + 1];
        out[4 * column + 2] = in[4 * column + 2];
        out[4 * column + 3] = 255;
      }
    }
    for (; column < width; ++column) {
      std::memcpy(out + 4 * column, background, 4);
    }
  }
  copy->UnlockRect();
  return true;
}

}  // namespace av
}  // namespace quillon
