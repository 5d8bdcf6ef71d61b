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
  virtual const void* interface_pointer() const = 0;

 private:
  std::string name_;
  ULONG references_ = 1;
};

constexpr std::size_t kBlockGuard = 64;

class FakeSurface final : public IDirect3DSurface9, public FakeObject {
 public:
  FakeSurface(std::uint32_t width, std::uint32_t height, bool back_buffer)
      : FakeObject(back_buffer ? "backbuffer" : "surface"),
        width_(width),
        height_(height),
        back_buffer_(back_buffer) {
    if (!back_buffer) {
      pitch_ = ((static_cast<std::size_t>(width) + 3) / 4) * 4 +
               S().pitch_padding;
      pitch_ += pitch_ % 2;
      const std::size_t rows = height;
      const std::size_t chroma_rows = (rows + 1) / 2;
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

  bool GuardsIntact() const {
    if (back_buffer_) return true;
    // The used runs of bytes, as offsets into storage_, in increasing order:
    // every byte between them (and around the block) must hold the pattern.
    std::vector<std::pair<std::size_t, std::size_t>> used;
    const std::size_t w = width_;
    const std::size_t h = height_;
    for (std::size_t r = 0; r < h; ++r) used.emplace_back(r * pitch_, w);
    const std::size_t v_start = pitch_ * h;
    const std::size_t u_start = v_start + (pitch_ * h) / 4;
    for (std::size_t r = 0; r < h / 2; ++r) used.emplace_back(v_start + (r * pitch_) / 2, w / 2);
    for (std::size_t r = 0; r < h / 2; ++r) used.emplace_back(u_start + (r * pitch_) / 2, w / 2);
    if (!std::is_sorted(used.begin(), used.end())) std::sort(used.begin(), used.end());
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

 private:
  std::uint32_t width_;
  std::uint32_t height_;
  bool back_buffer_;
  std::size_t pitch_ = 0;
  std::size_t block_size_ = 0;
  std::vector<std::uint8_t> storage_;
  bool locked_ = false;
};

FakeSurface* AsFake(IDirect3DSurface9* surface) {
  return static_cast<FakeSurface*>(surface);
}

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
    return Scripted("BeginScene");
  }
  HRESULT STDMETHODCALLTYPE EndScene() override {
    if (!S().quiet) Log("EndScene()");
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
    FakeSurface* made = new FakeSurface(width, height, false);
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

  const void* interface_pointer() const override {
    return static_cast<const IDirect3DDevice9*>(this);
  }

 private:
  std::uint32_t back_buffer_width_;
  std::uint32_t back_buffer_height_;
  FakeSurface* back_buffer_ = nullptr;  // the device's own reference
  LONG made_at_message_time_;
  std::uint64_t made_at_ms_;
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

void ClearJournal() { S().journal.clear(); }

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
  }
  return true;
}

void SetPitchPadding(std::size_t extra) { S().pitch_padding = extra; }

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
