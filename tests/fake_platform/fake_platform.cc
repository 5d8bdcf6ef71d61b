#include "fake_platform.h"

// The library's reset of its process-wide device tries. Weak: a build that
// links the library as a shared object (the packaged consumer) does not see
// it, and then each process starts with its own anyway.
namespace quillon {
namespace av {
void ForgetDeviceTriesForTesting() __attribute__((weak));
}  // namespace av
}  // namespace quillon

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fake {
namespace {

class FakeObject;

struct State {
  std::vector<std::string> journal;
  std::vector<FakeObject*> live;  // in order of creation
  int next_id = 1;
  int next_window = 1;

  std::map<std::string, int> calls_per_method;
  std::map<std::string, std::map<int, HRESULT>> fail_nth;
  std::map<std::string, HRESULT> fail_always;
  long fail_nth_failable = 0;
  long failable_calls = 0;
  std::vector<HRESULT> cooperative_queue;
  std::map<std::string, LONGLONG> advance_on_call;

  D3DFORMAT display_format = D3DFMT_X8R8G8B8;
  std::vector<D3DFORMAT> convertible = {D3DFMT_X8R8G8B8};
  DWORD dev_caps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  DWORD max_texture_width = 16384;
  DWORD max_texture_height = 16384;
  DWORD pixel_shader_version = 0;
  DWORD texture_caps = 0;
  std::vector<D3DFORMAT> texture_formats = {D3DFMT_L8, D3DFMT_A8L8};
  std::vector<Draw> draws;
  bool create_device_without_window = false;
  UINT back_buffer_limit_width = 0;
  UINT back_buffer_limit_height = 0;
  std::size_t pitch_padding = 32;
  bool quiet = false;

  int virtual_screen_width = 1920;
  int virtual_screen_height = 1080;
  std::map<HWND, RECT> windows;
  std::map<HWND, int> window_ids;
  LONG message_time = 0;
  bool message_loop_between_calls = true;
  bool lose_presents_before_loop = false;
  std::uint64_t lose_presents_younger_than_ms = 0;
  std::size_t presents_seen = 0;
  bool last_present_seen = false;
  LONGLONG frequency = 1000000;
  LONGLONG counter = 10000000;  // 10 s: the first frame composes
};

// Depth of the fake's own calls that make objects (the only ones that
// allocate while quiet).
int platform_depth = 0;
struct PlatformScope {
  PlatformScope() { ++platform_depth; }
  ~PlatformScope() { --platform_depth; }
  PlatformScope(const PlatformScope&) = delete;
  PlatformScope& operator=(const PlatformScope&) = delete;
};

State& S() {
  static State* state = new State();  // outlives every static object
  return *state;
}

// The counter in whole milliseconds (the fake's clock, as tests set it),
// modulo 2^64 for the counters a fuzzer sets.
std::uint64_t NowMs() {
  const State& s = S();
  if (s.frequency <= 0 || s.counter < 0) return 0;
  const auto count = static_cast<unsigned __int128>(s.counter);
  return static_cast<std::uint64_t>(count * 1000 / static_cast<unsigned __int128>(s.frequency));
}

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

std::string RectText(const RECT* rect) {
  if (rect == nullptr) return "null";
  return "{" + std::to_string(rect->left) + "," + std::to_string(rect->top) +
         "," + std::to_string(rect->right) + "," +
         std::to_string(rect->bottom) + "}";
}

std::string FormatText(D3DFORMAT format) {
  if (static_cast<std::uint32_t>(format) == MAKEFOURCC('Y', 'V', '1', '2')) {
    return "YV12";
  }
  if (format == D3DFMT_L8) return "L8";
  if (format == D3DFMT_A8L8) return "A8L8";
  return std::to_string(static_cast<std::uint32_t>(format));
}

std::string WindowText(HWND window) {
  if (window == nullptr) return "null";
  auto found = S().window_ids.find(window);
  if (found == S().window_ids.end()) return "hwnd?";
  return "hwnd#" + std::to_string(found->second);
}

void Log(const std::string& line) {
  if (!S().quiet) S().journal.push_back(line);
}

// Counts the call and answers the scripted failure, or S_OK.
HRESULT Scripted(const char* method) {
  State& s = S();
  if (!s.advance_on_call.empty()) {
    auto advance = s.advance_on_call.find(method);
    if (advance != s.advance_on_call.end()) s.counter += advance->second;
  }
  if (s.quiet) return S_OK;
  const int nth = ++s.calls_per_method[method];
  const long failable = ++s.failable_calls;
  if (s.fail_nth_failable != 0 && failable == s.fail_nth_failable) {
    return std::strcmp(method, "TestCooperativeLevel") == 0 ? D3DERR_DEVICELOST : E_FAIL;
  }
  auto per_method = s.fail_nth.find(method);
  if (per_method != s.fail_nth.end()) {
    auto hit = per_method->second.find(nth);
    if (hit != per_method->second.end()) return hit->second;
  }
  auto always = s.fail_always.find(method);
  if (always != s.fail_always.end()) return always->second;
  return S_OK;
}

class FakeObject {
 public:
  explicit FakeObject(std::string kind)
      : name_(kind + "#" + std::to_string(S().next_id++)) {
    S().live.push_back(this);
  }
  virtual ~FakeObject() {
    auto& live = S().live;
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
  }
  FakeObject(const FakeObject&) = delete;
  FakeObject& operator=(const FakeObject&) = delete;

  const std::string& name() const { return name_; }
  ULONG references() const { return references_; }
  ULONG DoAddRef() {
    if (!S().quiet) Log("AddRef(" + name_ + ")");
    return ++references_;
  }
  ULONG DoRelease() {
    if (!S().quiet) Log("Release(" + name_ + ")");
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  // The references Direct3D objects hold on each other (a device on its
  // bound textures): counted, not journalled.
  void Hold() { ++references_; }
  void Drop() {
    if (--references_ == 0) delete this;
  }
  virtual const void* interface_pointer() const = 0;

 private:
  std::string name_;
  ULONG references_ = 1;
};

constexpr std::size_t kBlockGuard = 64;

class FakeSurface final : public IDirect3DSurface9, public FakeObject {
 public:
  // A surface of an RGB format holds 4 bytes a pixel and no chroma planes;
  // any other format is laid out as YV12.
  FakeSurface(std::uint32_t width, std::uint32_t height, bool back_buffer,
              D3DFORMAT format = D3DFMT_UNKNOWN)
      : FakeObject(back_buffer ? "backbuffer" : "surface"),
        width_(width),
        height_(height),
        back_buffer_(back_buffer),
        rgb_(format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8) {
    if (!back_buffer) {
      const std::size_t row_bytes = static_cast<std::size_t>(width) * (rgb_ ? 4 : 1);
      pitch_ = ((row_bytes + 3) / 4) * 4 + S().pitch_padding;
      pitch_ += pitch_ % 2;
      const std::size_t rows = height;
      const std::size_t chroma_rows = rgb_ ? 0 : (rows + 1) / 2;
      block_size_ = pitch_ * rows + 2 * (pitch_ / 2) * chroma_rows;
      storage_.assign(block_size_ + 2 * kBlockGuard, kGuardByte);
    }
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return DoAddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return DoRelease(); }

  HRESULT STDMETHODCALLTYPE LockRect(D3DLOCKED_RECT* locked, const RECT* rect,
                                     DWORD flags) override {
    if (!S().quiet) Log("LockRect(" + name() + "," + RectText(rect) + "," + Hex(flags) + ")");
    const HRESULT result = Scripted("LockRect");
    if (FAILED(result)) return result;
    if (locked_ || back_buffer_) return D3DERR_INVALIDCALL;
    locked_ = true;
    locked->Pitch = static_cast<INT>(pitch_);
    locked->pBits = storage_.data() + kBlockGuard;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE UnlockRect() override {
    if (!S().quiet) Log("UnlockRect(" + name() + ")");
    const HRESULT result = Scripted("UnlockRect");
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    return result;
  }

  const void* interface_pointer() const override {
    return static_cast<const IDirect3DSurface9*>(this);
  }
  SurfaceInfo info() const { return {width_, height_, pitch_, back_buffer_}; }
  const std::uint8_t* bits() const { return storage_.data() + kBlockGuard; }
  bool rgb() const { return rgb_; }

  // What GetRenderTargetData copies into an RGB surface: ReadBackPixel of
  // each pixel, row after row.
  void FillWithReadBackPattern() {
    if (!rgb_ || width_ == 0) return;
    // One row of the pattern is a window into one run of it.
    std::vector<std::uint8_t> run((static_cast<std::size_t>(width_) + 3 * height_) * 4);
    for (std::size_t i = 0; i < run.size() / 4; ++i) {
      const std::uint32_t pixel = ReadBackPixel(static_cast<std::uint32_t>(i), 0);
      std::memcpy(run.data() + 4 * i, &pixel, 4);
    }
    for (std::size_t r = 0; r < height_; ++r) {
      std::memcpy(storage_.data() + kBlockGuard + r * pitch_, run.data() + 12 * r,
                  static_cast<std::size_t>(width_) * 4);
    }
  }

  bool GuardsIntact() const {
    if (back_buffer_) return true;
    // The used runs of bytes, as offsets into storage_, in increasing order:
    // every byte between them (and around the block) must hold the pattern.
    std::vector<std::pair<std::size_t, std::size_t>> used;
    const std::size_t w = width_;
    const std::size_t h = height_;
    if (rgb_) {
      for (std::size_t r = 0; r < h; ++r) used.emplace_back(r * pitch_, 4 * w);
      return RunsGuarded(used);
    }
    for (std::size_t r = 0; r < h; ++r) used.emplace_back(r * pitch_, w);
    const std::size_t v_start = pitch_ * h;
    const std::size_t u_start = v_start + (pitch_ * h) / 4;
    for (std::size_t r = 0; r < h / 2; ++r) used.emplace_back(v_start + (r * pitch_) / 2, w / 2);
    for (std::size_t r = 0; r < h / 2; ++r) used.emplace_back(u_start + (r * pitch_) / 2, w / 2);
    if (!std::is_sorted(used.begin(), used.end())) std::sort(used.begin(), used.end());
    return RunsGuarded(used);
  }

 private:
  // Whether every byte of storage_ outside these runs (offsets into the
  // block, in increasing order) holds the guard pattern.
  bool RunsGuarded(const std::vector<std::pair<std::size_t, std::size_t>>& used) const {
    const auto guard_only = [&](std::size_t begin, std::size_t end) {
      return std::all_of(storage_.begin() + static_cast<std::ptrdiff_t>(begin),
                         storage_.begin() + static_cast<std::ptrdiff_t>(end),
                         [](std::uint8_t byte) { return byte == kGuardByte; });
    };
    std::size_t checked = 0;  // storage_ before this offset is accounted for
    for (const auto& run : used) {
      const std::size_t begin = kBlockGuard + run.first;
      const std::size_t end = begin + run.second;
      if (begin > checked && !guard_only(checked, begin)) return false;
      checked = std::max(checked, end);
    }
    return guard_only(std::min(checked, storage_.size()), storage_.size());
  }

  std::uint32_t width_;
  std::uint32_t height_;
  bool back_buffer_;
  bool rgb_;
  std::size_t pitch_ = 0;
  std::size_t block_size_ = 0;
  std::vector<std::uint8_t> storage_;
  bool locked_ = false;
};

FakeSurface* AsFake(IDirect3DSurface9* surface) {
  return static_cast<FakeSurface*>(surface);
}

std::size_t BytesPerTexel(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_L8:
      return 1;
    case D3DFMT_A8L8:
      return 2;
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8R8G8B8:
      return 4;
    default:
      return 0;
  }
}

bool IsPowerOfTwo(UINT value) { return value != 0 && (value & (value - 1)) == 0; }

class FakeTexture final : public IDirect3DTexture9, public FakeObject {
 public:
  FakeTexture(std::uint32_t width, std::uint32_t height, DWORD usage,
              D3DFORMAT format, D3DPOOL pool)
      : FakeObject("texture"),
        width_(width),
        height_(height),
        usage_(usage),
        format_(format),
        pool_(pool),
        row_bytes_(static_cast<std::size_t>(width) * BytesPerTexel(format)) {
    pitch_ = ((row_bytes_ + 3) / 4) * 4 + S().pitch_padding;
    pitch_ += pitch_ % 2;
    storage_.assign(pitch_ * height_ + 2 * kBlockGuard, kGuardByte);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return DoAddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return DoRelease(); }

  HRESULT STDMETHODCALLTYPE LockRect(UINT level, D3DLOCKED_RECT* locked,
                                     const RECT* rect, DWORD flags) override {
    if (!S().quiet) {
      Log("LockRect(" + name() + "," + std::to_string(level) + "," + RectText(rect) + "," +
          Hex(flags) + ")");
    }
    const HRESULT result = Scripted("LockRect");
    if (FAILED(result)) return result;
    // Video memory locks only for a dynamic texture.
    const bool lockable = pool_ != D3DPOOL_DEFAULT || (usage_ & D3DUSAGE_DYNAMIC) != 0;
    if (level != 0 || locked == nullptr || locked_ || !lockable) return D3DERR_INVALIDCALL;
    std::size_t offset = 0;
    if (rect != nullptr) {
      if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right ||
          rect->top >= rect->bottom || static_cast<std::int64_t>(rect->right) > width_ ||
          static_cast<std::int64_t>(rect->bottom) > height_) {
        return D3DERR_INVALIDCALL;
      }
      offset = static_cast<std::size_t>(rect->top) * pitch_ +
               static_cast<std::size_t>(rect->left) * BytesPerTexel(format_);
    }
    locked_ = true;
    locked->Pitch = static_cast<INT>(pitch_);
    locked->pBits = storage_.data() + kBlockGuard + offset;
    // DISCARD hands back undefined contents: what the texture held is gone.
    if ((flags & D3DLOCK_DISCARD) != 0) {
      for (std::size_t r = 0; r < height_; ++r) {
        std::memset(storage_.data() + kBlockGuard + r * pitch_, kGuardByte, row_bytes_);
      }
    }
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE UnlockRect(UINT level) override {
    if (!S().quiet) Log("UnlockRect(" + name() + "," + std::to_string(level) + ")");
    const HRESULT result = Scripted("UnlockRect");
    if (level != 0 || !locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    return result;
  }

  const void* interface_pointer() const override {
    return static_cast<const IDirect3DTexture9*>(this);
  }
  TextureInfo info() const { return {width_, height_, pitch_, format_, usage_, pool_}; }
  const std::uint8_t* bits() const { return storage_.data() + kBlockGuard; }

  bool GuardsIntact() const {
    const auto guard_only = [&](std::size_t begin, std::size_t end) {
      return std::all_of(storage_.begin() + static_cast<std::ptrdiff_t>(begin),
                         storage_.begin() + static_cast<std::ptrdiff_t>(end),
                         [](std::uint8_t byte) { return byte == kGuardByte; });
    };
    if (!guard_only(0, kBlockGuard)) return false;
    for (std::size_t r = 0; r < height_; ++r) {
      const std::size_t row = kBlockGuard + r * pitch_;
      if (!guard_only(row + row_bytes_, row + pitch_)) return false;
    }
    return guard_only(kBlockGuard + pitch_ * height_, storage_.size());
  }

 private:
  std::uint32_t width_;
  std::uint32_t height_;
  DWORD usage_;
  D3DFORMAT format_;
  D3DPOOL pool_;
  std::size_t row_bytes_;
  std::size_t pitch_ = 0;
  std::vector<std::uint8_t> storage_;
  bool locked_ = false;
};

FakeTexture* AsFake(IDirect3DBaseTexture9* texture) {
  // Every base texture the fake hands out is one of its 2D textures.
  return static_cast<FakeTexture*>(static_cast<IDirect3DTexture9*>(texture));
}

class FakePixelShader final : public IDirect3DPixelShader9, public FakeObject {
 public:
  FakePixelShader(const DWORD* tokens, std::size_t count)
      : FakeObject("pixelshader"), tokens_(tokens, tokens + count) {}
  ULONG STDMETHODCALLTYPE AddRef() override { return DoAddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return DoRelease(); }

  const void* interface_pointer() const override {
    return static_cast<const IDirect3DPixelShader9*>(this);
  }
  const std::vector<DWORD>& tokens() const { return tokens_; }

 private:
  std::vector<DWORD> tokens_;
};

FakePixelShader* AsFake(IDirect3DPixelShader9* shader) {
  return static_cast<FakePixelShader*>(shader);
}

// The token count of a pixel shader's bytecode, its end token included, or
// 0 if it is not one. From version 2.0 every instruction token carries its
// length in bits 24..27; earlier versions are walked to the end token.
constexpr std::size_t kMaxShaderTokens = 1 << 16;
constexpr DWORD kShaderEndToken = 0x0000FFFFu;
constexpr DWORD kShaderCommentOpcode = 0xFFFEu;
std::size_t ShaderTokenCount(const DWORD* tokens) {
  if ((tokens[0] & 0xFFFF0000u) != 0xFFFF0000u) return 0;
  const bool lengths = (tokens[0] & 0xFF00u) >= 0x0200u;
  std::size_t at = 1;
  while (at < kMaxShaderTokens) {
    const DWORD token = tokens[at];
    if (token == kShaderEndToken) return at + 1;
    if ((token & 0xFFFFu) == kShaderCommentOpcode) {
      at += 1 + ((token >> 16) & 0x7FFFu);
    } else if (lengths) {
      at += 1 + ((token >> 24) & 0x0Fu);
    } else {
      ++at;
    }
  }
  return 0;
}

std::string ShaderVersionText(DWORD version) {
  return "ps_" + std::to_string((version >> 8) & 0xFFu) + "_" + std::to_string(version & 0xFFu);
}

// Vertices a draw of `count` primitives reads, 0 for an unknown type.
std::size_t VertexCount(D3DPRIMITIVETYPE type, UINT count) {
  switch (static_cast<std::uint32_t>(type)) {
    case 1:  // point list
      return count;
    case 2:  // line list
      return 2 * static_cast<std::size_t>(count);
    case 3:  // line strip
      return static_cast<std::size_t>(count) + 1;
    case 4:  // triangle list
      return 3 * static_cast<std::size_t>(count);
    case 5:  // triangle strip
    case 6:  // triangle fan
      return static_cast<std::size_t>(count) + 2;
    default:
      return 0;
  }
}

// Limits of a Direct3D 9 device's drawing state.
constexpr DWORD kSamplers = 16;
constexpr DWORD kSamplerStates = 14;  // D3DSAMP_ADDRESSU (1) .. 13
constexpr DWORD kTextureStages = 8;
constexpr DWORD kTextureStageStates = 33;  // D3DTSS_COLOROP (1) .. 32
constexpr DWORD kRenderStates = 256;
constexpr UINT kPixelShaderConstants = 224;

class FakeDevice final : public IDirect3DDevice9, public FakeObject {
 public:
  FakeDevice(std::uint32_t back_buffer_width, std::uint32_t back_buffer_height)
      : FakeObject("device"),
        back_buffer_width_(back_buffer_width),
        back_buffer_height_(back_buffer_height),
        made_at_message_time_(S().message_time),
        made_at_ms_(NowMs()) {}
  ~FakeDevice() override {
    if (back_buffer_ != nullptr) back_buffer_->Release();
    for (FakeTexture*& texture : textures_) {
      if (texture != nullptr) texture->Drop();
      texture = nullptr;
    }
    if (pixel_shader_ != nullptr) pixel_shader_->Drop();
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return DoAddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return DoRelease(); }

  HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override {
    if (!S().quiet) Log("TestCooperativeLevel()");
    const HRESULT scripted = Scripted("TestCooperativeLevel");
    if (FAILED(scripted)) return scripted;
    auto& queue = S().cooperative_queue;
    if (queue.empty()) return D3D_OK;
    const HRESULT next = queue.front();
    queue.erase(queue.begin());
    return next;
  }
  HRESULT STDMETHODCALLTYPE Clear(DWORD count, const D3DRECT* rects,
                                  DWORD flags, D3DCOLOR color, float z,
                                  DWORD stencil) override {
    char text[128];
    std::snprintf(text, sizeof text, "Clear(%u,%s,%s,%s,%g,%u)", count,
                  rects == nullptr ? "null" : "rects", Hex(flags).c_str(),
                  Hex(color).c_str(), static_cast<double>(z), stencil);
    if (!S().quiet) Log(text);
    return Scripted("Clear");
  }
  HRESULT STDMETHODCALLTYPE BeginScene() override {
    if (!S().quiet) Log("BeginScene()");
    const HRESULT result = Scripted("BeginScene");
    if (SUCCEEDED(result)) in_scene_ = true;
    return result;
  }
  HRESULT STDMETHODCALLTYPE EndScene() override {
    if (!S().quiet) Log("EndScene()");
    in_scene_ = false;
    return Scripted("EndScene");
  }
  HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT swap_chain, UINT back_buffer,
                                          D3DBACKBUFFER_TYPE type,
                                          IDirect3DSurface9** surface) override {
    const PlatformScope scope;
    if (!S().quiet) Log("GetBackBuffer(" + std::to_string(swap_chain) + "," +
        std::to_string(back_buffer) + "," + std::to_string(type) + ")");
    const HRESULT result = Scripted("GetBackBuffer");
    if (FAILED(result)) {
      *surface = nullptr;
      return result;
    }
    if (back_buffer_ == nullptr) {
      back_buffer_ = new FakeSurface(back_buffer_width_, back_buffer_height_, true);
    }
    back_buffer_->AddRef();
    *surface = back_buffer_;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateOffscreenPlainSurface(
      UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
      IDirect3DSurface9** surface, HANDLE* shared_handle) override {
    const PlatformScope scope;
    std::string line = "CreateOffscreenPlainSurface(" + std::to_string(width) +
                       "," + std::to_string(height) + "," + FormatText(format) +
                       "," + std::to_string(pool) + "," +
                       (shared_handle == nullptr ? "null" : "handle") + ")";
    HRESULT result = Scripted("CreateOffscreenPlainSurface");
    // As on Wine: empty sizes are refused.
    if (SUCCEEDED(result) && (width == 0 || height == 0)) {
      result = D3DERR_INVALIDCALL;
    }
    if (FAILED(result)) {
      *surface = nullptr;
      if (!S().quiet) Log(line);
      return result;
    }
    FakeSurface* made = new FakeSurface(width, height, false, format);
    if (!S().quiet) Log(line + " -> " + made->name());
    *surface = made;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE StretchRect(IDirect3DSurface9* source,
                                        const RECT* source_rect,
                                        IDirect3DSurface9* destination,
                                        const RECT* destination_rect,
                                        D3DTEXTUREFILTERTYPE filter) override {
    if (!S().quiet) Log("StretchRect(" + NameOf(source) + "," + RectText(source_rect) + "," +
        NameOf(destination) + "," + RectText(destination_rect) + "," +
        std::to_string(filter) + ")");
    const HRESULT result = Scripted("StretchRect");
    if (FAILED(result)) return result;
    // As on Wine: a destination not wholly inside the target, or a source
    // outside the source surface, is refused.
    const auto inside = [](const RECT* rect, IDirect3DSurface9* surface) {
      if (rect == nullptr || surface == nullptr) return true;
      const SurfaceInfo info = AsFake(surface)->info();
      return rect->left >= 0 && rect->top >= 0 && rect->left < rect->right &&
             rect->top < rect->bottom &&
             static_cast<std::int64_t>(rect->right) <= info.width &&
             static_cast<std::int64_t>(rect->bottom) <= info.height;
    };
    if (!inside(source_rect, source) || !inside(destination_rect, destination)) {
      return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE Present(const RECT* source_rect,
                                    const RECT* dest_rect,
                                    HWND dest_window_override,
                                    const RGNDATA* dirty_region) override {
    if (!S().quiet) Log("Present(" + RectText(source_rect) + "," + RectText(dest_rect) + "," +
        WindowText(dest_window_override) + "," +
        (dirty_region == nullptr ? "null" : "region") + ")");
    const HRESULT result = Scripted("Present");
    if (SUCCEEDED(result)) {
      // Wine loses a new device's presents until the thread's message loop
      // has run.
      State& s = S();
      s.last_present_seen =
          (!s.lose_presents_before_loop || s.message_time != made_at_message_time_) &&
          NowMs() - made_at_ms_ >= s.lose_presents_younger_than_ms;
      if (s.last_present_seen) ++s.presents_seen;
    }
    return result;
  }

  HRESULT STDMETHODCALLTYPE CreateTexture(UINT width, UINT height, UINT levels,
                                          DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                          IDirect3DTexture9** texture,
                                          HANDLE* shared_handle) override {
    const PlatformScope scope;
    std::string line;
    if (!S().quiet) {
      line = "CreateTexture(" + std::to_string(width) + "," + std::to_string(height) + "," +
             std::to_string(levels) + "," + Hex(usage) + "," + FormatText(format) + "," +
             std::to_string(pool) + "," + (shared_handle == nullptr ? "null" : "handle") + ")";
    }
    HRESULT result = Scripted("CreateTexture");
    if (SUCCEEDED(result) && !TextureAllowed(width, height, levels, format)) {
      result = D3DERR_INVALIDCALL;
    }
    if (FAILED(result)) {
      *texture = nullptr;
      if (!S().quiet) Log(line);
      return result;
    }
    FakeTexture* made = new FakeTexture(width, height, usage, format, pool);
    if (!S().quiet) Log(line + " -> " + made->name());
    *texture = made;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE CreatePixelShader(const DWORD* function,
                                              IDirect3DPixelShader9** shader) override {
    const PlatformScope scope;
    const std::size_t count = function == nullptr ? 0 : ShaderTokenCount(function);
    std::string line;
    if (!S().quiet) {
      line = "CreatePixelShader(" +
             (count == 0 ? std::string("invalid") : ShaderVersionText(function[0])) + "," +
             std::to_string(count) + ")";
    }
    HRESULT result = Scripted("CreatePixelShader");
    // A shader of a later version than the device runs is refused.
    const DWORD supported = S().pixel_shader_version & 0xFFFFu;
    if (SUCCEEDED(result) && (count == 0 || (function[0] & 0xFFFFu) > supported)) {
      result = D3DERR_INVALIDCALL;
    }
    if (FAILED(result)) {
      if (shader != nullptr) *shader = nullptr;
      if (!S().quiet) Log(line);
      return result;
    }
    FakePixelShader* made = new FakePixelShader(function, count);
    if (!S().quiet) Log(line + " -> " + made->name());
    *shader = made;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPixelShader(IDirect3DPixelShader9* shader) override {
    if (!S().quiet) Log("SetPixelShader(" + NameOf(shader) + ")");
    const HRESULT result = Scripted("SetPixelShader");
    if (FAILED(result)) return result;
    Rebind(pixel_shader_, shader == nullptr ? nullptr : AsFake(shader));
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPixelShaderConstantF(UINT start_register, const float* data,
                                                    UINT vector4f_count) override {
    if (!S().quiet) {
      std::string line = "SetPixelShaderConstantF(" + std::to_string(start_register) + ",";
      if (data == nullptr) {
        line += "null,";
      } else {
        for (UINT i = 0; i < vector4f_count && i < kPixelShaderConstants; ++i) {
          char vector[96];
          std::snprintf(vector, sizeof vector, "{%g,%g,%g,%g},",
                        static_cast<double>(data[4 * i]), static_cast<double>(data[4 * i + 1]),
                        static_cast<double>(data[4 * i + 2]),
                        static_cast<double>(data[4 * i + 3]));
          line += vector;
        }
      }
      Log(line + std::to_string(vector4f_count) + ")");
    }
    const HRESULT result = Scripted("SetPixelShaderConstantF");
    if (FAILED(result)) return result;
    if (start_register > kPixelShaderConstants ||
        vector4f_count > kPixelShaderConstants - start_register ||
        (data == nullptr && vector4f_count != 0)) {
      return D3DERR_INVALIDCALL;
    }
    for (UINT i = 0; i < vector4f_count; ++i) {
      std::copy(data + 4 * i, data + 4 * i + 4, constants_[start_register + i].begin());
    }
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override {
    if (!S().quiet) Log("SetTexture(" + std::to_string(stage) + "," + NameOf(texture) + ")");
    const HRESULT result = Scripted("SetTexture");
    if (FAILED(result)) return result;
    if (stage >= kSamplers) return D3DERR_INVALIDCALL;
    Rebind(textures_[stage], texture == nullptr ? nullptr : AsFake(texture));
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type,
                                            DWORD value) override {
    if (!S().quiet) {
      Log("SetSamplerState(" + std::to_string(sampler) + "," + std::to_string(type) + "," +
          std::to_string(value) + ")");
    }
    const HRESULT result = Scripted("SetSamplerState");
    if (FAILED(result)) return result;
    if (sampler >= kSamplers || type == 0 || type >= kSamplerStates) return D3DERR_INVALIDCALL;
    sampler_states_[sampler].Set(type, value);
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                                 DWORD value) override {
    if (!S().quiet) {
      Log("SetTextureStageState(" + std::to_string(stage) + "," + std::to_string(type) + "," +
          std::to_string(value) + ")");
    }
    const HRESULT result = Scripted("SetTextureStageState");
    if (FAILED(result)) return result;
    if (stage >= kTextureStages || type == 0 || type >= kTextureStageStates) {
      return D3DERR_INVALIDCALL;
    }
    stage_states_[stage].Set(type, value);
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
    if (!S().quiet) {
      Log("SetRenderState(" + std::to_string(state) + "," + std::to_string(value) + ")");
    }
    const HRESULT result = Scripted("SetRenderState");
    if (FAILED(result)) return result;
    if (state == 0 || state >= kRenderStates) return D3DERR_INVALIDCALL;
    render_states_.Set(state, value);
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFVF(DWORD fvf) override {
    if (!S().quiet) Log("SetFVF(" + Hex(fvf) + ")");
    const HRESULT result = Scripted("SetFVF");
    if (FAILED(result)) return result;
    fvf_ = fvf;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitive_count,
                                            const void* vertices,
                                            UINT vertex_stride) override {
    if (!S().quiet) {
      Log("DrawPrimitiveUP(" + std::to_string(type) + "," + std::to_string(primitive_count) +
          "," + (vertices == nullptr ? "null" : "vertices") + "," +
          std::to_string(vertex_stride) + ")");
    }
    const HRESULT result = Scripted("DrawPrimitiveUP");
    if (FAILED(result)) return result;
    const std::size_t vertex_count = VertexCount(type, primitive_count);
    if (!in_scene_ || vertices == nullptr || (primitive_count != 0 && vertex_count == 0)) {
      return D3DERR_INVALIDCALL;
    }
    if (primitive_count == 0) return D3D_OK;
    if (!S().quiet) RecordDraw(type, primitive_count, vertices, vertex_stride, vertex_count);
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE GetRenderTargetData(IDirect3DSurface9* render_target,
                                                IDirect3DSurface9* destination) override {
    if (!S().quiet) {
      Log("GetRenderTargetData(" + NameOf(render_target) + "," + NameOf(destination) + ")");
    }
    const HRESULT result = Scripted("GetRenderTargetData");
    if (FAILED(result)) return result;
    if (render_target == nullptr || destination == nullptr) return D3DERR_INVALIDCALL;
    const SurfaceInfo from = AsFake(render_target)->info();
    const SurfaceInfo to = AsFake(destination)->info();
    if (!from.back_buffer || from.width != to.width || from.height != to.height) {
      return D3DERR_INVALIDCALL;
    }
    AsFake(destination)->FillWithReadBackPattern();
    return D3D_OK;
  }

  const void* interface_pointer() const override {
    return static_cast<const IDirect3DDevice9*>(this);
  }

  FakeTexture* bound_texture(DWORD stage) const {
    return stage < kSamplers ? textures_[stage] : nullptr;
  }
  FakePixelShader* pixel_shader() const { return pixel_shader_; }
  const std::array<float, 4>& constant(UINT index) const { return constants_[index]; }
  std::optional<DWORD> render_state(DWORD state) const { return render_states_.Get(state); }
  std::optional<DWORD> sampler_state(DWORD sampler, DWORD type) const {
    if (sampler >= kSamplers) return std::nullopt;
    return sampler_states_[sampler].Get(type);
  }
  std::optional<DWORD> stage_state(DWORD stage, DWORD type) const {
    if (stage >= kTextureStages) return std::nullopt;
    return stage_states_[stage].Get(type);
  }
  DWORD fvf() const { return fvf_; }

 private:
  // A table of states, each either set to a value or never set.
  template <std::size_t kCount>
  struct StateTable {
    std::array<DWORD, kCount> values{};
    std::bitset<kCount> set;
    void Set(DWORD index, DWORD value) {
      values[index] = value;
      set[index] = true;
    }
    std::optional<DWORD> Get(DWORD index) const {
      if (index >= kCount || !set[index]) return std::nullopt;
      return values[index];
    }
  };

  // Moves the device's own reference from what `slot` holds to `object`.
  template <typename T>
  static void Rebind(T*& slot, T* object) {
    if (object != nullptr) object->Hold();
    if (slot != nullptr) slot->Drop();
    slot = object;
  }

  static bool TextureAllowed(UINT width, UINT height, UINT levels, D3DFORMAT format) {
    const State& s = S();
    const bool known = std::find(s.texture_formats.begin(), s.texture_formats.end(), format) !=
                       s.texture_formats.end();
    if (!known || BytesPerTexel(format) == 0 || levels != 1) return false;
    if (width == 0 || height == 0 || width > s.max_texture_width ||
        height > s.max_texture_height) {
      return false;
    }
    const bool pow2_only = (s.texture_caps & D3DPTEXTURECAPS_POW2) != 0 &&
                           (s.texture_caps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) == 0;
    if (pow2_only && (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))) return false;
    if ((s.texture_caps & D3DPTEXTURECAPS_SQUAREONLY) != 0 && width != height) return false;
    return true;
  }

  void RecordDraw(D3DPRIMITIVETYPE type, UINT primitive_count, const void* vertices,
                  UINT stride, std::size_t vertex_count) {
    Draw draw;
    draw.device = name();
    draw.type = type;
    draw.primitive_count = primitive_count;
    draw.stride = stride;
    draw.fvf = fvf_;
    const std::size_t per_vertex = stride / sizeof(float);
    draw.vertices.resize(per_vertex * vertex_count);
    const auto* bytes = static_cast<const std::uint8_t*>(vertices);
    for (std::size_t v = 0; v < vertex_count; ++v) {
      std::memcpy(draw.vertices.data() + v * per_vertex, bytes + v * stride,
                  per_vertex * sizeof(float));
    }
    for (std::size_t stage = 0; stage < draw.textures.size(); ++stage) {
      draw.textures[stage] = NameOf(static_cast<IDirect3DTexture9*>(textures_[stage]));
    }
    draw.pixel_shader = NameOf(static_cast<IDirect3DPixelShader9*>(pixel_shader_));
    for (std::size_t i = 0; i < 4; ++i) {
      std::copy(constants_[i].begin(), constants_[i].end(), draw.constants.begin() + 4 * i);
    }
    S().draws.push_back(std::move(draw));
  }

  std::uint32_t back_buffer_width_;
  std::uint32_t back_buffer_height_;
  FakeSurface* back_buffer_ = nullptr;  // the device's own reference
  LONG made_at_message_time_;
  std::uint64_t made_at_ms_;
  bool in_scene_ = false;
  // The drawing state; the device holds a reference to what is bound.
  std::array<FakeTexture*, kSamplers> textures_{};
  FakePixelShader* pixel_shader_ = nullptr;
  std::array<std::array<float, 4>, kPixelShaderConstants> constants_{};
  StateTable<kRenderStates> render_states_;
  std::array<StateTable<kSamplerStates>, kSamplers> sampler_states_;
  std::array<StateTable<kTextureStageStates>, kTextureStages> stage_states_;
  DWORD fvf_ = 0;
};

class FakeDirect3D final : public IDirect3D9, public FakeObject {
 public:
  FakeDirect3D() : FakeObject("d3d") {}
  ULONG STDMETHODCALLTYPE AddRef() override { return DoAddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return DoRelease(); }

  HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(UINT adapter,
                                                  D3DDISPLAYMODE* mode) override {
    if (!S().quiet) Log("GetAdapterDisplayMode(" + std::to_string(adapter) + ")");
    const HRESULT result = Scripted("GetAdapterDisplayMode");
    if (FAILED(result)) return result;
    mode->Width = 1920;
    mode->Height = 1080;
    mode->RefreshRate = 60;
    mode->Format = S().display_format;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE CheckDeviceFormatConversion(
      UINT adapter, D3DDEVTYPE device_type, D3DFORMAT source_format,
      D3DFORMAT target_format) override {
    if (!S().quiet) Log("CheckDeviceFormatConversion(" + std::to_string(adapter) + "," +
        std::to_string(device_type) + "," + FormatText(source_format) + "," +
        FormatText(target_format) + ")");
    const HRESULT result = Scripted("CheckDeviceFormatConversion");
    if (FAILED(result)) return result;
    const auto& convertible = S().convertible;
    const bool yv12 = FormatText(source_format) == "YV12";
    const bool known = std::find(convertible.begin(), convertible.end(),
                                 target_format) != convertible.end();
    return yv12 && known && device_type == D3DDEVTYPE_HAL ? D3D_OK
                                                         : D3DERR_NOTAVAILABLE;
  }
  HRESULT STDMETHODCALLTYPE CheckDeviceFormat(UINT adapter, D3DDEVTYPE device_type,
                                              D3DFORMAT adapter_format, DWORD usage,
                                              D3DRESOURCETYPE resource_type,
                                              D3DFORMAT check_format) override {
    if (!S().quiet) {
      Log("CheckDeviceFormat(" + std::to_string(adapter) + "," + std::to_string(device_type) +
          "," + FormatText(adapter_format) + "," + Hex(usage) + "," +
          std::to_string(resource_type) + "," + FormatText(check_format) + ")");
    }
    const HRESULT result = Scripted("CheckDeviceFormat");
    if (FAILED(result)) return result;
    const auto& formats = S().texture_formats;
    const bool known =
        std::find(formats.begin(), formats.end(), check_format) != formats.end();
    const bool usage_known = usage == 0 || usage == D3DUSAGE_DYNAMIC;
    return known && usage_known && resource_type == D3DRTYPE_TEXTURE &&
                   device_type == D3DDEVTYPE_HAL
               ? D3D_OK
               : D3DERR_NOTAVAILABLE;
  }
  HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT adapter, D3DDEVTYPE device_type,
                                          D3DCAPS9* caps) override {
    if (!S().quiet) Log("GetDeviceCaps(" + std::to_string(adapter) + "," +
        std::to_string(device_type) + ")");
    const HRESULT result = Scripted("GetDeviceCaps");
    if (FAILED(result)) return result;
    std::memset(caps, 0, sizeof *caps);
    caps->DeviceType = device_type;
    caps->AdapterOrdinal = adapter;
    caps->DevCaps = S().dev_caps;
    caps->MaxTextureWidth = S().max_texture_width;
    caps->MaxTextureHeight = S().max_texture_height;
    caps->TextureCaps = S().texture_caps;
    caps->PixelShaderVersion = S().pixel_shader_version;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateDevice(UINT adapter, D3DDEVTYPE device_type,
                                         HWND focus_window,
                                         DWORD behavior_flags,
                                         D3DPRESENT_PARAMETERS* p,
                                         IDirect3DDevice9** device) override {
    const PlatformScope scope;
    char text[512];
    std::snprintf(
        text, sizeof text,
        "CreateDevice(%u,%u,%s,%s,{%u,%u,%u,%u,%u,%u,%u,%s,%d,%d,%u,%s,%u,%u})",
        adapter, static_cast<unsigned>(device_type),
        WindowText(focus_window).c_str(), Hex(behavior_flags).c_str(),
        p->BackBufferWidth, p->BackBufferHeight,
        static_cast<unsigned>(p->BackBufferFormat), p->BackBufferCount,
        static_cast<unsigned>(p->MultiSampleType), p->MultiSampleQuality,
        static_cast<unsigned>(p->SwapEffect),
        WindowText(p->hDeviceWindow).c_str(), p->Windowed,
        p->EnableAutoDepthStencil,
        static_cast<unsigned>(p->AutoDepthStencilFormat), Hex(p->Flags).c_str(),
        p->FullScreen_RefreshRateInHz, p->PresentationInterval);
    HRESULT result = Scripted("CreateDevice");
    const bool live_window = S().windows.count(focus_window) != 0;
    if (SUCCEEDED(result) && !live_window && !S().create_device_without_window) {
      result = D3DERR_INVALIDCALL;
    }
    if (SUCCEEDED(result) && S().back_buffer_limit_width != 0 &&
        (p->BackBufferWidth > S().back_buffer_limit_width ||
         p->BackBufferHeight > S().back_buffer_limit_height)) {
      result = D3DERR_OUTOFVIDEOMEMORY;
    }
    if (FAILED(result)) {
      *device = nullptr;
      if (!S().quiet) Log(text);
      return result;
    }
    FakeDevice* made = new FakeDevice(p->BackBufferWidth, p->BackBufferHeight);
    if (!S().quiet) Log(std::string(text) + " -> " + made->name());
    *device = made;
    return D3D_OK;
  }

  const void* interface_pointer() const override {
    return static_cast<const IDirect3D9*>(this);
  }
};

FakeObject* FindObject(const void* pointer) {
  for (FakeObject* object : S().live) {
    if (object->interface_pointer() == pointer) return object;
  }
  return nullptr;
}

// `device`, or with null the newest live device; null if there is none.
const FakeDevice* DeviceOrNewest(const IDirect3DDevice9* device) {
  if (device != nullptr) return static_cast<const FakeDevice*>(device);
  const auto& live = S().live;
  for (auto object = live.rbegin(); object != live.rend(); ++object) {
    if (const auto* found = dynamic_cast<const FakeDevice*>(*object)) return found;
  }
  return nullptr;
}

}  // namespace

void Reset() {
  State& s = S();
  std::vector<FakeObject*> live = std::move(s.live);
  s = State();
  s.live = std::move(live);
  // A new platform is a new process to the library: its device tries start
  // over.
  if (quillon::av::ForgetDeviceTriesForTesting != nullptr) {
    quillon::av::ForgetDeviceTriesForTesting();
  }
}

void RestartScript() {
  State& s = S();
  s.journal.clear();
  s.calls_per_method.clear();
  s.fail_nth.clear();
  s.fail_always.clear();
  s.fail_nth_failable = 0;
  s.failable_calls = 0;
  s.cooperative_queue.clear();
  s.draws.clear();
}

const std::vector<std::string>& Journal() { return S().journal; }

std::vector<std::string> Calls() {
  std::vector<std::string> calls;
  for (const std::string& line : S().journal) {
    if (line.rfind("AddRef(", 0) == 0 || line.rfind("Release(", 0) == 0) continue;
    calls.push_back(line);
  }
  return calls;
}

std::vector<std::string> CallsOf(const std::string& method) {
  std::vector<std::string> calls;
  const std::string prefix = method + "(";
  for (const std::string& line : S().journal) {
    if (line.rfind(prefix, 0) == 0) calls.push_back(line);
  }
  return calls;
}

std::size_t CountOf(const std::string& method) { return CallsOf(method).size(); }

void ClearJournal() {
  S().journal.clear();
  S().draws.clear();
}

void SetQuiet(bool quiet) { S().quiet = quiet; }

bool InPlatformCall() { return platform_depth != 0; }

std::vector<LiveObject> LiveObjects() {
  std::vector<LiveObject> objects;
  for (const FakeObject* object : S().live) {
    objects.push_back({object->name(), object->references()});
  }
  return objects;
}

std::size_t LiveCount() { return S().live.size(); }

std::string NameOf(const void* pointer) {
  if (pointer == nullptr) return "null";
  const FakeObject* object = FindObject(pointer);
  return object == nullptr ? "unknown" : object->name();
}

ULONG ReferencesOf(const IUnknown* pointer) {
  const FakeObject* object = FindObject(pointer);
  return object == nullptr ? 0 : object->references();
}

SurfaceInfo InfoOf(IDirect3DSurface9* surface) {
  if (surface == nullptr) return SurfaceInfo{0, 0, 0, false};
  return AsFake(surface)->info();
}

const std::uint8_t* BitsOf(IDirect3DSurface9* surface) {
  return AsFake(surface)->bits();
}

bool SurfaceHolds(IDirect3DSurface9* surface, const std::uint8_t* bytes,
                  std::size_t size, std::uint32_t width, std::uint32_t height) {
  if (surface == nullptr) return false;
  const SurfaceInfo info = InfoOf(surface);
  if (info.width != width || info.height != height) return false;
  const std::size_t w = width, h = height, pitch = info.pitch;
  const std::size_t chroma = (w / 2) * (h / 2);
  if (size < w * h + 2 * chroma) return false;
  const std::uint8_t* bits = BitsOf(surface);
  for (std::size_t r = 0; r < h; ++r) {
    if (std::memcmp(bits + r * pitch, bytes + r * w, w) != 0) return false;
  }
  const std::uint8_t* u = bytes + w * h;
  const std::uint8_t* v = u + chroma;
  const std::uint8_t* surface_v = bits + pitch * h;
  const std::uint8_t* surface_u = surface_v + (pitch / 2) * (h / 2);
  for (std::size_t r = 0; r < h / 2; ++r) {
    if (std::memcmp(surface_v + r * (pitch / 2), v + r * (w / 2), w / 2) != 0 ||
        std::memcmp(surface_u + r * (pitch / 2), u + r * (w / 2), w / 2) != 0) {
      return false;
    }
  }
  return true;
}

bool AllGuardsIntact() {
  for (FakeObject* object : S().live) {
    if (auto* surface = dynamic_cast<FakeSurface*>(object)) {
      if (!surface->GuardsIntact()) return false;
    }
    if (auto* texture = dynamic_cast<FakeTexture*>(object)) {
      if (!texture->GuardsIntact()) return false;
    }
  }
  return true;
}

void SetPitchPadding(std::size_t extra) { S().pitch_padding = extra; }

std::uint32_t ReadBackPixel(std::uint32_t x, std::uint32_t y) {
  const std::uint32_t i = x + 3 * y;
  return (i & 0xFFFFu) | (((i >> 16) ^ 0x5Au) & 0xFFu) << 16 | 0x80000000u;
}

TextureInfo InfoOf(IDirect3DTexture9* texture) {
  if (texture == nullptr) return TextureInfo{0, 0, 0, D3DFMT_UNKNOWN, 0, D3DPOOL_DEFAULT};
  return AsFake(texture)->info();
}

const std::uint8_t* BitsOf(IDirect3DTexture9* texture) { return AsFake(texture)->bits(); }

IDirect3DTexture9* TextureNamed(const std::string& name) {
  for (FakeObject* object : S().live) {
    auto* texture = dynamic_cast<FakeTexture*>(object);
    if (texture != nullptr && texture->name() == name) return texture;
  }
  return nullptr;
}

IDirect3DTexture9* BoundTexture(DWORD stage, const IDirect3DDevice9* device) {
  const FakeDevice* found = DeviceOrNewest(device);
  return found == nullptr ? nullptr : found->bound_texture(stage);
}

IDirect3DPixelShader9* BoundPixelShader(const IDirect3DDevice9* device) {
  const FakeDevice* found = DeviceOrNewest(device);
  return found == nullptr ? nullptr : found->pixel_shader();
}

std::vector<float> PixelShaderConstants(UINT start_register, UINT count,
                                        const IDirect3DDevice9* device) {
  std::vector<float> values;
  const FakeDevice* found = DeviceOrNewest(device);
  if (found == nullptr) return values;
  for (UINT index = start_register;
       index < kPixelShaderConstants && index - start_register < count; ++index) {
    const std::array<float, 4>& constant = found->constant(index);
    values.insert(values.end(), constant.begin(), constant.end());
  }
  return values;
}

std::optional<DWORD> RenderState(D3DRENDERSTATETYPE state, const IDirect3DDevice9* device) {
  const FakeDevice* found = DeviceOrNewest(device);
  if (found == nullptr) return std::nullopt;
  return found->render_state(state);
}

std::optional<DWORD> SamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type,
                                  const IDirect3DDevice9* device) {
  const FakeDevice* found = DeviceOrNewest(device);
  if (found == nullptr) return std::nullopt;
  return found->sampler_state(sampler, type);
}

std::optional<DWORD> TextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                       const IDirect3DDevice9* device) {
  const FakeDevice* found = DeviceOrNewest(device);
  if (found == nullptr) return std::nullopt;
  return found->stage_state(stage, type);
}

DWORD FvfOf(const IDirect3DDevice9* device) {
  const FakeDevice* found = DeviceOrNewest(device);
  return found == nullptr ? 0 : found->fvf();
}

std::size_t TokenCountOf(const IDirect3DPixelShader9* shader) {
  if (shader == nullptr) return 0;
  return static_cast<const FakePixelShader*>(shader)->tokens().size();
}

const std::vector<Draw>& Draws() { return S().draws; }

void FailCall(const std::string& method, int nth, HRESULT result) {
  S().fail_nth[method][nth] = result;
}

void FailAlways(const std::string& method, HRESULT result) {
  S().fail_always[method] = result;
}

void FailNthFailableCall(long nth) { S().fail_nth_failable = nth; }

long FailableCallCount() { return S().failable_calls; }

void QueueCooperativeLevel(HRESULT result) {
  S().cooperative_queue.push_back(result);
}

void SetDisplayFormat(D3DFORMAT format) { S().display_format = format; }

void SetConvertibleFormats(std::vector<D3DFORMAT> formats) {
  S().convertible = std::move(formats);
}

void SetDevCaps(DWORD dev_caps) { S().dev_caps = dev_caps; }

void SetMaxTextureSize(DWORD width, DWORD height) {
  S().max_texture_width = width;
  S().max_texture_height = height;
}

void SetPixelShaderVersion(DWORD version) { S().pixel_shader_version = version; }

void SetTextureCaps(DWORD texture_caps) { S().texture_caps = texture_caps; }

void SetTextureFormats(std::vector<D3DFORMAT> formats) {
  S().texture_formats = std::move(formats);
}

void EnableShaderDevice() {
  SetPixelShaderVersion(D3DPS_VERSION(2, 0));
  SetTextureFormats({D3DFMT_L8, D3DFMT_A8L8});
}

void SetCreateDeviceWithoutWindow(bool allowed) {
  S().create_device_without_window = allowed;
}

HWND NewWindow(LONG client_width, LONG client_height) {
  State& s = S();
  const int id = s.next_window++;
  HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1000 + id * 16));
  s.windows[window] = RECT{0, 0, client_width, client_height};
  s.window_ids[window] = id;
  return window;
}

void CloseWindow(HWND window) { S().windows.erase(window); }

void SetClientSize(HWND window, LONG client_width, LONG client_height) {
  S().windows[window] = RECT{0, 0, client_width, client_height};
}

void SetBackBufferLimit(UINT width, UINT height) {
  S().back_buffer_limit_width = width;
  S().back_buffer_limit_height = height;
}

void SetVirtualScreen(int width, int height) {
  S().virtual_screen_width = width;
  S().virtual_screen_height = height;
}

void HoldMessageLoop(bool held) { S().message_loop_between_calls = !held; }
void RunMessageLoop() { ++S().message_time; }
void LosePresentsBeforeMessageLoop(bool lose) { S().lose_presents_before_loop = lose; }
void LosePresentsOfDevicesYoungerThan(std::uint64_t milliseconds) {
  S().lose_presents_younger_than_ms = milliseconds;
}
std::size_t PresentsSeen() { return S().presents_seen; }
bool LastPresentSeen() { return S().last_present_seen; }

void SetFrequency(LONGLONG counts_per_second) { S().frequency = counts_per_second; }

void SetCounter(LONGLONG count) { S().counter = count; }

void AdvanceCounterOnCall(const std::string& method, LONGLONG counts) {
  S().advance_on_call[method] = counts;
}

void SetMilliseconds(std::uint64_t milliseconds) {
  State& s = S();
  const LONGLONG ms = static_cast<LONGLONG>(milliseconds);
  s.counter = (ms / 1000) * s.frequency + ((ms % 1000) * s.frequency + 999) / 1000;
}

}  // namespace fake

// --- The platform functions --------------------------------------------------

extern "C" {

IDirect3D9* WINAPI Direct3DCreate9(UINT sdk_version) {
  const fake::PlatformScope scope;
  const HRESULT result = fake::Scripted("Direct3DCreate9");
  if (FAILED(result)) {
    if (!fake::S().quiet) fake::Log("Direct3DCreate9(" + std::to_string(sdk_version) + ") -> null");
    return nullptr;
  }
  auto* made = new fake::FakeDirect3D();
  if (!fake::S().quiet) fake::Log("Direct3DCreate9(" + std::to_string(sdk_version) + ") -> " +
            made->name());
  return made;
}

BOOL WINAPI IsWindow(HWND window) {
  if (!fake::S().quiet) fake::Log("IsWindow(" + fake::WindowText(window) + ")");
  if (FAILED(fake::Scripted("IsWindow"))) return FALSE;
  return fake::S().windows.count(window) != 0 ? TRUE : FALSE;
}

BOOL WINAPI GetClientRect(HWND window, RECT* rect) {
  if (!fake::S().quiet) fake::Log("GetClientRect(" + fake::WindowText(window) + ")");
  if (FAILED(fake::Scripted("GetClientRect"))) return FALSE;
  auto found = fake::S().windows.find(window);
  if (found == fake::S().windows.end()) return FALSE;
  *rect = found->second;
  return TRUE;
}

int WINAPI GetSystemMetrics(int index) {
  if (!fake::S().quiet) fake::Log("GetSystemMetrics(" + std::to_string(index) + ")");
  if (FAILED(fake::Scripted("GetSystemMetrics"))) return 0;
  if (index == SM_CXVIRTUALSCREEN) return fake::S().virtual_screen_width;
  if (index == SM_CYVIRTUALSCREEN) return fake::S().virtual_screen_height;
  return 0;
}

// Not journalled: it reads the calling thread's own state and changes
// nothing.
LONG WINAPI GetMessageTime(void) {
  fake::State& s = fake::S();
  if (s.message_loop_between_calls) ++s.message_time;
  return s.message_time;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!fake::S().quiet) fake::Log("QueryPerformanceFrequency()");
  if (FAILED(fake::Scripted("QueryPerformanceFrequency"))) return FALSE;
  frequency->QuadPart = fake::S().frequency;
  return TRUE;
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!fake::S().quiet) fake::Log("QueryPerformanceCounter()");
  if (FAILED(fake::Scripted("QueryPerformanceCounter"))) return FALSE;
  count->QuadPart = fake::S().counter;
  return TRUE;
}

}  // extern "C"
