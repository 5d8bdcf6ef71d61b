// The frame path: keep the frame, refresh the sub-view's surface, and redraw
// on the frame schedule.
#include "d3d/clock.h"
#include "d3d/d3d_video_root_view.h"
#include "d3d/surface_upload.h"
#include "layout/i420.h"
#include "model/rotation.h"

namespace quillon {
namespace av {

void D3DVideoRootView::TakeFrame(Subview& entry) {
  SubviewStats& counts = entry.stats;
  if (counts.frames_taken != counts.last_shown_frame) {
    ++counts.frames_replaced_unshown;
    ++stats_.frames_replaced_unshown;
  }
  ++counts.frames_taken;
  ++stats_.frames_taken;
}

void D3DVideoRootView::DrawFrame(const VideoFrame* frame) {
  if (frame == nullptr || frame->data_size == 0 || frame->color_format != 0) {
    return;
  }
  // Odd, empty or negative sizes and short buffers are dropped here, so no
  // copy can read or write past a buffer.
  if (!IsWholeI420(frame->width, frame->height, frame->data_size)) return;
  // The frame is kept whatever the device answers: the first pass that can
  // draw shows it.
  const bool ready = PrepareDevice();
  Subview* entry = subviews_.Find(frame->identifier, frame->source_type);
  if (entry == nullptr || frame->data == nullptr) {
    ++stats_.frames_dropped;
    return;
  }
  if (entry->frame_bytes.size() != frame->data_size) {
    entry->frame_bytes.resize(frame->data_size);
  }
  if (!KeepFrame(*frame, *entry, ready)) return;

  const std::uint64_t now = NowMilliseconds();
  if (!schedule_.Due(now)) return;
  ComposeAndPresent(now);
  schedule_.PassRan(now);
}

void D3DVideoRootView::DrawPicture(const std::string& identifier,
                                   std::int32_t source_type,
                                   const SourcePicture& picture) {
  const bool ready = PrepareDevice();
  const bool shader = shader_ != nullptr &&
                      (device_ ? shader_device_ : path_choice_ != kPathSurface);
  if (!shader) {
    // The surface path takes packed I420, turned on the CPU.
    const auto bytes = static_cast<std::uint32_t>(
        I420Bytes(static_cast<std::uint64_t>(picture.width),
                  static_cast<std::uint64_t>(picture.height)));
    VideoFrame frame{};  // its key is not read: the entry is found here
    frame.source_type = source_type;
    frame.color_format = 0;
    frame.width = picture.width;
    frame.height = picture.height;
    frame.rotation = picture.turn | (picture.mirror ? kRotationMirror : 0u);
    frame.data_size = bytes;
    frame.data = shader_ != nullptr ? shader_->PackedI420(picture)
                                    : picture.planes[0];
    Subview* entry = subviews_.Find(identifier, source_type);
    if (entry == nullptr) {
      ++stats_.frames_dropped;
      return;
    }
    if (entry->frame_bytes.size() != bytes) entry->frame_bytes.resize(bytes);
    if (!KeepFrame(frame, *entry, ready)) return;
  } else {
    Subview* entry = subviews_.Find(identifier, source_type);
    if (entry == nullptr) {
      ++stats_.frames_dropped;
      return;
    }
    const std::size_t bytes = static_cast<std::size_t>(
        I420Bytes(static_cast<std::uint64_t>(picture.width),
                  static_cast<std::uint64_t>(picture.height)));
    if (entry->frame_bytes.size() != bytes) entry->frame_bytes.resize(bytes);
    const DrawPath::Taken taken =
        shader_->Take(ready ? device_.Get() : nullptr, picture, *entry);
    if (ready && taken == DrawPath::Taken::kKept) {
      // The device could not make textures for it: nothing drawn. A
      // picture larger than the device's textures goes to the surface path
      // when the host left the choice to the view.
      could_draw_ = false;
      if (path_choice_ == kPathAuto &&
          !shader_->Fits(static_cast<std::uint32_t>(picture.width),
                         static_cast<std::uint32_t>(picture.height))) {
        beyond_textures_ = true;
        ReleaseDeviceObjects();
        try_now_ = true;
      }
    }
    TakeFrame(*entry);
    if (taken == DrawPath::Taken::kUploaded) {
      entry->surface_frame = entry->stats.frames_taken;
    } else if (taken == DrawPath::Taken::kBusy) {
      ++stats_.surfaces_busy;
    }
    if (!ready || taken == DrawPath::Taken::kKept) return;
  }
  const std::uint64_t now = NowMilliseconds();
  if (!schedule_.Due(now)) return;
  ComposeAndPresent(now);
  schedule_.PassRan(now);
}

bool D3DVideoRootView::KeepFrame(const VideoFrame& frame, Subview& entry,
                                 bool ready) {
  std::uint32_t code = frame.rotation;
  bool mirror = false;
  if (extensions_ && (code & kRotationMirror) != 0) {
    code &= ~kRotationMirror;
    mirror = true;
  }
  const PictureSize size =
      RotatedSize(code, frame.data, frame.data_size, frame.width, frame.height,
                  entry.frame_bytes.data());
  if (size.width == 0) {
    // An unknown rotation code: the sub-view shows nothing until a frame
    // with a known one comes.
    ++stats_.frames_dropped;
    if (ready) {
      EnsureSurface(device_.Get(), entry, 0, 0);
    } else {
      RecordSurfaceSize(entry, 0, 0);
    }
    return false;
  }
  // The surface path keeps pictures turned.
  entry.sent_width = static_cast<std::uint32_t>(frame.width);
  entry.sent_height = static_cast<std::uint32_t>(frame.height);
  entry.kept_nv12 = false;
  entry.kept_turn = 0;
  entry.kept_mirror = false;
  const auto rotate_into_frame_bytes = [&] {
    ApplyRotation(code, frame.data, frame.data_size, frame.width, frame.height,
                  entry.frame_bytes.data(), mirror);
    TakeFrame(entry);
  };
  if (!ready) {
    // The next pass that can draw fills the surface from frame_bytes.
    RecordSurfaceSize(entry, size.width, size.height);
    rotate_into_frame_bytes();
    return false;
  }

  // The surface is made and locked before the frame is turned, so that one
  // pass writes the turned picture into frame_bytes and the surface. Without
  // a surface frame_bytes alone takes it and no pass runs; with its lock
  // refused the pass that is due still runs and tries the surface again.
  EnsureSurface(device_.Get(), entry, size.width, size.height);
  if (!entry.surface) {
    rotate_into_frame_bytes();
    return false;
  }
  D3DLOCKED_RECT locked{};
  if (!LockWholeSurface(entry.surface.Get(), &locked)) {
    ++stats_.surfaces_busy;
    rotate_into_frame_bytes();
    return true;
  }
  ApplyRotationAndCopyToYv12(
      code, frame.data, frame.data_size, frame.width, frame.height,
      entry.frame_bytes.data(),
      Yv12Picture{static_cast<std::uint8_t*>(locked.pBits), locked.Pitch},
      mirror);
  entry.surface->UnlockRect();
  TakeFrame(entry);
  entry.surface_frame = entry.stats.frames_taken;
  return true;
}

}  // namespace av
}  // namespace quillon
