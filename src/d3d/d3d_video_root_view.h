// D3DVideoRootView: the Direct3D 9 implementation of AVVideoRootView.
#ifndef VUROZIZI3R_D3D_D3D_VIDEO_ROOT_VIEW_H_
#define VUROZIZI3R_D3D_D3D_VIDEO_ROOT_VIEW_H_

#include <cstdint>
#include <memory>
#include <string>

#include "d3d/draw_path.h"
#include "model/back_buffer_growth.h"
#include "model/frame_schedule.h"
#include "model/retry_backoff.h"
#include "model/subview_registry.h"
#include "model/view_stats.h"
#include "platform/com_ref.h"
#include "platform/platform.h"
#include "vurozizi3r/view.h"

namespace quillon {
namespace av {

class D3DVideoRootView final : public AVVideoRootView {
 public:
  static constexpr std::int32_t kViewKind = 1;
  // With extensions enabled (the C interface), render mode 3 crops the
  // picture to cover its area, and this bit OR-ed into a rotation code
  // mirrors the picture left to right after the turn.
  static constexpr std::int32_t kRenderModeCover = 3;
  static constexpr std::uint32_t kRotationMirror = 0x100;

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

  // Draws render mode 3 as cover and accepts kRotationMirror; the C
  // interface's views only.
  void EnableExtensions() { extensions_ = true; }

  // The C interface's drawing paths. With a shader path installed, a device
  // is made for the path chosen: kPathAuto the shader path where the
  // device can, else the surface path; kPathShader or kPathSurface that one
  // only (no device where it cannot). Without one, always the surface path.
  static constexpr std::int32_t kPathAuto = 0;
  static constexpr std::int32_t kPathShader = 1;
  static constexpr std::int32_t kPathSurface = 2;
  void InstallShaderPath(std::unique_ptr<DrawPath> path);
  // A change makes the device anew at the next drawing operation, whatever
  // the wait; the kept pictures stay.
  void SetDrawPath(std::int32_t path);
  // The path the device draws with; 0 without a device.
  std::uint32_t draw_path() const {
    return !device_ ? 0u
                    : static_cast<std::uint32_t>(shader_device_ ? kPathShader
                                                                : kPathSurface);
  }
  // A frame in the host's own planes and format (the C interface): taken in
  // them by the shader path, else packed into I420 for the surface path.
  // The same rules as DrawFrame otherwise.
  void DrawPicture(const std::string& identifier, std::int32_t source_type,
                   const SourcePicture& picture);
  // The colour a sub-view's pictures are converted with (the shader path's;
  // the surface path converts as the driver does). False for no such
  // sub-view.
  bool SetSubviewColor(const std::string& identifier, std::int32_t source_type,
                       YuvMatrix matrix, YuvRange range);
  // The view composed as a pass would present it now, read back without
  // presenting: the client area's top-left width x height as B, G, R, 255,
  // rows `stride` bytes apart. The caller checked the buffer and that the
  // size lies in the client area. False when nothing can be composed.
  bool Snapshot(std::uint8_t* pixels, std::int32_t stride, std::uint32_t width,
                std::uint32_t height);
  // What the C interface draws with and over the pictures (placeholders,
  // borders, overlays), in either path.
  void InstallDecorations(std::unique_ptr<Decorations> decorations);
  Decorations* decorations() { return decorations_.get(); }
  // The sub-view of this key, to change its style, crop or overlays; null
  // for none.
  Subview* FindSubview(const std::string& identifier, std::int32_t source_type) {
    return subviews_.Find(identifier, source_type);
  }
  // Forgets the sub-view's last picture: it shows its placeholder (or
  // nothing) until its next frame. False for no such sub-view.
  bool ClearPicture(const std::string& identifier, std::int32_t source_type);
  // When a picture taken since the last pass that showed it waits and the
  // frame path's schedule allows a pass now, runs that pass (a frame-path
  // pass). Answers -1 when no picture waits, else the milliseconds until
  // calling again is useful (0 to 33).
  std::int32_t Poll();

