// D3DVideoRootView: the Direct3D 9 implementation of AVVideoRootView.
#ifndef VUROZIZI3R_D3D_D3D_VIDEO_ROOT_VIEW_H_
#define VUROZIZI3R_D3D_D3D_VIDEO_ROOT_VIEW_H_

#include <cstdint>
#include <string>

#include "model/subview_registry.h"
#include "platform/com_ref.h"
#include "platform/platform.h"
#include "vurozizi3r/view.h"

namespace quillon {
namespace av {

class D3DVideoRootView final : public AVVideoRootView {
 public:
  // The frame path redraws at most once per this many milliseconds on
  // average: passes keep to a schedule of slots this far apart.
  static constexpr std::uint64_t kComposeIntervalMs = 33;
  // How far a slot may lag behind the pass it was used by, so that a frame
  // this much early after an on-time pass is still composed.
  static constexpr std::uint64_t kComposeAllowanceMs = 12;
  static constexpr std::int32_t kViewKind = 1;
  // A view whose device could not be made tries again by itself this long
  // after the failure, doubling the wait while it keeps failing.
  static constexpr std::uint64_t kFirstRetryDelayMs = 1000;
  static constexpr std::uint64_t kLongestRetryDelayMs = 30000;
  // The back buffer is this square while the window's client area fits in
  // it; passes draw in client coordinates and present the client
  // rectangle's part.
  static constexpr std::int32_t kBackBufferSize = 4096;
  // A client area that does not fit gets a device with a back buffer rounded
  // up to a multiple of this (so that dragging an edge does not remake it on
  // every pixel), within the device's largest texture size.
  static constexpr std::int32_t kBackBufferStep = 1024;

  D3DVideoRootView() = default;
  D3DVideoRootView(const D3DVideoRootView&) = delete;
  D3DVideoRootView& operator=(const D3DVideoRootView&) = delete;

  bool AttachWindow(HWND window) override;
  void ReleaseResources() override;
  void Destroy() override;
  std::int32_t GetViewKind() override;
  void SetBackgroundColor(D3DCOLOR color) override;
  void DrawFrame(const VideoFrame* frame) override;
  std::int32_t GetSubviewCount() override;
  bool GetSubviewAt(std::uint32_t index, std::string* identifier,
                    std::int32_t* source_type, SubviewLayout* layout) override;
  void SetSubview(std::string identifier, std::int32_t source_type,
                  const SubviewLayout* layout, bool refresh) override;
  void RemoveSubview(std::string identifier, std::int32_t source_type,
                     bool refresh) override;
  void RemoveAllSubviews(bool refresh) override;
  bool HasSubview(std::string identifier, std::int32_t source_type) override;

  // Read-only views of the state, for tests and diagnostics.
  IDirect3D9* d3d() const { return d3d_.Get(); }
  IDirect3DDevice9* device() const { return device_.Get(); }
  HWND window() const { return window_; }
  D3DCOLOR background_color() const { return background_color_; }
  std::uint64_t last_compose_ms() const { return last_compose_ms_; }
  std::uint64_t compose_slot_ms() const { return compose_slot_ms_; }
  std::uint32_t back_buffer_width() const { return back_buffer_width_; }
  std::uint32_t back_buffer_height() const { return back_buffer_height_; }
  const SubviewRegistry& subviews() const { return subviews_; }

 private:
  // Sub-views first, then the device, then the Direct3D object.
  ~D3DVideoRootView() override;

  // Makes the Direct3D object and the device when there is no Direct3D
  // object, and clears the new device once. A failed check or creation keeps
  // the object without a device; such a view starts again from nothing once
  // its retry delay has passed, or at once after AttachWindow gave it a
  // window.
  void EnsureDevice();
  // The creation steps from Direct3DCreate9 to the first Clear; false when a
  // step after Direct3DCreate9 failed.
  bool CreateObjectAndDevice();
  // Releases every sub-view's surface, then the device, then the object.
  void ReleaseDeviceObjects();
  // Opens every drawing operation: true when the device can draw now. A
  // device that must be reset or had an internal driver error is thrown away
  // and made anew (never Reset); the operation that noticed it draws nothing.
  bool PrepareDevice();
  // Clears, stretches every sub-view in registry order (rebuilding missing
  // surfaces from frame_bytes) and presents the client rectangle. A client
  // area larger than the back buffer makes the device anew with one that
  // covers it, and the pass runs again on that device.
  void ComposeAndPresent();
  // Whether the client area needs a larger back buffer than the device has
  // and the device can make one; if so, stores that size.
  bool NeedsLargerBackBuffer(const RECT& client);

  ComRef<IDirect3D9> d3d_;
  ComRef<IDirect3DDevice9> device_;
  D3DCOLOR background_color_ = 0xFF000000u;
  std::uint64_t last_compose_ms_ = 0;  // reading before the last frame-path pass
  HWND window_ = nullptr;
  SubviewRegistry subviews_;

  // The frame schedule, the retry of a failed creation, the back buffer.
  std::uint64_t compose_slot_ms_ = 0;  // the slot that pass used
  std::uint64_t failed_at_ms_ = 0;     // when creation last failed
  std::uint64_t retry_delay_ms_ = 0;   // 0 while creation has not failed
  bool retry_now_ = false;             // a window was attached since
  // The size of the device's back buffer, and the largest it may have (the
  // device's largest texture, read when it was made). A larger one that could
  // not be made is not asked for again until ReleaseResources.
  std::uint32_t back_buffer_width_ = kBackBufferSize;
  std::uint32_t back_buffer_height_ = kBackBufferSize;
  std::uint32_t largest_back_buffer_width_ = kBackBufferSize;
  std::uint32_t largest_back_buffer_height_ = kBackBufferSize;
  bool larger_back_buffer_refused_ = false;
};

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_D3D_D3D_VIDEO_ROOT_VIEW_H_
