#include "c_api/shader_path.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "c_api/plane_packing.h"
#include "d3d/shaders/yuv_shaders.h"
#include "layout/i420.h"
#include "model/rotation.h"
#include "model/yuv_matrix.h"
#include "pixels/kernels.h"
#include "pixels/line_aligned_bytes.h"
#include "platform/com_ref.h"

namespace quillon {
namespace av {
namespace {

constexpr DWORD kStages = 3;

// One plane of a picture: where its rows are and how wide (in bytes) and
// how many they are, and the texture format that holds it.
struct Plane {
  std::size_t offset;  // into the packed kept picture
  std::size_t row_bytes;
  std::size_t rows;
  std::uint32_t texels;  // texture width
  D3DFORMAT format;
};

// The planes of a w x h picture: I420 Y, U, V; NV12 Y, UV.
int PlanesOf(bool nv12, std::size_t w, std::size_t h, Plane* planes) {
  const auto half_w = static_cast<std::uint32_t>(w / 2);
  planes[0] = {0, w, h, static_cast<std::uint32_t>(w), D3DFMT_L8};
  if (nv12) {
    planes[1] = {w * h, w, h / 2, half_w, D3DFMT_A8L8};
    return 2;
  }
  planes[1] = {w * h, w / 2, h / 2, half_w, D3DFMT_L8};
  planes[2] = {w * h + (w / 2) * (h / 2), w / 2, h / 2, half_w, D3DFMT_L8};
  return 3;
}

// Rows stream past the caches from 1080p up (above kStreamingTurnBytes), not
// only above kStreamingCopyBytes as the surface path's copies: a DISCARD lock
// hands back storage that is not in the caches (Wine renames it at every
// lock; a driver's is commonly write-combined), so ordinary stores would
// first read in every line they write.
bool Streaming(std::size_t w, std::size_t h) {
  return I420Bytes(w, h) > kStreamingTurnBytes;
}

// The textures of one picture, locked with DISCARD; unlocked on leaving.
class LockedPlanes {
 public:
  LockedPlanes(Subview& entry, int count) : entry_(entry) {
    for (int i = 0; i < count; ++i) {
      D3DLOCKED_RECT locked{};
      if (FAILED(entry.planes[i]->LockRect(0, &locked, nullptr,
                                           D3DLOCK_DISCARD))) {
        failed_ = true;
        return;
      }
      locked_ = i + 1;
      if (locked.pBits == nullptr) {  // locked, but nowhere to write
        failed_ = true;
        return;
      }
      bits_[i] = static_cast<std::uint8_t*>(locked.pBits);
      pitch_[i] = locked.Pitch;
    }
  }
  ~LockedPlanes() {
    for (int i = 0; i < locked_; ++i) entry_.planes[i]->UnlockRect(0);
  }
  LockedPlanes(const LockedPlanes&) = delete;
  LockedPlanes& operator=(const LockedPlanes&) = delete;

  bool ok() const { return !failed_; }
  // Whether some textures were locked before one was refused: DISCARD left
  // them undefined.
  bool spoiled() const { return failed_ && locked_ > 0; }
  PlaneTarget target(int i) const { return {bits_[i], pitch_[i]}; }

 private:
  Subview& entry_;
  int locked_ = 0;
  bool failed_ = false;
  std::uint8_t* bits_[kStages] = {};
  std::ptrdiff_t pitch_[kStages] = {};
};

struct Vertex {
  float x, y, z, rhw, u, v;
};

class ShaderPath final : public DrawPath {
 public:
  bool Supports(IDirect3D9* d3d, const D3DDISPLAYMODE& mode,
                const D3DCAPS9& caps) override {
    if ((caps.PixelShaderVersion & 0xFFFFu) < 0x0200u) return false;
    if ((caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0) return false;
    // Sizes that are not powers of two are allowed at least conditionally
    // (clamped, no mipmaps), which is how the planes are sampled.
    if ((caps.TextureCaps & D3DPTEXTURECAPS_POW2) != 0 &&
        (caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) == 0) {
      return false;
    }
    largest_width_ = caps.MaxTextureWidth;
    largest_height_ = caps.MaxTextureHeight;
    for (const D3DFORMAT format : {D3DFMT_L8, D3DFMT_A8L8}) {
      if (FAILED(d3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL,
                                        mode.Format, D3DUSAGE_DYNAMIC,
                                        D3DRTYPE_TEXTURE, format))) {
        return false;
      }
    }
    return true;
  }

