// libFuzzer target: one view on the fake platform, driven through its whole
// interface by a sequence of operations decoded from the input, with platform
// faults, windows and the clock changed in between. The view is made either
// as the C++ interface makes it, drawing frames with DrawFrame, or as the C
// interface makes it (extensions and the shader path installed), drawing
// pictures in the host's own planes with DrawPicture through either path,
// with its own calls (the path asked for, a sub-view's colour, snapshots,
// polls). After every operation the view is checked against a model of its
// registry (keys, layouts, order), against the fake's ledger (every object
// alive is held by the owners it has, its references all accounted), against
// the guard bytes of every surface and texture, and every sub-view's kept
// copy against the newest picture it was given. At the end, once the faults
// stop and the platform can draw, a few operations must bring every
// sub-view's newest picture into its surface or its textures.
//
// Input: optionally the byte 0xFF (the run's first view is the C
// interface's), then a sequence of operations, each an opcode byte followed
// by its fields; an exhausted input reads as zero bytes.
// tests/fuzz/make_corpus.py writes inputs in this encoding. With
// VUROZIZI3R_FUZZ_TRACE set, every operation is printed to stderr as it runs.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "c_api/shader_path.h"
#include "d3d/clock.h"
#include "d3d/d3d_video_root_view.h"
#include "d3d/draw_path.h"
#include "d3d/surface_upload.h"
#include "fake_platform.h"
#include "model/frame_schedule.h"
#include "model/yuv_matrix.h"
#include "pixels/cpu_features.h"
#include "vurozizi3r/vurozizi3r.h"

namespace {

using quillon::av::AVVideoRootView;
using quillon::av::D3DVideoRootView;
using quillon::av::I420Bytes;
using quillon::av::RenderMode;
using quillon::av::SourcePicture;
using quillon::av::Subview;
using quillon::av::SubviewLayout;
using quillon::av::VideoFrame;
using quillon::av::YuvMatrix;
using quillon::av::YuvRange;

// Frames carry at most 1 MiB, so that one execution stays fast. Built with
// VUROZIZI3R_FUZZ_LARGE_FRAMES (the _large target), they reach 12 MiB and one
// mode makes frames just past 8 MiB, where rotation, copy and upload take
// their streaming paths; each such execution costs some tens of times more.
// Wholly arbitrary frames draw their byte count below this, in both builds.
constexpr std::uint32_t kArbitraryDataSize = 1u << 20;
#if defined(VUROZIZI3R_FUZZ_LARGE_FRAMES)
constexpr bool kLargeFrames = true;
constexpr std::uint32_t kMaxDataSize = 12u << 20;
#else
constexpr bool kLargeFrames = false;
constexpr std::uint32_t kMaxDataSize = 1u << 20;
#endif
constexpr std::size_t kMaxWindows = 8;
constexpr int kMaxOperations = 400;
// The largest texture the fake's devices report, and so the largest back
// buffer: a snapshot's copy of a 16384-square back buffer would take 1 GiB.
constexpr DWORD kMaxTextureSize = 4096;
// Snapshots whose buffer would be larger are not asked for.
constexpr std::uint64_t kMaxSnapshotBytes = 64u << 20;
// The first byte of an input that makes the run's first view the C
// interface's.
constexpr std::uint8_t kCInterfaceRun = 0xFF;

bool Tracing() {
  static const bool tracing = std::getenv("VUROZIZI3R_FUZZ_TRACE") != nullptr;
  return tracing;
}

int operation_number = 0;

#define TRACE(...)                                     \
  do {                                                 \
    if (Tracing()) {                                   \
      std::fprintf(stderr, "[%d] ", operation_number); \
      std::fprintf(stderr, __VA_ARGS__);               \
      std::fprintf(stderr, "\n");                      \
    }                                                  \
  } while (0)

// A broken invariant is a finding: say which, after which operation, and
// abort so that libFuzzer saves the input.
#define CHECK(condition, ...)                                              \
  do {                                                                     \
    if (!(condition)) {                                                    \
      std::fprintf(stderr, "invariant broken after operation %d: %s: ",    \
                   operation_number, #condition);                          \
      std::fprintf(stderr, __VA_ARGS__);                                   \
      std::fprintf(stderr, "\n");                                          \
      std::abort();                                                        \
    }                                                                      \
  } while (0)

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Exhausted() const { return position_ >= size_; }
  std::uint8_t Peek() const { return Exhausted() ? 0 : data_[position_]; }
  std::uint8_t Byte() { return Exhausted() ? 0 : data_[position_++]; }
  bool Bit() { return (Byte() & 1) != 0; }
  std::uint32_t Raw16() {
    const std::uint32_t low = Byte();
    return low | (std::uint32_t{Byte()} << 8);
  }
  std::uint32_t Raw32() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= std::uint32_t{Byte()} << (8 * i);
    return value;
  }
  std::uint64_t Raw64() {
    const std::uint64_t low = Raw32();
    return low | (std::uint64_t{Raw32()} << 32);
  }
  // A 32-bit value drawn from four classes, so that small, negative,
  // boundary and arbitrary values are all a byte or five away.
  std::uint32_t Num() {
    const std::uint8_t tag = Byte();
    switch (tag >> 6) {
      case 0:
        return tag & 63u;  // 0 .. 63
      case 1:
        return 0u - (tag & 63u);  // 0, -1 .. -63 (near UINT32_MAX)
      case 2: {
        const std::uint32_t power = 1u << (tag & 31u);
        return (tag & 32u) != 0 ? power - 1 : power;  // 2^k or 2^k - 1
      }
      default:
        return Raw32();
    }
  }
  std::int32_t SignedNum() { return static_cast<std::int32_t>(Num()); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

struct Key {
  std::string identifier;
  std::int32_t source_type;
};

Key ReadKey(Input& in) {
  static const std::string kIdentifiers[] = {
      "a", "b", "cam", "A", std::string("a\0b", 3), ""};
  static const std::int32_t kSourceTypes[] = {0, 1, -1, INT32_MAX};
  const std::uint8_t k = in.Byte();
  if (k < 0xF0) return {kIdentifiers[k % 6], kSourceTypes[(k / 6) % 4]};
  const std::size_t length = in.Byte() % 33;
  std::string identifier;
  for (std::size_t i = 0; i < length; ++i) {
    identifier.push_back(static_cast<char>(in.Byte()));
  }
  return {identifier, in.SignedNum()};
}

RenderMode ReadRenderMode(Input& in) {
  const std::uint8_t mode = in.Byte();
  if (mode < 0x80) return RenderMode::Fill;
  if (mode < 0xF0) return RenderMode::Fit;
  return static_cast<RenderMode>(in.SignedNum());
}

SubviewLayout ReadLayout(Input& in) {
  SubviewLayout layout{};
  layout.render_mode = ReadRenderMode(in);
  layout.full_view = in.Bit();
  layout.x = in.SignedNum();
  layout.y = in.SignedNum();
  layout.width = in.Num();
  layout.height = in.Num();
  layout.z_order = in.Num();
  return layout;
}

HRESULT ReadResult(Input& in) {
  static const HRESULT kResults[] = {
      E_FAIL,           D3DERR_DEVICELOST,       D3DERR_DEVICENOTRESET,
      D3DERR_INVALIDCALL, D3DERR_WASSTILLDRAWING, D3DERR_NOTAVAILABLE,
      E_OUTOFMEMORY,    D3DERR_OUTOFVIDEOMEMORY, D3D_OK};
  const std::uint8_t pick = in.Byte();
  if (pick < 0xF0) return kResults[pick % 9];
  return static_cast<HRESULT>(in.Raw32());
}

// Every failable method of the fake, by its journal name.
const char* const kMethods[] = {
    "Direct3DCreate9",   "GetAdapterDisplayMode", "CheckDeviceFormatConversion",
    "GetDeviceCaps",     "CreateDevice",          "TestCooperativeLevel",
    "Clear",             "BeginScene",            "EndScene",
    "GetBackBuffer",     "CreateOffscreenPlainSurface", "StretchRect",
    "Present",           "LockRect",              "UnlockRect",
    "IsWindow",          "GetClientRect",         "QueryPerformanceFrequency",
    "QueryPerformanceCounter",
    // The shader path's and the snapshot's (texture locks are "LockRect").
    "CheckDeviceFormat", "CreateTexture",         "CreatePixelShader",
    "DrawPrimitiveUP",   "GetRenderTargetData",   "SetPixelShader",
    "SetPixelShaderConstantF", "SetTexture",      "SetSamplerState",
    "SetRenderState",    "SetFVF",                "GetSystemMetrics"};
constexpr std::size_t kMethodCount = sizeof kMethods / sizeof kMethods[0];

bool SameLayout(const SubviewLayout& a, const SubviewLayout& b) {
  return a.render_mode == b.render_mode && a.full_view == b.full_view &&
         a.x == b.x && a.y == b.y && a.width == b.width &&
         a.height == b.height && a.z_order == b.z_order;
}

// What the registry must hold: written from the contract, not from the
// library's code. Entries are updated in place or appended, then ordered by
// an insertion sort (stable) on unsigned z_order.
struct ModelEntry {
  std::string identifier;
  std::int32_t source_type;
  SubviewLayout layout;
};

class RegistryModel {
 public:
  const std::vector<ModelEntry>& entries() const { return entries_; }

  int IndexOf(const Key& key) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].identifier == key.identifier &&
          entries_[i].source_type == key.source_type) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }
  void Set(const Key& key, const SubviewLayout& layout) {
    if (key.identifier.empty()) return;
    const int index = IndexOf(key);
    if (layout.full_view) {
      for (ModelEntry& entry : entries_) entry.layout.full_view = false;
    }
    if (index >= 0) {
      entries_[static_cast<std::size_t>(index)].layout = layout;
    } else {
      entries_.push_back({key.identifier, key.source_type, layout});
    }
    for (std::size_t i = 1; i < entries_.size(); ++i) {
      for (std::size_t j = i; j > 0 && entries_[j - 1].layout.z_order >
                                            entries_[j].layout.z_order;
           --j) {
        std::swap(entries_[j - 1], entries_[j]);
      }
    }
  }
  void Remove(const Key& key) {
    const int index = IndexOf(key);
    if (index >= 0) entries_.erase(entries_.begin() + index);
  }
  void Clear() { entries_.clear(); }

 private:
  std::vector<ModelEntry> entries_;
};

