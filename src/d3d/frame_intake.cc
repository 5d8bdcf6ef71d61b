// The frame path: keep the frame, refresh the sub-view's surface, and redraw
// at most once per kComposeIntervalMs.
#include "d3d/clock.h"
#include "d3d/d3d_video_root_view.h"
#include "d3d/surface_upload.h"
#include "model/rotation.h"

namespace quillon {
namespace av {
namespace {

// A frame the path can handle without reading or writing past a buffer:
// positive even sizes and at least a whole I420 picture of bytes.
bool HasSafeSize(const VideoFrame& frame) {
  if (frame.width <= 0 || frame.height <= 0) return false;
  if (frame.width % 2 != 0 || frame.height % 2 != 0) return false;
  return frame.data_size >= I420Bytes(static_cast<std::uint64_t>(frame.width),
                                      static_cast<std::uint64_t>(frame.height));
}

}  // namespace

void D3DVideoRootView::DrawFrame(const VideoFrame* frame) {
  if (frame == nullptr || frame->data_size == 0 || frame->color_format != 0) {
    return;
  }
  if (!HasSafeSize(*frame)) return;
  if (!PrepareDevice()) return;
  Subview* entry = subviews.Find(frame->identifier, frame->source_type);
  if (entry == nullptr) return;
  if (frame->data == nullptr) return;

  if (entry->frame_bytes.size() != frame->data_size) {
    entry->frame_bytes.resize(frame->data_size);
  }
  const PictureSize size =
      ApplyRotation(frame->rotation, frame->data, frame->data_size,
                    frame->width, frame->height, entry->frame_bytes.data());

  const bool keeps_surface = entry->surface &&
                             entry->surface_width == size.width &&
                             entry->surface_height == size.height;
  EnsureSurface(device.Get(), *entry, size.width, size.height);
  if (!entry->surface) return;
  if (!LockAndUploadI420(entry->surface.Get(), entry->frame_bytes.data(),
                         static_cast<std::int32_t>(size.width),
                         static_cast<std::int32_t>(size.height))) {
    // A surface made by this call and never filled would show stale memory:
    // give it back so the next pass rebuilds it from frame_bytes.
    if (!keeps_surface) entry->surface.Reset();
    return;
  }

  const std::uint64_t now = NowMilliseconds();
  if (now - last_compose_ms < kComposeIntervalMs) return;
  ComposeAndPresent();
  last_compose_ms = now;
}

}  // namespace av
}  // namespace quillon
