#include "d3d/d3d_video_root_view.h"

#include "d3d/clock.h"
#include "d3d/shared_direct3d.h"
#include "model/device_tries.h"

namespace quillon {
namespace av {

D3DVideoRootView::~D3DVideoRootView() {
  // The members would go in this order too; spelled out because the order is
  // the contract: every surface, then the device, then the Direct3D object.
  subviews_.Clear();
  if (decorations_ != nullptr) decorations_->DeviceGone();
  if (shader_ != nullptr) shader_->DeviceGone();
  device_.Reset();
  ReleaseDirect3D(d3d_);
}

bool D3DVideoRootView::AttachWindow(HWND new_window) {
  window_ = new_window;
  if (window_ == nullptr) return false;
  if (!IsWindow(window_)) {
    window_ = nullptr;
    return false;
  }
  // A view stuck without a device (perhaps for want of a window) tries again
  // at its next drawing operation.
  try_now_ = true;
  return true;
}

void D3DVideoRootView::ReleaseResources() {
  ReleaseDeviceObjects();
  beyond_textures_ = false;
  // The next drawing operation starts from scratch, whatever the wait.
  try_now_ = true;
  ProcessDeviceTries().StartOver();
  window_backoff_.Reset();
  growth_backoff_.Reset();
}

void D3DVideoRootView::Destroy() { delete this; }

void D3DVideoRootView::InstallShaderPath(std::unique_ptr<DrawPath> path) {
  ReleaseDeviceObjects();
  shader_ = std::move(path);
  try_now_ = true;
}

void D3DVideoRootView::SetDrawPath(std::int32_t path) {
  if (path == path_choice_) return;
  path_choice_ = path;
  beyond_textures_ = false;
  // The host changed the conditions: the next drawing operation makes a
  // device for the new choice at once.
  if (device_ || d3d_) {
    ReleaseDeviceObjects();
  }
  keep_object_ = false;
  try_now_ = true;
}

void D3DVideoRootView::InstallDecorations(
    std::unique_ptr<Decorations> decorations) {
  if (decorations_ != nullptr) decorations_->DeviceGone();
  decorations_ = std::move(decorations);
}

bool D3DVideoRootView::ClearPicture(const std::string& identifier,
                                    std::int32_t source_type) {
  Subview* entry = subviews_.Find(identifier, source_type);
  if (entry == nullptr) return false;
  // No picture: nothing to draw, nothing waiting to be shown.
  entry->surface.Reset();
  for (ComRef<IDirect3DTexture9>& plane : entry->planes) plane.Reset();
  entry->surface_width = 0;
  entry->surface_height = 0;
  entry->surface_frame = 0;
  entry->kept_nv12 = false;
  entry->kept_turn = 0;
  entry->kept_mirror = false;
  entry->forgotten_frame = entry->stats.frames_taken;  // waits no more
  return true;
}

bool D3DVideoRootView::SetSubviewColor(const std::string& identifier,
                                       std::int32_t source_type,
                                       YuvMatrix matrix, YuvRange range) {
  Subview* entry = subviews_.Find(identifier, source_type);
  if (entry == nullptr) return false;
  entry->matrix = matrix;
  entry->range = range;
  return true;
}

std::int32_t D3DVideoRootView::GetViewKind() { return kViewKind; }

void D3DVideoRootView::SetBackgroundColor(D3DCOLOR color) {
  background_color_ = color;
}

std::int32_t D3DVideoRootView::Poll() {
  if (!PictureWaits()) return -1;
  const std::uint64_t now = NowMilliseconds();
  if (!schedule_.Due(now)) {
    return static_cast<std::int32_t>(schedule_.MillisecondsUntilDue(now));
  }
  ComposeAndPresent(now);
  schedule_.PassRan(now);
  // A picture the pass could not show (no device yet, a busy surface) is
  // worth another try one interval on.
  return PictureWaits() ? static_cast<std::int32_t>(FrameSchedule::kIntervalMs)
                        : -1;
}

bool D3DVideoRootView::PictureWaits() const {
  if (presents_unseen_) return true;
  for (const Subview& entry : subviews_.entries()) {
    if (entry.stats.frames_taken != entry.stats.last_shown_frame &&
        entry.stats.frames_taken != entry.forgotten_frame) {
      return true;
    }
  }
  return false;
}

std::int32_t D3DVideoRootView::GetSubviewCount() {
  return static_cast<std::int32_t>(subviews_.Count());
}

bool D3DVideoRootView::GetSubviewAt(std::uint32_t index,
                                    std::string* identifier,
                                    std::int32_t* source_type,
                                    SubviewLayout* layout) {
  return subviews_.At(index, identifier, source_type, layout);
}

void D3DVideoRootView::SetSubview(std::string identifier,
                                  std::int32_t source_type,
                                  const SubviewLayout* layout, bool refresh) {
  if (layout == nullptr) return;
  if (!subviews_.Set(identifier, source_type, *layout)) return;
  if (refresh) ComposeAndPresent();
}

void D3DVideoRootView::RemoveSubview(std::string identifier,
                                     std::int32_t source_type, bool refresh) {
  if (identifier.empty()) return;
  subviews_.Remove(identifier, source_type);
  if (refresh) ComposeAndPresent();
}

void D3DVideoRootView::RemoveAllSubviews(bool refresh) {
  subviews_.Clear();
  if (refresh) ComposeAndPresent();
}

bool D3DVideoRootView::HasSubview(std::string identifier,
                                  std::int32_t source_type) {
  return subviews_.Has(identifier, source_type);
}

}  // namespace av
}  // namespace quillon