  // Read-only views of the state, for tests, diagnostics and statistics.
  IDirect3D9* d3d() const { return d3d_.Get(); }
  IDirect3DDevice9* device() const { return device_.Get(); }
  HWND window() const { return window_; }
  D3DCOLOR background_color() const { return background_color_; }
  std::uint64_t last_compose_ms() const { return schedule_.last_compose_ms(); }
  // Whether the last drawing operation found a device that could draw (and
  // its pass, if it ran one, presented).
  bool could_draw() const { return device_.Get() != nullptr && could_draw_; }
  std::uint32_t back_buffer_width() const { return back_buffer_.width; }
  std::uint32_t back_buffer_height() const { return back_buffer_.height; }
  const SubviewRegistry& subviews() const { return subviews_; }
  const ViewStats& stats() const { return stats_; }

 private:
  // Sub-views first, then the device, then the Direct3D object.
  ~D3DVideoRootView() override;

  // Makes the Direct3D object and the device when there is no device and the
  // process's back-off allows a try, and clears the new device once. A view
  // stuck without a device starts again from nothing. No Direct3D object is
  // made while the window is null or no longer a window (a failure of this
  // view's own back-off); a null Direct3DCreate9 and every failed step count
  // as one failure of the process's.
  void EnsureDevice();
  // The creation steps from Direct3DCreate9 to the first Clear, with a back
  // buffer covering the desktop and, when `cover_client`, the client area.
  // kDeviceRefused: the probes passed and CreateDevice failed;
  // kLargerRefused: so, for a back buffer larger than the desktop's.
  enum class Creation { kMade, kFailed, kDeviceRefused, kLargerRefused };
  Creation CreateObjectAndDevice(bool cover_client);
  // Releases every sub-view's surface, then the device, then the object.
  void ReleaseDeviceObjects();
  // Opens every drawing operation: true when the device can draw now. A
  // device that must be reset or had an internal driver error is thrown away
  // (never Reset) and made anew at once when it had presented (see
  // DeviceLoss), else when the back-off allows; the operation that noticed
  // it draws nothing.
  bool PrepareDevice();
  // A Present of the device succeeded.
  void DevicePresented();
  // Whether the window shows what the Present that just succeeded showed.
  // Wine loses a new device's presents until the thread's message loop has
  // run (it maps the window's drawable then): a device's first present
  // counts as seen when the thread's message time has moved since the
  // device was made; otherwise later ones count once it has moved and the
  // device is kLoopSettledMs old, or the device first presented kSettledMs
  // ago whatever the loop did (it may have run without a message, or the
  // host draws from another thread). Until then every pass presents again and the pictures
  // it drew still wait.
  bool PresentSeen();
  static constexpr std::uint64_t kSettledMs = 100;
  static constexpr std::uint64_t kLoopSettledMs = 33;
  // Clears, stretches every sub-view in registry order (filling outdated
  // and missing surfaces from frame_bytes) and presents the client rectangle.
  // A client area larger than the back buffer makes the device anew with one
  // that covers it, and the pass runs again on that device. The frame path
  // hands in the reading it took before the pass; other passes of a view
  // with extensions read the clock once the device can draw.
  void ComposeAndPresent();
  void ComposeAndPresent(std::uint64_t now_ms);
  void ComposeOnReadyDevice(std::uint64_t now_ms);
  // Where a sub-view's picture goes: the rectangle it is drawn in (Fill's
  // area, Fit's rectangle of the shown part's shape, cover's area), and the
  // part of the picture shown (the crop, or all of it).
  struct Placement {
    RECT destination;
    RECT shown;
    bool cover;
    bool cropped;
  };
  Placement Place(const Subview& entry, const RECT& client) const;
  // Draws one sub-view into the back buffer; true when a picture was drawn.
  bool DrawSubview(Subview& entry, const Placement& place,
                   IDirect3DSurface9* back_buffer);
  // Whether the client area needs a larger back buffer than the device has,
  // the device can make one and the growth back-off allows a try.
  bool NeedsLargerBackBuffer(const RECT& client);
  // Draws every sub-view and presents, on a device that can draw. False when
  // the client area needs a larger back buffer (and `may_remake`): the scene
  // is ended and nothing presented.
  bool ComposeScene(std::uint64_t now_ms, bool may_remake);
  // Clears and draws every sub-view into the back buffer inside a scene,
  // into `client` the client rectangle. kDrawn leaves the scene open for
  // the caller to end; kRemake (the client area needs a larger back buffer,
  // and `may_remake`) has ended it; kFailed began none.
  enum class Scene { kDrawn, kRemake, kFailed };
  Scene DrawScene(bool may_remake, RECT* client);
  // Copies the back buffer's top-left into the snapshot's pixels.
  bool ReadBackBuffer(std::uint8_t* pixels, std::int32_t stride,
                      std::uint32_t width, std::uint32_t height);
  // Picks the path for a device of this adapter; false when none can draw.
  bool ChoosePath(const D3DDISPLAYMODE& mode, const D3DCAPS9& caps);
  // Turns the frame into the entry's frame_bytes (sized already) and, when
  // the device is ready, into its surface. True when the frame path's pass
  // may run now: the picture was uploaded, or its lock was refused.
  bool KeepFrame(const VideoFrame& frame, Subview& entry, bool ready);
  // The frame became the entry's last picture: its counts move on.
  void TakeFrame(Subview& entry);
  // Whether some sub-view's newest picture has not been shown by a pass, or
  // the device's presents have not been seen yet.
  bool PictureWaits() const;