// A varied byte pattern, copied in blocks: a loop per byte here would cost
// more than the library's whole frame path under the coverage hooks. It never
// holds the fake's guard byte, so a surface whose pixels are guard bytes was
// never filled.
void FillPicture(std::uint8_t* bytes, std::uint32_t size, std::uint8_t seed) {
  static std::uint8_t block[4096];
  static int block_seed = -1;
  if (block_seed != seed) {
    for (std::size_t i = 0; i < sizeof block; ++i) {
      const auto value = static_cast<std::uint8_t>(seed + i * 13 + (i >> 9));
      block[i] = value == fake::kGuardByte ? value - 1 : value;
    }
    block_seed = seed;
  }
  for (std::uint32_t done = 0; done < size;) {
    const std::uint32_t part =
        std::min<std::uint32_t>(size - done, sizeof block - done % 61);
    std::memcpy(bytes + done, block + done % 61, part);
    done += part;
  }
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// The newest picture a sub-view was given, as the host sent it: packed in
// its own format (I420: Y, U, V; NV12: Y, then the interleaved U, V rows),
// with the turn and mirror it asked for.
struct Picture {
  bool nv12 = false;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t turn = 0;
  bool mirror = false;
  std::vector<std::uint8_t> bytes;  // I420Bytes(width, height)

  bool Swaps() const { return turn % 2 == 1; }
  std::uint32_t turned_width() const { return Swaps() ? height : width; }
  std::uint32_t turned_height() const { return Swaps() ? width : height; }
};

// One plane of a picture packed in its format: where it starts, the bytes
// of a row and the rows.
struct PlaneShape {
  std::size_t offset;
  std::size_t row_bytes;
  std::size_t rows;
};
int PlaneShapes(bool nv12, std::size_t w, std::size_t h, PlaneShape* planes) {
  planes[0] = {0, w, h};
  if (nv12) {
    planes[1] = {w * h, w, h / 2};
    return 2;
  }
  planes[1] = {w * h, w / 2, h / 2};
  planes[2] = {w * h + (w / 2) * (h / 2), w / 2, h / 2};
  return 3;
}

// One plane (w x h bytes) turned by `turn` as the rotation codes say (1
// clockwise, 2 flipped top to bottom, 3 counter-clockwise), then mirrored
// left to right: written pixel by pixel, from the codes' definitions.
void TurnPlane(const std::uint8_t* source, std::size_t w, std::size_t h,
               std::uint32_t turn, bool mirror, std::uint8_t* destination) {
  const bool swap = turn % 2 == 1;
  const std::size_t turned_w = swap ? h : w;
  const std::size_t turned_h = swap ? w : h;
  for (std::size_t y = 0; y < turned_h; ++y) {
    for (std::size_t x = 0; x < turned_w; ++x) {
      const std::size_t s = mirror ? turned_w - 1 - x : x;
      std::size_t column = s;
      std::size_t row = y;
      switch (turn) {
        case 1: column = y; row = h - 1 - s; break;
        case 2: column = s; row = h - 1 - y; break;
        case 3: column = w - 1 - y; row = s; break;
        default: break;
      }
      destination[y * turned_w + x] = source[row * w + column];
    }
  }
}

// The picture as the surface path keeps it: I420, turned and mirrored.
std::vector<std::uint8_t> TurnedI420(const Picture& picture) {
  const std::size_t w = picture.width;
  const std::size_t h = picture.height;
  const std::size_t chroma = (w / 2) * (h / 2);
  std::vector<std::uint8_t> i420(w * h + 2 * chroma);
  std::memcpy(i420.data(), picture.bytes.data(), w * h);
  if (picture.nv12) {
    const std::uint8_t* uv = picture.bytes.data() + w * h;
    for (std::size_t i = 0; i < chroma; ++i) {
      i420[w * h + i] = uv[2 * i];
      i420[w * h + chroma + i] = uv[2 * i + 1];
    }
  } else {
    std::memcpy(i420.data() + w * h, picture.bytes.data() + w * h, 2 * chroma);
  }
  std::vector<std::uint8_t> turned(i420.size());
  TurnPlane(i420.data(), w, h, picture.turn, picture.mirror, turned.data());
  TurnPlane(i420.data() + w * h, w / 2, h / 2, picture.turn, picture.mirror,
            turned.data() + w * h);
  TurnPlane(i420.data() + w * h + chroma, w / 2, h / 2, picture.turn,
            picture.mirror, turned.data() + w * h + chroma);
  return turned;
}

// How a sub-view's kept copy holds the picture: as sent (the shader path's
// form) or turned into I420 (the surface path's); the two are one for an
// I420 picture neither turned nor mirrored.
enum class Form { kAsSent, kTurned, kNeither };
Form FormOf(const Subview& entry, const Picture& picture) {
  if (entry.kept_nv12 == picture.nv12 && entry.kept_turn == picture.turn &&
      entry.kept_mirror == picture.mirror) {
    return Form::kAsSent;
  }
  return entry.KeptTurned() ? Form::kTurned : Form::kNeither;
}

// The first of `size` bytes where two pictures differ (for a finding's
// message), or `size`.
std::size_t FirstDifference(const std::uint8_t* a, const std::uint8_t* b, std::size_t size) {
  std::size_t i = 0;
  while (i < size && a[i] == b[i]) ++i;
  return i;
}

// Whether `texture` holds the plane's rows (texels of 1 or 2 bytes, as
// made for the plane): -1 when it does, else the first row that differs
// (0 too for a texture of another format or size).
long TextureMismatch(IDirect3DTexture9* texture, const std::uint8_t* rows,
                     const PlaneShape& plane, bool two_bytes) {
  const fake::TextureInfo info = fake::InfoOf(texture);
  const std::size_t texel = two_bytes ? 2 : 1;
  if (info.format != (two_bytes ? D3DFMT_A8L8 : D3DFMT_L8) ||
      static_cast<std::size_t>(info.width) * texel != plane.row_bytes ||
      info.height != plane.rows) {
    return 0;
  }
  const std::uint8_t* bits = fake::BitsOf(texture);
  for (std::size_t r = 0; r < plane.rows; ++r) {
    if (std::memcmp(bits + r * info.pitch, rows + r * plane.row_bytes,
                    plane.row_bytes) != 0) {
      return static_cast<long>(r);
    }
  }
  return -1;
}

// Stride padding of a plane: none most often, odd small amounts, whole
// cache lines, or up to 4 KiB.
std::int32_t ReadStridePadding(Input& in) {
  const std::uint8_t pick = in.Byte();
  if (pick < 0x80) return 0;
  if (pick < 0xC0) return pick & 63;
  if (pick < 0xF0) return 64 * (pick & 15);
  return static_cast<std::int32_t>(in.Raw16() % 4097);
}

// What a host may leave in NV12's unused third plane: never to be read.
const std::uint8_t* const kPoisonPlane =
    reinterpret_cast<const std::uint8_t*>(std::uintptr_t{16});

// A picture to send: its format, size, strides, layout of its planes in
// memory, codes and fill.
struct PictureRequest {
  bool nv12 = false;
  std::int32_t width = 2;
  std::int32_t height = 2;
  std::int32_t padding[3] = {0, 0, 0};  // each stride past its row's bytes
  bool packed = false;  // the planes back to back in one buffer
  std::uint32_t turn = 0;
  bool mirror = false;
  std::uint8_t fill = 0;
  bool poison_third = false;   // NV12: a bogus third plane
  std::int32_t third_stride = 0;
};

// What the fake's adapter tells of itself to the shader path. A device
// keeps what it was made with: a driver does not change under it.
struct AdapterSettings {
  DWORD pixel_shader_version = D3DPS_VERSION(2, 0);
  std::vector<D3DFORMAT> texture_formats = {D3DFMT_L8, D3DFMT_A8L8};
  DWORD texture_caps = 0;
  DWORD max_texture_width = kMaxTextureSize;
  DWORD max_texture_height = kMaxTextureSize;

  void Apply() const {
    fake::SetPixelShaderVersion(pixel_shader_version);
    fake::SetTextureFormats(texture_formats);
    fake::SetTextureCaps(texture_caps);
    fake::SetMaxTextureSize(max_texture_width, max_texture_height);
  }
};

// One run: the view, the harness's mirror of what it must hold, and the
// fake's windows and clock as the harness set them.
class Session {
 public:
  Session() {
    // A device the shader path can draw with, its largest texture bounded.
    adapter_.Apply();
    windows_.push_back(fake::NewWindow(640, 480));
    open_.push_back(true);
    clients_.push_back(RECT{0, 0, 640, 480});
  }
  ~Session() {
    if (view_ != nullptr) DestroyView();
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void Run(Input& in) {
    const bool c_interface = in.Peek() == kCInterfaceRun;
    if (c_interface) in.Byte();
    MakeView(c_interface);
    CheckInvariants(true);
    while (!in.Exhausted() && operation_number < kMaxOperations) {
      ++operation_number;
      RunOperation(in);
      if (c_interface_) TRACE("  path %u", impl().draw_path());
      NoteDevice();
      // However the platform fails, one operation makes at most a rebuild
      // and a larger back buffer with its fallback.
      CHECK(CountInJournal("CreateDevice") <= 4 && CountInJournal("Direct3DCreate9") <= 4,
            "an operation made too many devices");
      // Only a call that reached the platform can have locked a surface; a
      // broken guard stays broken, so skipping the (costly) scan after the
      // others delays no finding past the next such call or the end.
      CheckInvariants(!fake::Journal().empty());
      CountAndClearJournal();
    }
    CHECK(fake::AllGuardsIntact(), "a surface's or texture's guard bytes were written");
    CheckLiveness();
    DestroyView();
  }

 private:
  D3DVideoRootView& impl() { return *static_cast<D3DVideoRootView*>(view_); }

  // A view as the C++ interface makes it, or as the C interface does
  // (vz_create): cover and mirror, and the shader path.
  void MakeView(bool c_interface) {
    view_ = AVAPI_CreateInstance();
    c_interface_ = c_interface;
    extensions_ = c_interface;
    path_choice_ = D3DVideoRootView::kPathAuto;
    if (c_interface) {
      impl().EnableExtensions();
      impl().InstallShaderPath(quillon::av::MakeShaderPath());
    }
    TRACE("CreateInstance(%s)", c_interface ? "as the C interface" : "");
  }

  // A new device was made on the adapter as it is now.
  void NoteDevice() {
    const std::string device = fake::NameOf(impl().device());
    if (device != device_name_) {
      device_name_ = device;
      device_adapter_ = adapter_;
    }
  }

  using KeyPair = std::pair<std::string, std::int32_t>;
  static KeyPair PairOf(const Key& key) { return {key.identifier, key.source_type}; }

  void RunOperation(Input& in) {
    // The C interface's view takes its pictures in planes: the drawing
    // operations carry DrawPicture's fields there, DrawFrame's here. Its
    // own calls (17 to 20) are no-ops on the C++ interface's view, which
    // has none of them.
    switch (in.Byte() % 21) {
      case 0: SetSubview(in); break;
      case 1: RemoveSubview(in); break;
      case 2: RemoveAllSubviews(in); break;
      case 3: HasSubview(in); break;
      case 4: GetSubviewAt(in); break;
      case 5: GetSubviewCount(); break;
      case 6: SetBackgroundColor(in); break;
      case 7: AttachWindow(in); break;
      case 8:
      case 9:  // the busiest path, drawn twice as often
        if (c_interface_) {
          DrawPicture(in);
        } else {
          DrawFrame(in);
        }
        break;
      case 10: ReleaseResources(); break;
      case 11: Clock(in); break;
      case 12: Fault(in); break;
      case 13: Window(in); break;
      case 14: Setting(in); break;
      case 15: DestroyAndRecreate(in); break;
      case 16: ManySubviews(in); break;
      case 17: SetDrawPath(in); break;
      case 18: SetSubviewColor(in); break;
      case 19: Snapshot(in); break;
      default: Poll(); break;
    }
  }

  // --- Interface calls -------------------------------------------------------

  void SetSubview(Input& in) {
    const Key key = ReadKey(in);
    const SubviewLayout layout = ReadLayout(in);
    const std::uint8_t flags = in.Byte();
    const bool refresh = (flags & 1) != 0;
    const bool null_layout = (flags & 0xF0) == 0xF0;
    TRACE("SetSubview(\"%s\"/%zu, %d, mode %d full %d {%d,%d %ux%u} z %u, %s%s)",
          key.identifier.c_str(), key.identifier.size(), key.source_type,
          static_cast<int>(layout.render_mode), layout.full_view, layout.x,
          layout.y, layout.width, layout.height, layout.z_order,
          refresh ? "refresh" : "no refresh", null_layout ? ", null layout" : "");
    view_->SetSubview(key.identifier, key.source_type,
                      null_layout ? nullptr : &layout, refresh);
    if (null_layout || key.identifier.empty()) {
      CHECK(fake::Journal().empty(), "an ignored SetSubview reached the platform");
      return;
    }
    model_.Set(key, layout);
    if (!refresh) {
      CHECK(fake::Calls().empty(), "SetSubview without refresh drew");
    }
  }

  // Up to 24 SetSubview calls at a byte each (key from the pool, z_order 0
  // to 3), so that inputs reach registries of many entries with many ties.
  void ManySubviews(Input& in) {
    static const std::string kIdentifiers[] = {"a", "b", "cam", "A",
                                               std::string("a\0b", 3)};
    static const std::int32_t kSourceTypes[] = {0, 1, -1, INT32_MAX};
    const int count = 1 + in.Byte() % 24;
    TRACE("%d SetSubview calls:", count);
    for (int i = 0; i < count; ++i) {
      const std::uint8_t pick = in.Byte();
      const std::uint32_t k = (pick >> 2) % 20u;
      const Key key{kIdentifiers[k % 5], kSourceTypes[k / 5]};
      const SubviewLayout layout{RenderMode::Fill, false, 20 * i, 10 * i,
                                 16, 16, pick & 3u};
      TRACE("  SetSubview(\"%s\"/%zu, %d, z %u)", key.identifier.c_str(),
            key.identifier.size(), key.source_type, layout.z_order);
      view_->SetSubview(key.identifier, key.source_type, &layout, false);
      model_.Set(key, layout);
    }
    CHECK(fake::Calls().empty(), "SetSubview without refresh drew");
  }

  void RemoveSubview(Input& in) {
    const Key key = ReadKey(in);
    const bool refresh = in.Bit();
    TRACE("RemoveSubview(\"%s\"/%zu, %d, %s)", key.identifier.c_str(),
          key.identifier.size(), key.source_type,
          refresh ? "refresh" : "no refresh");
    view_->RemoveSubview(key.identifier, key.source_type, refresh);
    if (key.identifier.empty()) {
      CHECK(fake::Journal().empty(), "RemoveSubview(\"\") reached the platform");
      return;
    }
    model_.Remove(key);
    pictures_.erase(PairOf(key));
    if (!refresh) {
      CHECK(fake::Calls().empty(), "RemoveSubview without refresh drew");
    }
  }

  void RemoveAllSubviews(Input& in) {
    const bool refresh = in.Bit();
    TRACE("RemoveAllSubviews(%s)", refresh ? "refresh" : "no refresh");
    view_->RemoveAllSubviews(refresh);
    model_.Clear();
    pictures_.clear();
    if (!refresh) {
      CHECK(fake::Calls().empty(), "RemoveAllSubviews without refresh drew");
    } else {
      CHECK(fake::CountOf("StretchRect") == 0 && fake::CountOf("DrawPrimitiveUP") == 0,
            "a pass without sub-views drew");
    }
  }

  void HasSubview(Input& in) {
    const Key key = ReadKey(in);
    const bool has = view_->HasSubview(key.identifier, key.source_type);
    TRACE("HasSubview(\"%s\"/%zu, %d) -> %d", key.identifier.c_str(),
          key.identifier.size(), key.source_type, has);
    CHECK(has == (model_.IndexOf(key) >= 0), "HasSubview answered %d", has);
    CHECK(fake::Journal().empty(), "HasSubview reached the platform");
  }

  void GetSubviewAt(Input& in) {
    const std::uint32_t index = in.Num();
    const std::uint8_t nulls = in.Byte() % 8;
    const auto& entries = model_.entries();
    const bool valid = index < entries.size() && nulls > 2;
    // Outputs start different from what a true answer must write, in every
    // field, so that a field left unwritten shows.
    std::string identifier = "untouched";
    std::int32_t source_type = 0x5EB71E;
    SubviewLayout layout{static_cast<RenderMode>(0x5A5A5A5A), true,
                         0x5A5A5A5A, 0x5A5A5A5A, 0x5A5A5A5Au, 0x5A5A5A5Au,
                         0x5A5A5A5Au};
    if (valid) {
      const ModelEntry& expected = entries[index];
      identifier = expected.identifier + "x";
      source_type = ~expected.source_type;
      layout.render_mode = static_cast<RenderMode>(
          ~static_cast<std::int32_t>(expected.layout.render_mode));
      layout.full_view = !expected.layout.full_view;
      layout.x = ~expected.layout.x;
      layout.y = ~expected.layout.y;
      layout.width = ~expected.layout.width;
      layout.height = ~expected.layout.height;
      layout.z_order = ~expected.layout.z_order;
    }
    const std::string identifier_before = identifier;
    const std::int32_t source_type_before = source_type;
    const SubviewLayout layout_before = layout;
    const bool answer =
        view_->GetSubviewAt(index, nulls == 0 ? nullptr : &identifier,
                            nulls == 1 ? nullptr : &source_type,
                            nulls == 2 ? nullptr : &layout);
    TRACE("GetSubviewAt(%u, null output %d) -> %d", index,
          nulls <= 2 ? nulls : -1, answer);
    CHECK(answer == valid, "GetSubviewAt answered %d", answer);
    if (valid) {
      const ModelEntry& expected = entries[index];
      CHECK(identifier == expected.identifier, "identifier at %u", index);
      CHECK(source_type == expected.source_type, "source type at %u", index);
      CHECK(SameLayout(layout, expected.layout), "layout at %u", index);
    } else {
      CHECK(identifier == identifier_before, "identifier written on false");
      CHECK(source_type == source_type_before, "source type written on false");
      CHECK(SameLayout(layout, layout_before), "layout written on false");
    }
    CHECK(fake::Journal().empty(), "GetSubviewAt reached the platform");
  }

  void GetSubviewCount() {
    const std::int32_t count = view_->GetSubviewCount();
    TRACE("GetSubviewCount() -> %d", count);
    CHECK(count == static_cast<std::int32_t>(model_.entries().size()),
          "count %d", count);
  }

  void SetBackgroundColor(Input& in) {
    background_ = in.Raw32();
    TRACE("SetBackgroundColor(0x%08x)", background_);
    view_->SetBackgroundColor(background_);
    CHECK(fake::Journal().empty(), "SetBackgroundColor reached the platform");
  }

  void AttachWindow(Input& in) {
    HWND window = nullptr;
    bool open = false;
    const std::uint8_t pick = in.Byte();
    switch (pick % 4) {
      case 0:
      case 3: {
        const std::size_t i = pick % 4 == 3 ? windows_.size() - 1
                                            : in.Byte() % windows_.size();
        window = windows_[i];
        open = open_[i];
        break;
      }
      case 1:
        break;
      default:
        // Odd values: never one of the fake's handles.
        window = reinterpret_cast<HWND>(
            static_cast<std::uintptr_t>(in.Raw32()) | 1u);
        break;
    }
    const bool attached = AttachAsHost(window);
    TRACE("AttachWindow(%p, %s) -> %d", static_cast<void*>(window),
          open ? "open" : "not open", attached);
    CHECK(!attached || open, "attached a window that is not open");
    CHECK(impl().window() == (attached ? window : nullptr),
          "stored window after AttachWindow -> %d", attached);
    for (const std::string& line : fake::Calls()) {
      CHECK(StartsWith(line, "IsWindow("), "AttachWindow called %s", line.c_str());
    }
  }

  // AttachWindow as the view's host calls it: the C interface (vz_attach_window)
  // lets everything go when another window replaces the one its device
  // presents into.
  bool AttachAsHost(HWND window) {
    const HWND before = impl().window();
    const bool attached = view_->AttachWindow(window);
    window_ = attached ? window : nullptr;
    if (c_interface_ && attached && before != window && impl().d3d() != nullptr) {
      impl().ReleaseResources();
      CHECK(fake::LiveCount() == 0, "%zu objects alive after another window came",
            fake::LiveCount());
    }
    return attached;
  }

  void DrawFrame(Input& in) {
    const Key key = ReadKey(in);
    const std::uint8_t shape = in.Byte();
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t data_size = 0;
    switch (shape % 5) {
      case 0:
      case 1: {
        // Small and whole, with a few spare bytes now and then.
        width = 2 * (1 + in.Byte() % 40);
        height = 2 * (1 + in.Byte() % 40);
        const std::uint8_t extra = in.Byte();
        data_size = static_cast<std::uint32_t>(I420Bytes(
                        static_cast<std::uint64_t>(width),
                        static_cast<std::uint64_t>(height))) +
                    (extra < 200 ? 0u : extra - 200u);
        break;
      }
      case 2: {
        const std::uint32_t w = in.Raw16();
        const std::uint32_t h = in.Raw16();
        if (kLargeFrames && (shape & 0xC0) == 0xC0) {
          // Just past 8 MiB: the streaming paths.
          width = static_cast<std::int32_t>(2 * (16 + w % 2032));
          height = ((5600000 / width) & ~1) + 2 + 2 * static_cast<std::int32_t>(h % 4);
        } else {
          // Up to 512 x 512: several of the rotation's 64 x 64 tiles, odd
          // remainders of its 16 x 16 blocks.
          width = static_cast<std::int32_t>(2 * (1 + w % 256));
          height = static_cast<std::int32_t>(2 * (1 + h % 256));
        }
        data_size = static_cast<std::uint32_t>(
            I420Bytes(static_cast<std::uint64_t>(width),
                      static_cast<std::uint64_t>(height)));
        break;
      }
      case 3: {
        // Any sizes; a byte count near what they need.
        width = in.SignedNum();
        height = in.SignedNum();
        const std::uint64_t w = static_cast<std::uint32_t>(width);
        const std::uint64_t h = static_cast<std::uint32_t>(height);
        const std::int64_t delta = static_cast<std::int8_t>(in.Byte());
        const std::uint64_t whole = I420Bytes(w, h) + static_cast<std::uint64_t>(delta);
        data_size = static_cast<std::uint32_t>(whole % (kMaxDataSize + 1));
        break;
      }
      default:
        // Everything arbitrary.
        width = static_cast<std::int32_t>(in.Raw32());
        height = static_cast<std::int32_t>(in.Raw32());
        data_size = in.Raw32() % (kArbitraryDataSize + 1);
        break;
    }
    const std::uint8_t codes = in.Byte();
    const std::uint32_t rotation = codes < 0xF0 ? codes % 4u : in.Num();
    const std::uint8_t format_pick = in.Byte();
    const std::int32_t color_format = format_pick < 0xF0 ? 0 : in.SignedNum();
    const std::uint8_t flags = in.Byte();
    const bool null_frame = (flags & 0x3F) == 0x3F;
    const bool null_data = (flags & 0x3F) == 0x3E;
    const std::uint8_t fill = in.Byte();

    // Exactly data_size bytes of the heap, so that any read past them is seen.
    std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[data_size]);
    FillPicture(bytes.get(), data_size, fill);
    VideoFrame frame{};
    frame.identifier = key.identifier;
    frame.color_format = color_format;
    frame.width = width;
    frame.height = height;
    frame.reserved[0] = 0xDEADBEEFu;
    frame.reserved[1] = 0xFEEDFACEu;
    frame.rotation = rotation;
    frame.source_type = key.source_type;
    frame.data_size = data_size;
    frame.data = null_data ? nullptr : bytes.get();
    TRACE("DrawFrame(%s\"%s\"/%zu, %d, %dx%d, rotation %u, format %d, %u bytes%s)",
          null_frame ? "null frame: " : "", key.identifier.c_str(),
          key.identifier.size(), key.source_type, width, height, rotation,
          color_format, data_size, null_data ? ", null data" : "");
    const std::uint32_t taken_before = impl().stats().frames_taken;
    view_->DrawFrame(null_frame ? nullptr : &frame);

    // A frame past the checks, for a sub-view that exists, with a known
    // code, is kept whatever the device answered.
    const bool dropped_at_once =
        null_frame || data_size == 0 || color_format != 0 || width <= 0 ||
        height <= 0 || width % 2 != 0 || height % 2 != 0 ||
        data_size < I420Bytes(static_cast<std::uint64_t>(width),
                              static_cast<std::uint64_t>(height));
    if (dropped_at_once) {
      CHECK(fake::Journal().empty(), "a dropped frame reached the platform");
    }
    const std::uint32_t known_code =
        extensions_ ? rotation & ~D3DVideoRootView::kRotationMirror : rotation;
    const bool exists =
        impl().subviews().Find(key.identifier, key.source_type) != nullptr;
    const bool kept = !dropped_at_once && !null_data && known_code < 4 && exists;
    CHECK(impl().stats().frames_taken - taken_before == (kept ? 1u : 0u),
          kept ? "a frame past the checks was not kept" : "a dropped frame was counted as kept");
    if (kept) {
      Picture& picture = pictures_[PairOf(key)];
      picture.nv12 = false;
      picture.width = static_cast<std::uint32_t>(width);
      picture.height = static_cast<std::uint32_t>(height);
      picture.turn = known_code;
      picture.mirror = known_code != rotation;
      picture.bytes.assign(bytes.get(), bytes.get() + I420Bytes(picture.width,
                                                                 picture.height));
    } else if (!dropped_at_once && !null_data && exists) {
      // An unknown code: the sub-view shows nothing until a known one comes.
      pictures_.erase(PairOf(key));
    }
  }

  // --- The C interface's calls -----------------------------------------------

  // vz_draw_frame: a picture in planes, checked by the C interface (a
  // sub-view of that key, positive even sizes, strides at least the rows'
  // bytes, a known turn), in buffers of exactly the bytes its rows span.
  void DrawPicture(Input& in) {
    const Key key = ReadKey(in);
    PictureRequest request;
    const std::uint8_t form = in.Byte();
    request.nv12 = (form & 1) != 0;
    request.packed = (form & 6) == 6;
    const std::uint8_t shape = in.Byte();
    if (shape % 3 != 2) {
      request.width = 2 * (1 + in.Byte() % 40);
      request.height = 2 * (1 + in.Byte() % 40);
    } else {
      const std::uint32_t w = in.Raw16();
      const std::uint32_t h = in.Raw16();
      if (kLargeFrames && (shape & 0xC0) == 0xC0) {
        // Just past 8 MiB: the streaming copies.
        request.width = static_cast<std::int32_t>(2 * (16 + w % 2032));
        request.height = ((5600000 / request.width) & ~1) + 2 +
                         2 * static_cast<std::int32_t>(h % 4);
      } else {
        request.width = static_cast<std::int32_t>(2 * (1 + w % 256));
        request.height = static_cast<std::int32_t>(2 * (1 + h % 256));
      }
    }
    if (!request.packed) {
      for (int i = 0; i < (request.nv12 ? 2 : 3); ++i) {
        request.padding[i] = ReadStridePadding(in);
      }
    }
    const std::uint8_t codes = in.Byte();
    request.turn = codes % 4u;
    request.mirror = (codes & 4) != 0;
    request.fill = in.Byte();
    if (request.nv12) {
      request.poison_third = in.Bit();
      request.third_stride = in.SignedNum();
    }
    SendPicture(key, request);
  }

  void SendPicture(const Key& key, const PictureRequest& request) {
    const bool nv12 = request.nv12;
    const auto w = static_cast<std::size_t>(request.width);
    const auto h = static_cast<std::size_t>(request.height);
    PlaneShape shapes[3];
    const int count = PlaneShapes(nv12, w, h, shapes);
    SourcePicture picture{nv12, request.width, request.height, {}, {},
                          request.turn, request.mirror};
    // Exactly the bytes the rows span, each plane its own block of the heap
    // (or all in one), so that any read past them is seen.
    std::unique_ptr<std::uint8_t[]> blocks[3];
    if (request.packed) {
      const std::size_t total = shapes[count - 1].offset +
                                shapes[count - 1].row_bytes * shapes[count - 1].rows;
      blocks[0].reset(new std::uint8_t[total]);
      FillPicture(blocks[0].get(), static_cast<std::uint32_t>(total), request.fill);
      for (int i = 0; i < count; ++i) {
        picture.planes[i] = blocks[0].get() + shapes[i].offset;
        picture.strides[i] = static_cast<std::int32_t>(shapes[i].row_bytes);
      }
    } else {
      for (int i = 0; i < count; ++i) {
        const std::size_t stride = shapes[i].row_bytes + static_cast<std::size_t>(request.padding[i]);
        const std::size_t size = (shapes[i].rows - 1) * stride + shapes[i].row_bytes;
        blocks[i].reset(new std::uint8_t[size]);
        FillPicture(blocks[i].get(), static_cast<std::uint32_t>(size),
                    static_cast<std::uint8_t>(request.fill + 85 * i));
        picture.planes[i] = blocks[i].get();
        picture.strides[i] = static_cast<std::int32_t>(stride);
      }
    }
    if (nv12) {
      picture.planes[2] = request.poison_third ? kPoisonPlane : nullptr;
      picture.strides[2] = request.third_stride;
    }
    TRACE("DrawPicture(\"%s\"/%zu, %d, %s %dx%d, strides %d %d %d%s, turn %u%s)",
          key.identifier.c_str(), key.identifier.size(), key.source_type,
          nv12 ? "NV12" : "I420", request.width, request.height,
          picture.strides[0], picture.strides[1], picture.strides[2],
          request.packed ? " packed" : "", request.turn,
          request.mirror ? " mirrored" : "");
    // The C interface answers VZ_ERROR_NO_SUCH_SUBVIEW before the view.
    if (model_.IndexOf(key) < 0) return;

    const std::uint32_t taken_before = impl().stats().frames_taken;
    impl().DrawPicture(key.identifier, key.source_type, picture);
    CHECK(impl().stats().frames_taken - taken_before == 1u,
          "a picture for a sub-view was not kept");

    Picture& kept = pictures_[PairOf(key)];
    kept.nv12 = nv12;
    kept.width = static_cast<std::uint32_t>(w);
    kept.height = static_cast<std::uint32_t>(h);
    kept.turn = request.turn;
    kept.mirror = request.mirror;
    kept.bytes.resize(static_cast<std::size_t>(I420Bytes(w, h)));
    for (int i = 0; i < count; ++i) {
      for (std::size_t r = 0; r < shapes[i].rows; ++r) {
        std::memcpy(kept.bytes.data() + shapes[i].offset + r * shapes[i].row_bytes,
                    picture.planes[i] + r * static_cast<std::size_t>(picture.strides[i]),
                    shapes[i].row_bytes);
      }
    }
  }

  // vz_set_draw_path with one of its three values (it refuses others).
  void SetDrawPath(Input& in) {
    const std::int32_t path = in.Byte() % 3;
    if (!c_interface_) return;
    const bool had_objects = fake::LiveCount() != 0;
    TRACE("SetDrawPath(%d)", path);
    impl().SetDrawPath(path);
    const bool changed = path != path_choice_;
    path_choice_ = path;
    CHECK(fake::Calls().empty(), "SetDrawPath made a call");
    if (changed && had_objects) {
      CHECK(fake::LiveCount() == 0, "%zu objects alive after the path changed",
            fake::LiveCount());
    }
  }

  // vz_set_subview_color with values it accepts.
  void SetSubviewColor(Input& in) {
    const Key key = ReadKey(in);
    const auto matrix = static_cast<YuvMatrix>(in.Byte() % 3);
    const auto range = static_cast<YuvRange>(in.Byte() % 2);
    if (!c_interface_ || key.identifier.empty()) return;
    const bool answer = impl().SetSubviewColor(key.identifier, key.source_type, matrix, range);
    TRACE("SetSubviewColor(\"%s\"/%zu, %d, matrix %d, range %d) -> %d",
          key.identifier.c_str(), key.identifier.size(), key.source_type,
          static_cast<int>(matrix), static_cast<int>(range), answer);
    CHECK(answer == (model_.IndexOf(key) >= 0), "SetSubviewColor answered %d", answer);
    CHECK(fake::Journal().empty(), "SetSubviewColor reached the platform");
    if (answer) {
      const Subview* entry = impl().subviews().Find(key.identifier, key.source_type);
      CHECK(entry->matrix == matrix && entry->range == range, "the colour was not kept");
    }
  }

  // vz_snapshot: sizes and stride checked as it checks them (the window's
  // client area read through the platform as it reads it), into a buffer of
  // exactly (height - 1) x stride + 4 x width bytes.
  void Snapshot(Input& in) {
    const std::uint8_t pick_width = in.Byte();
    const std::uint8_t pick_height = in.Byte();
    const std::uint8_t pick_stride = in.Byte();
    const std::uint32_t num_width = pick_width >= 0xC0 ? in.Num() : 0;
    const std::uint32_t num_height = pick_height >= 0xC0 ? in.Num() : 0;
    const std::uint32_t num_stride = pick_stride >= 0xF0 ? in.Num() : 0;
    if (!c_interface_) return;
    std::int64_t client_width = 0;
    std::int64_t client_height = 0;
    for (std::size_t i = 0; i < windows_.size(); ++i) {
      if (windows_[i] == window_) {
        client_width = clients_[i].right;
        client_height = clients_[i].bottom;
      }
    }
    const auto side = [](std::uint8_t pick, std::uint32_t num, std::int64_t client) {
      if (pick < 0x40) return static_cast<std::uint32_t>(1 + pick % 64);
      if (pick < 0x80) return static_cast<std::uint32_t>(client);
      if (pick < 0xC0) return static_cast<std::uint32_t>(client - (pick & 7));
      return num;
    };
    const std::uint32_t width = side(pick_width, num_width, client_width);
    const std::uint32_t height = side(pick_height, num_height, client_height);
    const std::uint64_t row_bytes = 4ull * width;
    const std::uint64_t stride =
        row_bytes + (pick_stride < 0x80 ? 0 : pick_stride < 0xF0 ? (pick_stride & 63) : num_stride);
    TRACE("Snapshot(%ux%u, stride %llu)", width, height,
          static_cast<unsigned long long>(stride));
    if (stride > INT32_MAX || width == 0 || height == 0) return;  // refused
    const std::uint64_t size = (height - 1ull) * stride + row_bytes;
    if (size > kMaxSnapshotBytes) return;  // not asked for
    // As vz_snapshot checks the window before the view.
    const HWND window = impl().window();
    if (window == nullptr || !IsWindow(window)) return;
    RECT client{};
    if (!GetClientRect(window, &client)) return;
    if (static_cast<std::int64_t>(width) > std::int64_t{client.right} - client.left ||
        static_cast<std::int64_t>(height) > std::int64_t{client.bottom} - client.top) {
      return;
    }
    constexpr std::uint8_t kUntouched = 0x3C;
    std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[size]);
    std::memset(pixels.get(), kUntouched, size);
    const std::uint32_t passes_before = impl().stats().passes;
    const bool answer = impl().Snapshot(pixels.get(), static_cast<std::int32_t>(stride),
                                        width, height);
    TRACE("  -> %d", answer);
    CHECK(CountInJournal("Present") == 0, "a snapshot presented");
    CHECK(impl().stats().passes == passes_before, "a snapshot counted a pass");
    if (!answer) {
      for (std::uint64_t i = 0; i < size; ++i) {
        CHECK(pixels[i] == kUntouched, "a refused snapshot wrote byte %llu",
              static_cast<unsigned long long>(i));
      }
      return;
    }
    // Inside the back buffer what it holds, past it the background; every
    // pixel opaque, the bytes between rows untouched.
    const std::uint32_t inside_width = std::min(width, impl().back_buffer_width());
    const std::uint32_t inside_height = std::min(height, impl().back_buffer_height());
    for (std::uint32_t y = 0; y < height; ++y) {
      const std::uint8_t* row = pixels.get() + y * stride;
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint32_t value = x < inside_width && y < inside_height
                                        ? fake::BackBufferPixelAt(x, y)
                                        : background_;
        const std::uint8_t expected[4] = {static_cast<std::uint8_t>(value),
                                          static_cast<std::uint8_t>(value >> 8),
                                          static_cast<std::uint8_t>(value >> 16), 255};
        CHECK(std::memcmp(row + 4 * x, expected, 4) == 0,
              "snapshot pixel (%u, %u) of %ux%u (back buffer %ux%u)", x, y, width,
              height, impl().back_buffer_width(), impl().back_buffer_height());
      }
      if (y + 1 < height) {
        for (std::uint64_t i = row_bytes; i < stride; ++i) {
          CHECK(row[i] == kUntouched, "a snapshot wrote between rows %u and %u", y, y + 1);
        }
      }
    }
  }

  // vz_poll.
  void Poll() {
    if (!c_interface_) return;
    const std::int32_t next = impl().Poll();
    TRACE("Poll() -> %d", next);
    CHECK(next >= -1 && next <= static_cast<std::int32_t>(
                                    quillon::av::FrameSchedule::kIntervalMs),
          "Poll answered %d", next);
  }

  void ReleaseResources() {
    TRACE("ReleaseResources()");
    view_->ReleaseResources();
    CHECK(fake::LiveCount() == 0, "%zu objects alive after ReleaseResources",
          fake::LiveCount());
    CHECK(fake::Calls().empty(), "ReleaseResources made a call");
  }

  void DestroyView() {
    TRACE("Destroy()");
    view_->Destroy();
    view_ = nullptr;
    CHECK(fake::LiveCount() == 0, "%zu objects alive after Destroy",
          fake::LiveCount());
    CHECK(fake::Calls().empty(), "Destroy made a call");
  }

  void DestroyAndRecreate(Input& in) {
    const bool c_interface = in.Bit();
    DestroyView();
    model_.Clear();
    pictures_.clear();
    background_ = 0xFF000000u;
    window_ = nullptr;
    MakeView(c_interface);
  }

  // --- The platform ----------------------------------------------------------

  void Clock(Input& in) {
    switch (in.Byte() % 4) {
      case 3: {
        // Steps back a little, as another core's counter can.
        const std::uint32_t ms = in.Byte() % 64;
        const __int128 step = static_cast<__int128>(ms) * frequency_ / 1000;
        counter_ = static_cast<std::int64_t>(static_cast<std::uint64_t>(counter_) -
                                             static_cast<std::uint64_t>(step));
        TRACE("clock - %u ms", ms);
        break;
      }
      case 0: {
        // Moves on by a number of milliseconds at the fake's frequency.
        const std::uint32_t ms = in.Num();
        const __int128 step = static_cast<__int128>(ms) * frequency_ / 1000;
        counter_ = static_cast<std::int64_t>(static_cast<std::uint64_t>(counter_) +
                                             static_cast<std::uint64_t>(step));
        TRACE("clock + %u ms", ms);
        break;
      }
      case 1:
        counter_ = static_cast<std::int64_t>(in.Raw64());
        TRACE("counter = %lld", static_cast<long long>(counter_));
        break;
      default:
        switch (in.Byte() % 4) {
          case 0: frequency_ = 0; break;
          case 1: frequency_ = -1; break;
          case 2: frequency_ = static_cast<std::int64_t>(in.Raw64()); break;
          default: frequency_ = 1000 * (1 + std::int64_t{in.Byte()}); break;
        }
        fake::SetFrequency(frequency_);
        TRACE("frequency = %lld", static_cast<long long>(frequency_));
        break;
    }
    fake::SetCounter(counter_);
  }

  void Fault(Input& in) {
    switch (in.Byte() % 3) {
      case 0: {
        const char* method = kMethods[in.Byte() % kMethodCount];
        const int nth = calls_[method] + 1 + in.Byte() % 4;
        const HRESULT result = ReadResult(in);
        TRACE("fault: call %d of %s answers 0x%08x", nth, method,
              static_cast<unsigned>(result));
        fake::FailCall(method, nth, result);
        break;
      }
      case 1: {
        const long nth = fake::FailableCallCount() + 1 + in.Byte() % 32;
        TRACE("fault: failable call %ld fails", nth);
        fake::FailNthFailableCall(nth);
        break;
      }
      default: {
        const HRESULT result = ReadResult(in);
        TRACE("fault: TestCooperativeLevel queued 0x%08x",
              static_cast<unsigned>(result));
        fake::QueueCooperativeLevel(result);
        break;
      }
    }
  }

  void Window(Input& in) {
    const std::uint8_t pick = in.Byte();
    const std::size_t i = in.Byte() % windows_.size();
    switch (pick % 3) {
      case 0: {
        if (windows_.size() >= kMaxWindows) return;
        const LONG width = in.SignedNum();
        const LONG height = in.SignedNum();
        windows_.push_back(fake::NewWindow(width, height));
        open_.push_back(true);
        clients_.push_back(RECT{0, 0, width, height});
        TRACE("window %zu made, %d x %d", windows_.size() - 1, width, height);
        break;
      }
      case 1:
        fake::CloseWindow(windows_[i]);
        open_[i] = false;
        TRACE("window %zu closed", i);
        break;
      default: {
        const LONG width = in.SignedNum();
        const LONG height = in.SignedNum();
        if (!open_[i]) return;  // the fake would open it again
        fake::SetClientSize(windows_[i], width, height);
        clients_[i] = RECT{0, 0, width, height};
        TRACE("window %zu resized to %d x %d", i, width, height);
        break;
      }
    }
  }

  void Setting(Input& in) {
    switch (in.Byte() % 13) {
      case 0: {
        const std::size_t padding = in.Byte() % 65;
        fake::SetPitchPadding(padding);
        TRACE("pitch padding %zu", padding);
        break;
      }
      case 1: {
        const DWORD caps = in.Num();
        fake::SetDevCaps(caps);
        TRACE("device caps 0x%x", caps);
        break;
      }
      case 2: {
        static const D3DFORMAT kFormats[] = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8,
                                             D3DFMT_R5G6B5, D3DFMT_UNKNOWN};
        const D3DFORMAT format = kFormats[in.Byte() % 4];
        fake::SetDisplayFormat(format);
        TRACE("display format %u", static_cast<unsigned>(format));
        break;
      }
      case 3: {
        const std::uint8_t mask = in.Byte();
        std::vector<D3DFORMAT> formats;
        if ((mask & 1) != 0) formats.push_back(D3DFMT_X8R8G8B8);
        if ((mask & 2) != 0) formats.push_back(D3DFMT_A8R8G8B8);
        if ((mask & 4) != 0) formats.push_back(D3DFMT_R5G6B5);
        fake::SetConvertibleFormats(formats);
        TRACE("convertible formats mask %u", mask & 7u);
        break;
      }
      case 4: {
        const bool allowed = in.Bit();
        fake::SetCreateDeviceWithoutWindow(allowed);
        TRACE("device without window %s", allowed ? "allowed" : "refused");
        break;
      }
      case 5:
        // The C interface's view: render mode 3 draws as cover, rotation
        // codes may carry the mirror bit. Until the view is made anew.
        impl().EnableExtensions();
        extensions_ = true;
        TRACE("extensions enabled");
        break;
      // What the shader path asks of a device.
      case 6: {
        static const DWORD kVersions[] = {0, D3DPS_VERSION(1, 4), D3DPS_VERSION(2, 0),
                                          D3DPS_VERSION(3, 0)};
        const std::uint8_t pick = in.Byte();
        const DWORD version = pick < 0xF0 ? kVersions[pick % 4] : in.Num();
        adapter_.pixel_shader_version = version;
        adapter_.Apply();
        TRACE("pixel shader version 0x%x", version);
        break;
      }
      case 7: {
        const std::uint8_t mask = in.Byte();
        std::vector<D3DFORMAT> formats;
        if ((mask & 1) != 0) formats.push_back(D3DFMT_L8);
        if ((mask & 2) != 0) formats.push_back(D3DFMT_A8L8);
        if ((mask & 4) != 0) formats.push_back(D3DFMT_X8R8G8B8);
        if ((mask & 8) != 0) formats.push_back(D3DFMT_A8R8G8B8);
        adapter_.texture_formats = formats;
        adapter_.Apply();
        TRACE("texture formats mask %u", mask & 15u);
        break;
      }
      case 8: {
        const std::uint8_t pick = in.Byte();
        DWORD caps = 0;
        if (pick >= 0xF0) {
          caps = in.Num();
        } else {
          if ((pick & 1) != 0) caps |= D3DPTEXTURECAPS_POW2;
          if ((pick & 2) != 0) caps |= D3DPTEXTURECAPS_NONPOW2CONDITIONAL;
          if ((pick & 4) != 0) caps |= D3DPTEXTURECAPS_SQUAREONLY;
        }
        adapter_.texture_caps = caps;
        adapter_.Apply();
        TRACE("texture caps 0x%x", caps);
        break;
      }
      case 9: {
        // The largest texture, and so the largest back buffer (0: the
        // device tells none).
        static const DWORD kSizes[] = {kMaxTextureSize, 2048, 640, 64, 16, 2, 1, 0};
        const DWORD width = kSizes[in.Byte() % 8];
        const DWORD height = kSizes[in.Byte() % 8];
        adapter_.max_texture_width = width;
        adapter_.max_texture_height = height;
        adapter_.Apply();
        TRACE("largest texture %u x %u", width, height);
        break;
      }
      case 10: {
        static const int kScreens[][2] = {{1920, 1080}, {0, 0}, {640, 480},
                                          {3840, 1080}, {1, 1}, {-5, 7}};
        const std::uint8_t pick = in.Byte() % 6;
        fake::SetVirtualScreen(kScreens[pick][0], kScreens[pick][1]);
        TRACE("virtual screen %d x %d", kScreens[pick][0], kScreens[pick][1]);
        break;
      }
      case 11: {
        // CreateDevice refuses back buffers past this (0 x 0: no limit).
        static const UINT kLimits[][2] = {{0, 0}, {1920, 1080}, {640, 480}, {100, 4096}};
        const std::uint8_t pick = in.Byte() % 4;
        fake::SetBackBufferLimit(kLimits[pick][0], kLimits[pick][1]);
        TRACE("back buffer limit %u x %u", kLimits[pick][0], kLimits[pick][1]);
        break;
      }
      default: {
        // Presents as Wine loses them: until the message loop has run since
        // the device was made, or while the device is young.
        const std::uint8_t pick = in.Byte();
        fake::HoldMessageLoop((pick & 1) != 0);
        fake::LosePresentsBeforeMessageLoop((pick & 2) != 0);
        fake::LosePresentsOfDevicesYoungerThan((pick & 4) != 0 ? 150 : 0);
        if ((pick & 8) != 0) fake::RunMessageLoop();
        TRACE("message loop %s, presents lost%s%s%s", (pick & 1) != 0 ? "held" : "running",
              (pick & 2) != 0 ? " before the loop ran" : "",
              (pick & 4) != 0 ? " on young devices" : "", (pick & 8) != 0 ? ", loop ran" : "");
        break;
      }
    }
  }

  // --- Checks ----------------------------------------------------------------

  void CheckInvariants(bool check_guards) {
    const auto& entries = impl().subviews().entries();
    const auto& expected = model_.entries();
    CHECK(view_->GetViewKind() == 1, "view kind");
    CHECK(view_->GetSubviewCount() == static_cast<std::int32_t>(entries.size()),
          "GetSubviewCount disagrees with the registry");
    CHECK(entries.size() == expected.size(), "%zu entries, %zu expected",
          entries.size(), expected.size());
    const std::uint32_t path = impl().draw_path();
    // The references each object's owners hold, by journal name.
    std::map<std::string, ULONG> held;
    std::size_t full_views = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const Subview& entry = entries[i];
      CHECK(!entry.identifier.empty(), "entry %zu has an empty identifier", i);
      if (i > 0) {
        CHECK(entries[i - 1].layout.z_order <= entry.layout.z_order,
              "entries %zu and %zu out of z_order (%u > %u)", i - 1, i,
              entries[i - 1].layout.z_order, entry.layout.z_order);
      }
      for (std::size_t j = 0; j < i; ++j) {
        CHECK(entries[j].identifier != entry.identifier ||
                  entries[j].source_type != entry.source_type,
              "entries %zu and %zu share a key", j, i);
      }
      full_views += entry.layout.full_view ? 1 : 0;
      CHECK(entry.identifier == expected[i].identifier &&
                entry.source_type == expected[i].source_type,
            "entry %zu is \"%s\"/%d, expected \"%s\"/%d", i,
            entry.identifier.c_str(), entry.source_type,
            expected[i].identifier.c_str(), expected[i].source_type);
      CHECK(SameLayout(entry.layout, expected[i].layout),
            "entry %zu has another layout than was set", i);
      if (entry.surface) {
        IDirect3DSurface9* surface = entry.surface.Get();
        ++held[fake::NameOf(surface)];
        CHECK(path == D3DVideoRootView::kPathSurface,
              "entry %zu holds a surface, the device draws with path %u", i, path);
        const fake::SurfaceInfo info = fake::InfoOf(surface);
        CHECK(!info.back_buffer, "entry %zu holds the back buffer", i);
        CHECK(info.width == entry.surface_width && info.height == entry.surface_height,
              "entry %zu's surface is %ux%u, recorded %ux%u", i, info.width,
              info.height, entry.surface_width, entry.surface_height);
        CHECK(entry.KeptTurned(), "entry %zu holds a surface and a picture as sent", i);
        // Frames never hold the guard byte (FillPicture), nor do the zeros
        // of a grown frame_bytes: a surface showing it was never filled. One
        // whose locks were all refused is kept unfilled, but never drawn.
        const std::uint8_t* bits = fake::BitsOf(surface);
        if (entry.surface_frame != 0) {
          CHECK(bits[0] != fake::kGuardByte &&
                    bits[(info.height - 1) * info.pitch] != fake::kGuardByte,
                "entry %zu's surface is said to hold a picture but was never filled", i);
        } else {
          const std::string drawn = "StretchRect(" + fake::NameOf(surface) + ",";
          for (const std::string& line : fake::Journal()) {
            CHECK(!StartsWith(line, drawn.c_str()), "entry %zu's unfilled surface was drawn", i);
          }
        }
        CHECK(entry.frame_bytes.size() >=
                  I420Bytes(entry.surface_width, entry.surface_height),
              "entry %zu keeps %zu bytes for a %ux%u surface", i,
              entry.frame_bytes.size(), entry.surface_width, entry.surface_height);
      }
      CheckTextures(i, entry, path, check_guards, &held);
      CheckKeptPicture(i, entry, check_guards);
    }
    CHECK(full_views <= 1, "%zu full views", full_views);

    // The ledger: every object alive is held by its owners, each of its
    // references accounted: a sub-view's surface and textures by the
    // sub-view, the device and the Direct3D object by the view, and what a
    // device has bound (textures, a pixel shader) by that device too. The
    // shader path holds its two pixel shaders while its device lives.
    IDirect3DDevice9* device = impl().device();
    const bool has_d3d = impl().d3d() != nullptr;
    CHECK(device == nullptr || has_d3d, "a device without its Direct3D object");
    if (has_d3d) ++held[fake::NameOf(impl().d3d())];
    std::string bound_shader;
    if (device != nullptr) {
      ++held[fake::NameOf(device)];
      for (DWORD stage = 0; stage < 16; ++stage) {
        if (IDirect3DTexture9* bound = fake::BoundTexture(stage, device)) {
          ++held[fake::NameOf(bound)];
        }
      }
      if (IDirect3DPixelShader9* shader = fake::BoundPixelShader(device)) {
        bound_shader = fake::NameOf(shader);
      }
    }
    std::size_t back_buffers = 0;
    std::size_t pixel_shaders = 0;
    for (const fake::LiveObject& object : fake::LiveObjects()) {
      if (StartsWith(object.name, "backbuffer#")) {
        ++back_buffers;  // the device's own
        CHECK(object.references == 1, "%s has %u references", object.name.c_str(),
              object.references);
        continue;
      }
      if (StartsWith(object.name, "pixelshader#")) {
        ++pixel_shaders;
        const ULONG owners = 1 + (object.name == bound_shader ? 1u : 0u);
        CHECK(object.references == owners, "%s has %u references, %u held",
              object.name.c_str(), object.references, owners);
        continue;
      }
      const auto owners = held.find(object.name);
      CHECK(owners != held.end(), "%s is alive (%u references), held by no one",
            object.name.c_str(), object.references);
      CHECK(object.references == owners->second, "%s has %u references, %u held",
            object.name.c_str(), object.references, owners->second);
      held.erase(owners);
    }
    CHECK(held.empty(), "%s is held, not alive", held.empty() ? "" : held.begin()->first.c_str());
    CHECK(back_buffers <= (device != nullptr ? 1u : 0u), "%zu back buffers alive", back_buffers);
    CHECK(pixel_shaders == (path == D3DVideoRootView::kPathShader ? 2u : 0u),
          "%zu pixel shaders alive, the device draws with path %u", pixel_shaders, path);
    CHECK(c_interface_ || path != D3DVideoRootView::kPathShader,
          "the C++ interface's view drew with shaders");
    if (check_guards) {
      CHECK(fake::AllGuardsIntact(), "a surface's or texture's guard bytes were written");
    }
    CheckDraws();

    CHECK(impl().background_color() == background_, "background 0x%08x",
          impl().background_color());
    CHECK(impl().window() == window_, "stored window changed");
  }

  // A sub-view's textures: all its planes or none, each made as the shader
  // path makes them for the picture they were made for, held once, filled
  // before they are said to hold a picture, never drawn unfilled, and
  // holding the kept copy when they are said to hold the newest picture.
  void CheckTextures(std::size_t i, const Subview& entry, std::uint32_t path,
                     bool check_contents, std::map<std::string, ULONG>* held) {
    if (!entry.planes[0] && !entry.planes[1] && !entry.planes[2]) return;
    CHECK(path == D3DVideoRootView::kPathShader,
          "entry %zu holds textures, the device draws with path %u", i, path);
    CHECK(!entry.surface, "entry %zu holds a surface and textures", i);
    CHECK(entry.planes[0] && entry.planes[1] &&
              (entry.planes_nv12 ? !entry.planes[2] : static_cast<bool>(entry.planes[2])),
          "entry %zu holds textures %d %d %d for %s", i, static_cast<bool>(entry.planes[0]),
          static_cast<bool>(entry.planes[1]), static_cast<bool>(entry.planes[2]),
          entry.planes_nv12 ? "NV12" : "I420");
    PlaneShape shapes[3];
    const int count = PlaneShapes(entry.planes_nv12, entry.planes_width,
                                  entry.planes_height, shapes);
    // Whether the textures hold the newest picture, kept in frame_bytes.
    const bool newest = entry.surface_frame != 0 &&
                        entry.surface_frame == entry.stats.frames_taken;
    if (newest) {
      CHECK(entry.planes_nv12 == entry.kept_nv12 &&
                entry.planes_width == entry.kept_width() &&
                entry.planes_height == entry.kept_height(),
            "entry %zu's textures, said to hold its newest picture, were made for "
            "another (%ux%u %s, kept %ux%u %s)", i, entry.planes_width,
            entry.planes_height, entry.planes_nv12 ? "NV12" : "I420", entry.kept_width(),
            entry.kept_height(), entry.kept_nv12 ? "NV12" : "I420");
    }
    for (int k = 0; k < count; ++k) {
      IDirect3DTexture9* texture = entry.planes[k].Get();
      const std::string name = fake::NameOf(texture);
      ++(*held)[name];
      const fake::TextureInfo info = fake::InfoOf(texture);
      const bool two_bytes = entry.planes_nv12 && k == 1;
      CHECK(info.format == (two_bytes ? D3DFMT_A8L8 : D3DFMT_L8) &&
                static_cast<std::size_t>(info.width) * (two_bytes ? 2 : 1) ==
                    shapes[k].row_bytes &&
                info.height == shapes[k].rows && info.usage == D3DUSAGE_DYNAMIC &&
                info.pool == D3DPOOL_DEFAULT,
            "entry %zu's texture %d (%s) is %ux%u of format %u, usage 0x%x, pool %u", i, k,
            name.c_str(), info.width, info.height, static_cast<unsigned>(info.format),
            info.usage, static_cast<unsigned>(info.pool));
      for (std::size_t j = 0; j < i; ++j) {
        for (const auto& other : impl().subviews().entries()[j].planes) {
          CHECK(other.Get() != texture, "entries %zu and %zu share a texture", j, i);
        }
      }
      const std::uint8_t* bits = fake::BitsOf(texture);
      if (entry.surface_frame != 0) {
        CHECK(bits[0] != fake::kGuardByte &&
                  bits[(info.height - 1) * info.pitch] != fake::kGuardByte,
              "entry %zu's texture %d is said to hold a picture but was never filled", i, k);
      } else {
        for (const fake::Draw& draw : fake::Draws()) {
          for (const std::string& bound : draw.textures) {
            CHECK(bound != name, "entry %zu's unfilled texture %d was drawn", i, k);
          }
        }
      }
      if (newest && check_contents) {
        const long row = TextureMismatch(
            texture, entry.frame_bytes.data() + shapes[k].offset, shapes[k], two_bytes);
        CHECK(row < 0, "entry %zu's texture %d does not hold its newest picture (row %ld)",
              i, k, row);
      }
    }
  }

  // A sub-view holds a picture exactly when it was given one (and no frame
  // with an unknown code since), at that picture's turned size, kept as sent
  // or turned into I420 and nothing else; kept as sent, the bytes are the
  // picture's.
  void CheckKeptPicture(std::size_t i, const Subview& entry, bool check_contents) {
    const auto found = pictures_.find({entry.identifier, entry.source_type});
    if (found == pictures_.end()) {
      CHECK(entry.surface_width == 0 || entry.surface_height == 0,
            "entry %zu holds a %ux%u picture it was never given", i, entry.surface_width,
            entry.surface_height);
      return;
    }
    const Picture& picture = found->second;
    CHECK(entry.stats.frames_taken != 0, "entry %zu took no picture", i);
    CHECK(entry.surface_width == picture.turned_width() &&
              entry.surface_height == picture.turned_height(),
          "entry %zu records %ux%u for a %ux%u picture turned by %u", i,
          entry.surface_width, entry.surface_height, picture.width, picture.height,
          picture.turn);
    const Form form = FormOf(entry, picture);
    CHECK(form != Form::kNeither,
          "entry %zu keeps its picture as %s turned by %u%s, sent as %s turned by %u%s", i,
          entry.kept_nv12 ? "NV12" : "I420", entry.kept_turn,
          entry.kept_mirror ? " mirrored" : "", picture.nv12 ? "NV12" : "I420",
          picture.turn, picture.mirror ? " mirrored" : "");
    CHECK(c_interface_ || form == Form::kTurned || entry.KeptTurned(),
          "the C++ interface's entry %zu keeps its picture unturned", i);
    CHECK(entry.frame_bytes.size() >= picture.bytes.size(),
          "entry %zu keeps %zu bytes of a %zu-byte picture", i, entry.frame_bytes.size(),
          picture.bytes.size());
    if (check_contents && form == Form::kAsSent) {
      CHECK(std::memcmp(entry.frame_bytes.data(), picture.bytes.data(),
                        picture.bytes.size()) == 0,
            "entry %zu's kept copy is not its newest picture (byte %zu of %zu)", i,
            FirstDifference(entry.frame_bytes.data(), picture.bytes.data(),
                            picture.bytes.size()),
            picture.bytes.size());
    }
  }

  // Every quad the shader path drew in the operation: two triangles of
  // pre-transformed vertices inside the back buffer (half a pixel up and
  // left), sampling inside the textures.
  void CheckDraws() {
    const float width = static_cast<float>(impl().back_buffer_width());
    const float height = static_cast<float>(impl().back_buffer_height());
    constexpr float kSlack = 1e-5f;
    for (const fake::Draw& draw : fake::Draws()) {
      CHECK(draw.type == D3DPT_TRIANGLESTRIP && draw.primitive_count == 2 &&
                draw.stride == 24 && draw.vertices.size() == 24,
            "a draw of type %d, %u primitives, stride %u", static_cast<int>(draw.type),
            draw.primitive_count, draw.stride);
      for (std::size_t v = 0; v < 4; ++v) {
        const float* vertex = &draw.vertices[6 * v];
        for (int k = 0; k < 6; ++k) {
          CHECK(std::isfinite(vertex[k]), "vertex %zu's field %d is %g", v, k,
                static_cast<double>(vertex[k]));
        }
        CHECK(vertex[0] >= -0.5f && vertex[0] <= width - 0.5f && vertex[1] >= -0.5f &&
                  vertex[1] <= height - 0.5f && vertex[2] == 0.0f && vertex[3] == 1.0f,
              "vertex %zu at (%g, %g, %g, %g) in a %gx%g back buffer", v,
              static_cast<double>(vertex[0]), static_cast<double>(vertex[1]),
              static_cast<double>(vertex[2]), static_cast<double>(vertex[3]),
              static_cast<double>(width), static_cast<double>(height));
        CHECK(vertex[4] >= -kSlack && vertex[4] <= 1 + kSlack && vertex[5] >= -kSlack &&
                  vertex[5] <= 1 + kSlack,
              "vertex %zu samples (%g, %g)", v, static_cast<double>(vertex[4]),
              static_cast<double>(vertex[5]));
      }
    }
  }

  // Every sub-view given a picture shows its newest one: the kept copy is
  // that picture in its form, and the textures (a shader device) or the
  // surface (a surface device) hold it.
  void CheckNewestFramesShow(const char* when) {
    const std::uint32_t path = impl().draw_path();
    const auto& entries = impl().subviews().entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const Subview& entry = entries[i];
      const auto found = pictures_.find({entry.identifier, entry.source_type});
      if (found == pictures_.end()) continue;
      const Picture& picture = found->second;
      const Form form = FormOf(entry, picture);
      CHECK(form != Form::kNeither, "%s: entry %zu keeps its picture in no known form",
            when, i);
      const std::vector<std::uint8_t> turned =
          form == Form::kTurned || path == D3DVideoRootView::kPathSurface
              ? TurnedI420(picture)
              : std::vector<std::uint8_t>();
      const std::vector<std::uint8_t>& kept =
          form == Form::kAsSent ? picture.bytes : turned;
      CHECK(std::memcmp(entry.frame_bytes.data(), kept.data(), kept.size()) == 0,
            "%s: entry %zu's kept copy is not its newest picture %s (byte %zu of %zu)", when,
            i, form == Form::kAsSent ? "as sent" : "turned",
            FirstDifference(entry.frame_bytes.data(), kept.data(), kept.size()), kept.size());
      if (path == D3DVideoRootView::kPathShader) {
        // No texture holds a picture larger than the device's largest.
        if (entry.kept_width() > adapter_.max_texture_width ||
            entry.kept_height() > adapter_.max_texture_height) {
          continue;
        }
        CHECK(entry.planes[0], "%s: entry %zu has no textures", when, i);
        CHECK(entry.surface_frame == entry.stats.frames_taken,
              "%s: entry %zu's textures hold picture %llu, its newest is %llu", when, i,
              static_cast<unsigned long long>(entry.surface_frame),
              static_cast<unsigned long long>(entry.stats.frames_taken));
        PlaneShape shapes[3];
        const int count =
            PlaneShapes(entry.kept_nv12, entry.kept_width(), entry.kept_height(), shapes);
        for (int k = 0; k < count; ++k) {
          const long row = TextureMismatch(entry.planes[k].Get(), kept.data() + shapes[k].offset,
                                           shapes[k], entry.kept_nv12 && k == 1);
          CHECK(row < 0, "%s: entry %zu's texture %d does not hold its newest picture (row %ld)",
                when, i, k, row);
        }
      } else {
        CHECK(entry.KeptTurned(), "%s: entry %zu's picture is not turned for its surface",
              when, i);
        CHECK(entry.surface, "%s: entry %zu (%ux%u) has no surface", when, i,
              entry.surface_width, entry.surface_height);
        CHECK(fake::SurfaceHolds(entry.surface.Get(), turned.data(), turned.size(),
                                 entry.surface_width, entry.surface_height),
              "%s: entry %zu's surface does not hold its newest picture", when, i);
      }
    }
  }

  // Liveness: the faults stop and the platform can draw (a live window, a
  // convertible display format, back buffers of any size, a device that can
  // draw with shaders where only they were asked for, a sane clock). After the longest retry delay
  // has passed on the fake's clock, a refresh brings back every kept
  // picture; then one picture per sub-view and a refresh show those.
  void CheckLiveness() {
    TRACE("liveness: faults stop");
    fake::RestartScript();
    fake::SetDisplayFormat(D3DFMT_X8R8G8B8);
    fake::SetConvertibleFormats({D3DFMT_X8R8G8B8});
    fake::SetBackBufferLimit(0, 0);
    // A device alive keeps the adapter it was made on; a new one gets a
    // sane adapter, one that draws with shaders where only they were asked
    // for.
    if (impl().device() != nullptr) {
      adapter_ = device_adapter_;
    } else {
      adapter_.max_texture_width = kMaxTextureSize;
      adapter_.max_texture_height = kMaxTextureSize;
      if (c_interface_ && path_choice_ == D3DVideoRootView::kPathShader) {
        adapter_ = AdapterSettings();
      }
    }
    adapter_.Apply();
    frequency_ = 1000000;
    fake::SetFrequency(frequency_);
    quillon::av::ForgetCounterFrequencyForTesting();
    bool window_open = false;
    for (std::size_t i = 0; i < windows_.size(); ++i) {
      window_open = window_open || (windows_[i] == window_ && open_[i]);
    }
    if (!window_open) {
      // A host attaches a live window; only then can a device be made.
      windows_.push_back(fake::NewWindow(640, 480));
      open_.push_back(true);
      clients_.push_back(RECT{0, 0, 640, 480});
      CHECK(AttachAsHost(windows_.back()), "a new window was refused");
    }
    const auto wait_and_refresh = [&] {
      counter_ = static_cast<std::int64_t>(static_cast<std::uint64_t>(counter_) +
                                           31000000u);  // 31 s at 1 MHz
      fake::SetCounter(counter_);
      view_->RemoveSubview("liveness", 12345, true);
      CheckDraws();
      CountAndClearJournal();
    };
    // The first wait may fall short of a delay timed on another clock (the
    // frequency changed); the second cannot.
    wait_and_refresh();
    wait_and_refresh();
    CHECK(impl().device() != nullptr, "no device once the platform can draw");
    CheckNewestFramesShow("after the retry delay and a refresh");

    std::vector<Key> keys;
    for (const Subview& entry : impl().subviews().entries()) {
      keys.push_back({entry.identifier, entry.source_type});
    }
    std::uint8_t seed = 1;
    for (const Key& key : keys) {
      counter_ += 40000;
      fake::SetCounter(counter_);
      if (c_interface_) {
        // Each format, turn and mirror, padded and packed strides.
        PictureRequest request;
        request.nv12 = seed % 2 == 0;
        request.width = 16;
        request.height = 8;
        request.turn = seed % 4u;
        request.mirror = (seed / 4) % 2 == 1;
        request.packed = seed % 5 == 0;
        request.padding[0] = 7 * (seed % 3);
        request.padding[1] = seed % 4;
        request.padding[2] = 64 * (seed % 2);
        request.fill = seed++;
        SendPicture(key, request);
        continue;
      }
      std::vector<std::uint8_t> bytes(I420Bytes(16, 8));
      FillPicture(bytes.data(), static_cast<std::uint32_t>(bytes.size()), seed++);
      VideoFrame frame{};
      frame.identifier = key.identifier;
      frame.source_type = key.source_type;
      frame.width = 16;
      frame.height = 8;
      frame.data_size = static_cast<std::uint32_t>(bytes.size());
      frame.data = bytes.data();
      view_->DrawFrame(&frame);
      Picture& picture = pictures_[PairOf(key)];
      picture = Picture{false, 16, 8, 0, false, bytes};
    }
    view_->RemoveSubview("liveness", 12345, true);
    CheckDraws();
    CountAndClearJournal();
    for (const Subview& entry : impl().subviews().entries()) {
      const Picture& picture = pictures_[{entry.identifier, entry.source_type}];
      CHECK(entry.stats.frames_taken != 0 && entry.surface_width == picture.turned_width() &&
                entry.surface_height == picture.turned_height(),
            "a sub-view did not take its picture");
    }
    CheckNewestFramesShow("after a picture each and a refresh");
    CheckInvariants(true);
  }

  static std::size_t CountInJournal(const char* method) {
    std::size_t count = 0;
    for (const std::string& line : fake::Journal()) count += StartsWith(line, method) ? 1 : 0;
    return count;
  }

  // Keeps the per-method call counts (for scheduling "the next n-th call"
  // faults) and empties the journal, so that it never grows across calls.
  void CountAndClearJournal() {
    for (const std::string& line : fake::Journal()) {
      if (StartsWith(line, "AddRef(") || StartsWith(line, "Release(")) continue;
      ++calls_[line.substr(0, line.find('('))];
    }
    fake::ClearJournal();
  }

  AVVideoRootView* view_ = nullptr;
  RegistryModel model_;
  // The newest picture each sub-view was given.
  std::map<KeyPair, Picture> pictures_;
  D3DCOLOR background_ = 0xFF000000u;
  HWND window_ = nullptr;
  bool extensions_ = false;  // EnableExtensions since the view was made
  bool c_interface_ = false;  // the view was made as the C interface makes it
  std::int32_t path_choice_ = D3DVideoRootView::kPathAuto;
  std::vector<HWND> windows_;
  std::vector<bool> open_;
  std::vector<RECT> clients_;  // the client areas as last set
  AdapterSettings adapter_;         // as the fake answers now
  AdapterSettings device_adapter_;  // as it answered when the device was made
  std::string device_name_ = "null";
  std::map<std::string, int> calls_;
  std::int64_t frequency_ = 1000000;  // the fake's defaults
  std::int64_t counter_ = 10000000;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fake::Reset();
  quillon::av::ForgetCounterFrequencyForTesting();
  // The pixel kernels of this run, from the input's last byte (read, not
  // consumed): the plain set, SSE2, or the best this processor has.
  const std::uint32_t kernel_masks[] = {0, quillon::av::kCpuSse2,
                                        quillon::av::kCpuAllFeatures};
  quillon::av::MaskCpuFeaturesForTesting(
      kernel_masks[size == 0 ? 2 : data[size - 1] % 3]);
  operation_number = 0;
  Input in(data, size);
  Session session;
  session.Run(in);
  return 0;
}
