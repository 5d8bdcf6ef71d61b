// The frame path: keep the frame, refresh the sub-view's surface, and redraw
// on a schedule of one pass per kComposeIntervalMs.
#include "d3d/clock.h"
#include "d3d/d3d_video_root_view.h"
#include "d3d/surface_upload.h"
#include "model/i420.h"
#include "model/rotation.h"

namespace quillon {
namespace av {

void D3DVideoRootView::DrawFrame(const VideoFrame* frame) {
  if (frame == nullptr || frame->data_size == 0 || frame->color_format != 0) {
    return;
  }
  // Odd, empty or negative sizes and short buffers are dropped here, so no
  // copy can read or write past a buffer.
  if (!IsWholeI420(frame->width, frame->height, frame->data_size)) return;
  if (!PrepareDevice()) return;
  Subview* entry = subviews_.Find(frame->identifier, frame->source_type);
  if (entry == nullptr) return;
  if (frame->data == nullptr) return;

  if (entry->frame_bytes.size() != frame->data_size) {
    entry->frame_bytes.resize(frame->data_size);
  }
  // The surface is made and locked before the frame is turned, so that one
  // pass writes the turned picture into frame_bytes and the surface. Without
  // a surface, or with its lock refused, frame_bytes alone takes it.
  const PictureSize size =
      RotatedSize(frame->rotation, frame->data, frame->data_size, frame->width,
                  frame->height, entry->frame_bytes.data());
  const auto rotate_into_frame_bytes = [&] {
    ApplyRotation(frame->rotation, frame->data, frame->data_size,
                  frame->width, frame->height, entry->frame_bytes.data());
  };

  const bool keeps_surface = entry->surface &&
                             entry->surface_width == size.width &&
                             entry->surface_height == size.height;
  EnsureSurface(device_.Get(), *entry, size.width, size.height);
  if (!entry->surface) {
    rotate_into_frame_bytes();
    return;
  }
  D3DLOCKED_RECT locked{};
  if (!LockWholeSurface(entry->surface.Get(), &locked)) {
    rotate_into_frame_bytes();
    // A surface made by this call and never filled would show stale memory:
    // give it back so the next pass rebuilds it from frame_bytes. A kept one
    // still shows the previous picture until a pass fills it.
    if (keeps_surface) {
      entry->surface_outdated = true;
    } else {
      entry->surface.Reset();
    }
    return;
  }
  ApplyRotationAndCopyToYv12(
      frame->rotation, frame->data, frame->data_size, frame->width,
      frame->height, entry->frame_bytes.data(),
      Yv12Picture{static_cast<std::uint8_t*>(locked.pBits), locked.Pitch});
  entry->surface->UnlockRect();
  entry->surface_outdated = false;

  // A pass is due one interval after the last pass's slot; the next slot is
  // one interval on, or now less the allowance when the stream fell further
  // behind (also after a pause, and for a reading below the slot, which
  // counts as a very long time modulo 2^64).
  const std::uint64_t now = NowMilliseconds();
  const std::uint64_t since_slot = now - compose_slot_ms_;
  if (since_slot < kComposeIntervalMs) return;
  ComposeAndPresent();
  last_compose_ms_ = now;
  compose_slot_ms_ = since_slot - kComposeIntervalMs > kComposeAllowanceMs
                         ? now - kComposeAllowanceMs
                         : compose_slot_ms_ + kComposeIntervalMs;
}

}  // namespace av
}  // namespace quillon