  ComRef<IDirect3D9> d3d_;
  ComRef<IDirect3DDevice9> device_;
  D3DCOLOR background_color_ = 0xFF000000u;
  HWND window_ = nullptr;
  SubviewRegistry subviews_;

  FrameSchedule schedule_;       // the frame path's passes
  RetryBackoff window_backoff_;  // no window to make a device for
  // A back buffer larger than the desktop: each try remakes a working
  // device, so its wait doubles from the first.
  RetryBackoff growth_backoff_{0};
  // The next try passes over the process's wait (a window was attached, the
  // host released everything, a remake for a larger back buffer).
  bool try_now_ = false;
  // What the last PrepareDevice answered; false after a Present that failed.
  bool could_draw_ = false;
  // The last try failed at CreateDevice only: the next keeps the object.
  bool keep_object_ = false;
  // The device in use: when it was made, whether it has presented, and how
  // many devices in a row presented but failed before they lasted.
  std::uint64_t device_made_ms_ = 0;
  bool device_presented_ = false;
  // The thread's message time when the device was made, and whether its
  // presents so far may not have reached the window.
  LONG device_message_time_ = 0;
  bool presents_unseen_ = false;
  std::uint64_t first_present_ms_ = 0;
  std::uint32_t quick_losses_ = 0;
  // The device's back buffer, and the largest it may have (the device's
  // largest texture, read when it was made).
  BufferExtent back_buffer_;
  BufferExtent largest_back_buffer_;
  ViewStats stats_;
  bool extensions_ = false;
  // The shader path (the C interface's views only), the path asked for, and
  // whether the device was made for the shader path. The display format the
  // device's back buffer has.
  std::unique_ptr<DrawPath> shader_;
  std::unique_ptr<Decorations> decorations_;
  std::int32_t path_choice_ = kPathAuto;
  bool shader_device_ = false;
  // A picture came that the shader path's textures cannot hold: with the
  // choice left to the view, its devices draw with surfaces from then on
  // (until the host chooses a path again or releases everything).
  bool beyond_textures_ = false;
  D3DFORMAT back_buffer_format_ = D3DFMT_UNKNOWN;
};

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_D3D_D3D_VIDEO_ROOT_VIEW_H_