  bool DeviceMade(IDirect3DDevice9* device) override {
    return SUCCEEDED(device->CreatePixelShader(kI420ToRgbShader,
                                               i420_.ReleaseAndGetAddressOf())) &&
           i420_ &&
           SUCCEEDED(device->CreatePixelShader(kNv12ToRgbShader,
                                               nv12_.ReleaseAndGetAddressOf())) &&
           nv12_;
  }

  void DeviceGone() override {
    i420_.Reset();
    nv12_.Reset();
  }

  bool Fits(std::uint32_t width, std::uint32_t height) const override {
    // A device that names no largest texture is taken at its word.
    return (largest_width_ == 0 || width <= largest_width_) &&
           (largest_height_ == 0 || height <= largest_height_);
  }

  Taken Take(IDirect3DDevice9* device, const SourcePicture& picture,
             Subview& entry) override {
    const auto w = static_cast<std::size_t>(picture.width);
    const auto h = static_cast<std::size_t>(picture.height);
    entry.sent_width = static_cast<std::uint32_t>(w);
    entry.sent_height = static_cast<std::uint32_t>(h);
    entry.kept_nv12 = picture.nv12;
    entry.kept_turn = picture.turn;
    entry.kept_mirror = picture.mirror;
    const bool swap = picture.turn % 2 == 1;
    entry.surface_width = static_cast<std::uint32_t>(swap ? h : w);
    entry.surface_height = static_cast<std::uint32_t>(swap ? w : h);
    Plane planes[kStages];
    const int count = PlanesOf(picture.nv12, w, h, planes);
    const bool streaming = Streaming(w, h);
    const PixelKernels& kernels = Kernels();
    Taken taken = Taken::kKept;
    if (device != nullptr && EnsureTextures(device, entry)) {
      LockedPlanes locked(entry, count);
      if (locked.ok()) {
        for (int i = 0; i < count; ++i) {
          const PlaneTarget targets[2] = {
              {entry.frame_bytes.data() + planes[i].offset,
               static_cast<std::ptrdiff_t>(planes[i].row_bytes)},
              locked.target(i)};
          kernels.copy_plane(picture.planes[i], picture.strides[i], targets, 2,
                             planes[i].row_bytes, planes[i].rows, streaming);
        }
        if (streaming) kernels.finish_streaming();
        return Taken::kUploaded;
      }
      if (locked.spoiled()) entry.surface_frame = 0;
      taken = Taken::kBusy;
    }
    for (int i = 0; i < count; ++i) {
      const PlaneTarget target{entry.frame_bytes.data() + planes[i].offset,
                               static_cast<std::ptrdiff_t>(planes[i].row_bytes)};
      kernels.copy_plane(picture.planes[i], picture.strides[i], &target, 1,
                         planes[i].row_bytes, planes[i].rows, streaming);
    }
    if (streaming) kernels.finish_streaming();
    return taken;
  }

  const std::uint8_t* PackedI420(const SourcePicture& picture) override {
    const PlaneSet planes{{picture.planes[0], picture.planes[1], picture.planes[2]},
                          {picture.strides[0], picture.strides[1], picture.strides[2]}};
    if (!picture.nv12 && IsPackedI420(planes, picture.width, picture.height)) {
      return picture.planes[0];
    }
    const auto bytes = static_cast<std::size_t>(
        I420Bytes(static_cast<std::uint64_t>(picture.width),
                  static_cast<std::uint64_t>(picture.height)));
    if (packed_.size() < bytes) packed_.resize(bytes);
    if (picture.nv12) {
      PackNv12(planes, packed_.data(), picture.width, picture.height);
    } else {
      PackI420(planes, packed_.data(), picture.width, picture.height);
    }
    return packed_.data();
  }

  void ToSurfaceForm(Subview& entry) override {
    const auto w = static_cast<std::int32_t>(entry.kept_width());
    const auto h = static_cast<std::int32_t>(entry.kept_height());
    for (ComRef<IDirect3DTexture9>& plane : entry.planes) plane.Reset();
    if (w > 0 && h > 0) {
      const auto bytes = static_cast<std::size_t>(
          I420Bytes(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h)));
      if (packed_.size() < bytes) packed_.resize(bytes);
      const std::uint8_t* kept = entry.frame_bytes.data();
      if (entry.kept_nv12) {
        const PlaneSet planes{{kept, kept + static_cast<std::size_t>(w) * h, nullptr},
                              {w, w, 0}};
        PackNv12(planes, packed_.data(), w, h);
      } else {
        std::memcpy(packed_.data(), kept, bytes);
      }
      ApplyRotation(entry.kept_turn, packed_.data(),
                    static_cast<std::uint32_t>(bytes), w, h,
                    entry.frame_bytes.data(), entry.kept_mirror);
    }
    entry.kept_nv12 = false;
    entry.kept_turn = 0;
    entry.kept_mirror = false;
    entry.surface_frame = 0;
  }

  void BeginPass(IDirect3DDevice9* device) override {
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
    for (DWORD stage = 0; stage < kStages; ++stage) {
      device->SetSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
      device->SetSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
      device->SetSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
      device->SetSamplerState(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
      device->SetSamplerState(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    }
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
  }

  bool Refresh(IDirect3DDevice9* device, Subview& entry,
               std::uint32_t* busy) override {
    if (entry.stats.frames_taken == 0 || entry.surface_width == 0 ||
        entry.surface_height == 0 || !EnsureTextures(device, entry)) {
      return false;
    }
    if (entry.surface_frame == entry.stats.frames_taken) return true;
    const std::size_t w = entry.kept_width();
    const std::size_t h = entry.kept_height();
    Plane planes[kStages];
    const int count = PlanesOf(entry.kept_nv12, w, h, planes);
    LockedPlanes locked(entry, count);
    if (!locked.ok()) {
      ++*busy;
      if (locked.spoiled()) entry.surface_frame = 0;
      return true;
    }
    const PixelKernels& kernels = Kernels();
    const bool streaming = Streaming(w, h);
    for (int i = 0; i < count; ++i) {
      const PlaneTarget target = locked.target(i);
      kernels.copy_plane(entry.frame_bytes.data() + planes[i].offset,
                         static_cast<std::ptrdiff_t>(planes[i].row_bytes),
                         &target, 1, planes[i].row_bytes, planes[i].rows,
                         streaming);
    }
    if (streaming) kernels.finish_streaming();
    entry.surface_frame = entry.stats.frames_taken;
    return true;
  }

  bool Draw(IDirect3DDevice9* device, const Subview& entry,
            const RECT& destination, const RECT& source,
            const BufferExtent& back_buffer) override {
    const std::int64_t left = destination.left, right = destination.right;
    const std::int64_t top = destination.top, bottom = destination.bottom;
    if (right <= left || bottom <= top || entry.surface_width == 0 ||
        entry.surface_height == 0) {
      return false;
    }
    // The visible part, and the matching part of the source, in the turned
    // picture's [0, 1] square.
    const std::int64_t x0 = std::max<std::int64_t>(left, 0);
    const std::int64_t x1 = std::min<std::int64_t>(right, back_buffer.width);
    const std::int64_t y0 = std::max<std::int64_t>(top, 0);
    const std::int64_t y1 = std::min<std::int64_t>(bottom, back_buffer.height);
    if (x1 <= x0 || y1 <= y0) return false;
    const double width = static_cast<double>(entry.surface_width);
    const double height = static_cast<double>(entry.surface_height);
    const auto s_at = [&](std::int64_t x) {
      return (source.left + static_cast<double>(x - left) /
                                static_cast<double>(right - left) *
                                (source.right - source.left)) /
             width;
    };
    const auto t_at = [&](std::int64_t y) {
      return (source.top + static_cast<double>(y - top) /
                               static_cast<double>(bottom - top) *
                               (source.bottom - source.top)) /
             height;
    };
    const double s0 = s_at(x0), s1 = s_at(x1), t0 = t_at(y0), t1 = t_at(y1);
    // Pixel centres sit on integer coordinates in Direct3D 9: the quad's
    // edges go half a pixel up and left so that pixel (x, y) samples the
    // point at its centre.
    const auto vertex = [&](std::int64_t x, std::int64_t y, double s,
                            double t) {
      const TexturePoint p =
          PointOfTurnedPicture(entry.kept_turn, entry.kept_mirror, s, t);
      return Vertex{static_cast<float>(x) - 0.5f, static_cast<float>(y) - 0.5f,
                    0.0f, 1.0f, static_cast<float>(p.u),
                    static_cast<float>(p.v)};
    };
    const Vertex quad[4] = {vertex(x0, y0, s0, t0), vertex(x1, y0, s1, t0),
                            vertex(x0, y1, s0, t1), vertex(x1, y1, s1, t1)};
    const ShaderConstants constants = YuvToRgbConstants(
        ResolveMatrix(entry.matrix, entry.sent_width, entry.sent_height),
        entry.range);
    // Overlays and borders between sub-views set a vertex format of their
    // own.
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    device->SetPixelShader(entry.kept_nv12 ? nv12_.Get() : i420_.Get());
    for (DWORD stage = 0; stage < kStages; ++stage) {
      device->SetTexture(stage, entry.planes[stage].Get());
    }
    device->SetPixelShaderConstantF(0, &constants.c[0][0], 4);
    return SUCCEEDED(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad,
                                             sizeof(Vertex)));
  }

  void EndPass(IDirect3DDevice9* device) override {
    // The device lets go of the last sub-view's textures and the shader.
    for (DWORD stage = 0; stage < kStages; ++stage) {
      device->SetTexture(stage, nullptr);
    }
    device->SetPixelShader(nullptr);
  }

 private:
  // Gives the entry textures for its kept picture's size and format,
  // keeping those it has when they fit. False when one cannot be made.
  static bool EnsureTextures(IDirect3DDevice9* device, Subview& entry) {
    const std::uint32_t w = entry.kept_width();
    const std::uint32_t h = entry.kept_height();
    if (entry.planes[0] && entry.planes_width == w && entry.planes_height == h &&
        entry.planes_nv12 == entry.kept_nv12) {
      return true;
    }
    for (ComRef<IDirect3DTexture9>& plane : entry.planes) plane.Reset();
    entry.surface_frame = 0;  // new textures hold no picture yet
    entry.planes_width = w;
    entry.planes_height = h;
    entry.planes_nv12 = entry.kept_nv12;
    if (w == 0 || h == 0) return false;
    Plane planes[kStages];
    const int count = PlanesOf(entry.kept_nv12, w, h, planes);
    for (int i = 0; i < count; ++i) {
      if (FAILED(device->CreateTexture(
              planes[i].texels, static_cast<UINT>(planes[i].rows), 1,
              D3DUSAGE_DYNAMIC, planes[i].format, D3DPOOL_DEFAULT,
              entry.planes[i].GetAddressOf(), nullptr)) ||
          !entry.planes[i]) {
        for (ComRef<IDirect3DTexture9>& plane : entry.planes) plane.Reset();
        return false;
      }
    }
    return true;
  }

  ComRef<IDirect3DPixelShader9> i420_;
  ComRef<IDirect3DPixelShader9> nv12_;
  // The largest texture of the adapter last asked about.
  std::uint32_t largest_width_ = 0;
  std::uint32_t largest_height_ = 0;
  // The surface path's packed I420, and the scratch of ToSurfaceForm.
  LineAlignedBytes packed_;
};

}  // namespace

TexturePoint PointOfTurnedPicture(std::uint32_t turn, bool mirror, double s,
                                  double t) {
  // The mirror comes after the turn: undo it first.
  if (mirror) s = 1.0 - s;
  switch (turn) {
    case kRotateClockwise:  // the picture's left column is now the top row
      return {t, 1.0 - s};
    case kFlipVertically:
      return {s, 1.0 - t};
    case kRotateCounterClockwise:  // its right column is now the top row
      return {1.0 - t, s};
    default:
      return {s, t};
  }
}

std::unique_ptr<DrawPath> MakeShaderPath() {
  return std::make_unique<ShaderPath>();
}

bool ShaderPathAvailable() {
  ComRef<IDirect3D9> d3d =
      ComRef<IDirect3D9>::Adopt(Direct3DCreate9(D3D_SDK_VERSION));
  if (!d3d) return false;
  D3DDISPLAYMODE mode{};
  D3DCAPS9 caps{};
  if (FAILED(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode)) ||
      FAILED(d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps))) {
    return false;
  }
  ShaderPath path;
  return path.Supports(d3d.Get(), mode, caps);
}

}  // namespace av
}  // namespace quillon
