/*
 * Stands in for Direct3D 9 and a handful of Win32 functions, so that the library's drawing code
 * runs without Windows or a graphics card. A typical entry point writes a line to the journal,
 * asks Scripted whether a test wants this call to fail, and then acts on the single State behind
 * S(). Objects enter State::live when made and leave it when their last reference goes, which is
 * how leaks are counted. Pixel memory is padded with guard bytes, and draws with the library's own
 * shaders are computed on the CPU so that tests can read the resulting pixels. Tests call Reset
 * first, then set capabilities and failures, and afterwards read journal, draws and pixels.
 * Nothing here takes a lock, so one thread at a time may use it.
 */
#include "fake_platform.h"

// The library's reset of its process-wide device tries. Weak: a build that
// links the library as a shared object (the packaged consumer) does not see
// it, and then each process starts with its own anyway.
namespace quillon {
namespace av {
// A weak function that no linked object defines has a null address, which is why Reset compares it
// with nullptr before calling it.
void ForgetDeviceTriesForTesting() __attribute__((weak));
}  // namespace av
}  // namespace quillon

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "d3d/shaders/yuv_shaders.h"

namespace fake {
namespace {

class FakeObject;

// Holds what a test can change or inspect, with the defaults as member initialisers, so Reset
// restores a fresh platform by assigning State(). A new setting needs just its initialiser here to
// be covered by Reset; RestartScript, in contrast, lists the fields it clears.
struct State {
  std::vector<std::string> journal;
  std::vector<FakeObject*> live;  // in order of creation
  // One sequence serves all kinds of object: if Direct3DCreate9 makes "d3d#1", the device made
  // next is "device#2". Tests that compare names therefore depend on the order of creation.
  int next_id = 1;
  int next_window = 1;

  // Calls counted so far by method name. Scripted increments before comparing, so the first call
  // is number 1, and FailCall's nth uses the same counting.
  std::map<std::string, int> calls_per_method;
  std::map<std::string, std::map<int, HRESULT>> fail_nth;
  std::map<std::string, HRESULT> fail_always;
  // The number, over all methods together, of the one call that fails; 0 turns this off, since
  // failable_calls has already reached 1 when the first comparison is made.
  long fail_nth_failable = 0;
  long failable_calls = 0;
  // Results for coming TestCooperativeLevel calls, taken from the front, one for each call that is
  // not itself scripted to fail. An empty queue means D3D_OK.
  std::vector<HRESULT> cooperative_queue;
  std::map<std::string, LONGLONG> advance_on_call;

  D3DFORMAT display_format = D3DFMT_X8R8G8B8;
  std::vector<D3DFORMAT> convertible = {D3DFMT_X8R8G8B8};
  DWORD dev_caps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  DWORD max_texture_width = 16384;
  DWORD max_texture_height = 16384;
  // At 0 the device refuses pixel shaders of version 1.0 and above, so the shader path needs
  // SetPixelShaderVersion or EnableShaderDevice first.
  DWORD pixel_shader_version = 0;
  DWORD texture_caps = 0;
  std::vector<D3DFORMAT> texture_formats = {D3DFMT_L8, D3DFMT_A8L8, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8};
  std::vector<Draw> draws;
  bool create_device_without_window = false;
  // A width of 0 switches off both limits, because CreateDevice looks at the width alone to decide
  // whether a limit is set.
  UINT back_buffer_limit_width = 0;
  UINT back_buffer_limit_height = 0;
  // Read when a surface, texture or image is made. Changing it later leaves existing objects at
  // their old pitch, so two objects of the same width can have different pitches.
  std::size_t pitch_padding = 32;
  bool quiet = false;

  int virtual_screen_width = 1920;
  int virtual_screen_height = 1080;
  std::map<HWND, RECT> windows;
  // Kept apart from `windows` because CloseWindow erases only there: a closed window still appears
  // under its number in the journal, while IsWindow already answers FALSE for it.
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
// Raises platform_depth for the length of a block, on each way out of it. An allocation counter
// can ask InPlatformCall whether an allocation belongs to the fake or to the library. Being a
// count and not a flag, it allows scopes to nest.
struct PlatformScope {
  PlatformScope() { ++platform_depth; }
  ~PlatformScope() { --platform_depth; }
  PlatformScope(const PlatformScope&) = delete;
  PlatformScope& operator=(const PlatformScope&) = delete;
};

// Built at the first call, so code that runs during static initialisation can already use it.
State& S() {
  static State* state = new State();  // outlives every static object
  return *state;
}

// The counter in whole milliseconds (the fake's clock, as tests set it),
// modulo 2^64 for the counters a fuzzer sets.
std::uint64_t NowMs() {
  // With the default frequency of 1000000, a counter of 10000000 gives 10000 ms. The
  // multiplication by 1000 comes before the division to keep the fraction of a second, and it is
  // done in 128 bits because a large 64-bit counter would overflow. A frequency of 0 or below, or
  // a negative counter, answers 0 and so avoids the division.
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

// Formats without a name here appear as their decimal number. CheckDeviceFormatConversion also
// compares this text with "YV12" to recognise the source format, so changing that word changes
// what the fake device supports as well as the journal.
std::string FormatText(D3DFORMAT format) {
  if (static_cast<std::uint32_t>(format) == MAKEFOURCC('Y', 'V', '1', '2')) {
    return "YV12";
  }
  if (format == D3DFMT_L8) return "L8";
  if (format == D3DFMT_A8L8) return "A8L8";
  return std::to_string(static_cast<std::uint32_t>(format));
}

// Uses the number NewWindow gave and not the handle's value. A handle that did not come from
// NewWindow since the last Reset is written "hwnd?".
std::string WindowText(HWND window) {
  if (window == nullptr) return "null";
  auto found = S().window_ids.find(window);
  if (found == S().window_ids.end()) return "hwnd?";
  return "hwnd#" + std::to_string(found->second);
}

// Drops the line while quiet. Callers test `quiet` themselves too, because building the text would
// already allocate memory.
void Log(const std::string& line) {
  if (!S().quiet) S().journal.push_back(line);
}

// Counts the call and answers the scripted failure, or S_OK.
HRESULT Scripted(const char* method) {
  // Every scripted entry point passes through here once per call. The order of the tests below is
  // the order of precedence: the overall nth call, then the nth call of this method, then the
  // method's permanent failure.
  State& s = S();
  if (!s.advance_on_call.empty()) {
    // Time moves before the quiet test and before the caller does its work, so a
    // QueryPerformanceCounter that advances the clock returns the advanced count, and the clock
    // advances in quiet mode too.
    auto advance = s.advance_on_call.find(method);
    if (advance != s.advance_on_call.end()) s.counter += advance->second;
  }
  // Quiet calls are not numbered and cannot be made to fail, so a quiet stretch in the middle of a
  // test leaves the numbering for FailCall and FailNthFailableCall as it was.
  if (s.quiet) return S_OK;
  const int nth = ++s.calls_per_method[method];
  const long failable = ++s.failable_calls;
  if (s.fail_nth_failable != 0 && failable == s.fail_nth_failable) {
    // A lost device is the failure TestCooperativeLevel reports in practice, so the overall nth
    // failure uses that code there and the general E_FAIL elsewhere.
    return std::strcmp(method, "TestCooperativeLevel") == 0 ? D3DERR_DEVICELOST : E_FAIL;
  }
  auto per_method = s.fail_nth.find(method);
  if (per_method != s.fail_nth.end()) {
    auto hit = per_method->second.find(nth);
    // Returns the stored result even when it is a success. FailAlways("Present", E_FAIL) together
    // with FailCall("Present", 2, S_OK) therefore fails each Present except the second.
    if (hit != per_method->second.end()) return hit->second;
  }
  auto always = s.fail_always.find(method);
  if (always != s.fail_always.end()) return always->second;
  return S_OK;
}

// The common half of each fake COM class: a journal name, a reference count and membership of
// State::live. An object starts with one reference, which belongs to whoever created it, and
// deletes itself when the count reaches zero, so it must be made with new and not destroyed
// directly while references remain.
class FakeObject {
 public:
  explicit FakeObject(std::string kind)
      : name_(kind + "#" + std::to_string(S().next_id++)) {
    S().live.push_back(this);
  }
  // Takes the object out of the live list while keeping the order of the others, which
  // DeviceOrNewest relies on to find the newest device. Reset keeps the list, so this also works
  // for objects made before a Reset.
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
  // Journals before the count drops, since the name is gone once the object is deleted, and copies
  // the count to `left` because references_ may not be read after the delete.
  ULONG DoRelease() {
    if (!S().quiet) Log("Release(" + name_ + ")");
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  // The references Direct3D objects hold on each other (a device on its
  // bound textures): counted, not journalled.
  void Hold() { ++references_; }
  // The counterpart of Hold. It deletes at zero like DoRelease, so an object the library has
  // already released lives on until the device unbinds it, and no Release line appears for that
  // moment.
  void Drop() {
    if (--references_ == 0) delete this;
  }
  // The address the library knows the object by. FakeObject is the second base of the concrete
  // classes, so its own address can differ from the interface's; FindObject must compare this one.
  virtual const void* interface_pointer() const = 0;

 private:
  std::string name_;
  ULONG references_ = 1;
};

// Guard bytes before and after a block. A write that runs past either end by up to 64 bytes lands
// in memory the vector owns and is found by GuardsIntact.
constexpr std::size_t kBlockGuard = 64;

bool IsRgbFormat(D3DFORMAT format) {
  return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8;
}

// Pixels of 4 bytes (B, G, R, A in memory) at a pitch, with guard bytes
// around the used part of every row and around the block. The block is made
// at its first use, and a clear of the whole image only notes its colour
// until a pixel is read or written: a pass that never looks at the pixels
// costs no more than it did before the fake kept them.
class RgbImage {
 public:
  // The padding is rounded up to a multiple of 4 so that rows stay pixel aligned. A width of 640
  // with padding 32 gives a pitch of 2560 + 32 = 2592; padding 5 would add 8.
  RgbImage(std::uint32_t width, std::uint32_t height)
      : width_(width),
        height_(height),
        pitch_(4 * static_cast<std::size_t>(width) + ((S().pitch_padding + 3) / 4) * 4) {}

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  std::size_t pitch() const { return pitch_; }

  // The first row; made (zero) and filled with a pending clear first.
  std::uint8_t* Bits() {
    // The whole block first gets the guard pattern, and then the used 4 * width bytes of each row
    // are zeroed. What still holds the pattern is exactly the two block guards and the end of each
    // row.
    if (storage_.empty()) {
      const PlatformScope scope;
      storage_.assign(pitch_ * height_ + 2 * kBlockGuard, kGuardByte);
      for (std::uint32_t y = 0; y < height_; ++y) {
        std::fill_n(Row(y), 4 * static_cast<std::size_t>(width_), std::uint8_t{0});
      }
    }
    if (pending_clear_) {
      // The flag must be cleared before FillRect, because FillRect calls Bits again; with the flag
      // still set the two would call each other without end.
      pending_clear_ = false;
      FillRect(0, 0, width_, height_, pending_colour_);
    }
    return storage_.data() + kBlockGuard;
  }
  // Replaces a clear that is still pending. That loses nothing, since a clear of the whole image
  // overwrites whatever was there.
  void Fill(D3DCOLOR colour) {
    pending_clear_ = true;
    pending_colour_ = colour;
  }
  // Fills x1 <= x < x2, y1 <= y < y2, which lie inside the image.
  void FillRect(std::uint32_t x1, std::uint32_t y1, std::uint32_t x2, std::uint32_t y2,
                D3DCOLOR colour) {
    // Settles a pending clear of the whole image first, so this rectangle lies on top of it.
    // Otherwise the earlier clear would be carried out at the next read and wipe the rectangle
    // out.
    Bits();
    for (std::uint32_t y = y1; y < y2; ++y) {
      for (std::uint32_t x = x1; x < x2; ++x) Store(x, y, colour);
    }
  }
  // The pixel at x, y (inside the image) as 0xAARRGGBB.
  D3DCOLOR PixelAt(std::uint32_t x, std::uint32_t y) {
    Bits();
    const std::uint8_t* pixel = Row(y) + 4 * static_cast<std::size_t>(x);
    return static_cast<D3DCOLOR>(pixel[0]) | static_cast<D3DCOLOR>(pixel[1]) << 8 |
           static_cast<D3DCOLOR>(pixel[2]) << 16 | static_cast<D3DCOLOR>(pixel[3]) << 24;
  }
  void SetPixel(std::uint32_t x, std::uint32_t y, D3DCOLOR colour) {
    Bits();
    Store(x, y, colour);
  }
  // Copies every pixel of `source`, which has this image's size.
  void CopyFrom(RgbImage& source) {
    // Both calls matter: the first makes the source's pending clear visible, and the second uses
    // up one pending here that would later overwrite the copy. Rows are copied one by one because
    // the two pitches may differ and the padding must keep its guard bytes.
    source.Bits();
    Bits();
    for (std::uint32_t y = 0; y < height_; ++y) {
      std::memcpy(Row(y), source.Row(y), 4 * static_cast<std::size_t>(width_));
    }
  }

  // Checks the front guard, the padding after each row and the back guard. For 640 pixels at pitch
  // 2592 these are bytes 2560 to 2591 of each row. An image whose block was not made yet has
  // nothing to damage and passes.
  bool GuardsIntact() const {
    if (storage_.empty()) return true;
    const auto guard_only = [&](std::size_t begin, std::size_t end) {
      return std::all_of(storage_.begin() + static_cast<std::ptrdiff_t>(begin),
                         storage_.begin() + static_cast<std::ptrdiff_t>(end),
                         [](std::uint8_t byte) { return byte == kGuardByte; });
    };
    if (!guard_only(0, kBlockGuard)) return false;
    for (std::size_t r = 0; r < height_; ++r) {
      const std::size_t row = kBlockGuard + r * pitch_;
      if (!guard_only(row + 4 * static_cast<std::size_t>(width_), row + pitch_)) return false;
    }
    return guard_only(kBlockGuard + pitch_ * height_, storage_.size());
  }

 private:
  std::uint8_t* Row(std::uint32_t y) { return storage_.data() + kBlockGuard + y * pitch_; }
  void Store(std::uint32_t x, std::uint32_t y, D3DCOLOR colour) {
    // Writes the bytes one by one, so the memory order B, G, R, A does not depend on the machine.
    // 0xff203040 is stored as 40 30 20 ff, and PixelAt reassembles it the same way.
    std::uint8_t* pixel = Row(y) + 4 * static_cast<std::size_t>(x);
    pixel[0] = static_cast<std::uint8_t>(colour);
    pixel[1] = static_cast<std::uint8_t>(colour >> 8);
    pixel[2] = static_cast<std::uint8_t>(colour >> 16);
    pixel[3] = static_cast<std::uint8_t>(colour >> 24);
  }

  std::uint32_t width_;
  std::uint32_t height_;
  std::size_t pitch_;
  std::vector<std::uint8_t> storage_;
  bool pending_clear_ = false;
  D3DCOLOR pending_colour_ = 0;
};

// A surface: a back buffer or an X8R8G8B8 / A8R8G8B8 surface holds an
// RgbImage (a back buffer's is its device's), any other format the YV12
// layout.
class FakeSurface final : public IDirect3DSurface9, public FakeObject {
 public:
  FakeSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format, D3DPOOL pool,
              std::shared_ptr<RgbImage> back_buffer_image = nullptr)
      : FakeObject(back_buffer_image != nullptr ? "backbuffer" : "surface"),
        width_(width),
        height_(height),
        format_(format),
        pool_(pool),
        back_buffer_(back_buffer_image != nullptr),
        image_(std::move(back_buffer_image)) {
    // An RGB surface that was not handed an image makes its own. A back buffer shares the image
    // its device draws into, so both see the same pixels without copying.
    if (image_ == nullptr && IsRgbFormat(format)) {
      image_ = std::make_shared<RgbImage>(width, height);
    }
    if (image_ != nullptr) {
      pitch_ = image_->pitch();
      return;
    }
    // The width is rounded up to 4 and then padded: 322 gives 324 + 32 = 356. The next line makes
    // an odd pitch even, since a chroma row takes half a pitch.
    pitch_ = ((static_cast<std::size_t>(width) + 3) / 4) * 4 + S().pitch_padding;
    pitch_ += pitch_ % 2;
    const std::size_t rows = height;
    const std::size_t chroma_rows = (rows + 1) / 2;
    // Luma rows at the full pitch, followed by two chroma planes at half the pitch and half the
    // rows, rounded up. For 320 x 240 with padding 32 that is 352 * 240 + 2 * 176 * 120 = 126720
    // bytes.
    block_size_ = pitch_ * rows + 2 * (pitch_ / 2) * chroma_rows;
    storage_.assign(block_size_ + 2 * kBlockGuard, kGuardByte);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return DoAddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return DoRelease(); }

  HRESULT STDMETHODCALLTYPE LockRect(D3DLOCKED_RECT* locked, const RECT* rect,
                                     DWORD flags) override {
    if (!S().quiet) Log("LockRect(" + name() + "," + RectText(rect) + "," + Hex(flags) + ")");
    const HRESULT result = Scripted("LockRect");
    if (FAILED(result)) return result;
    // A second lock without an unlock between fails, which exposes a missing UnlockRect in the
    // library. A back buffer does not lock at all; its pixels are reached through
    // GetRenderTargetData.
    if (locked_ || back_buffer_) return D3DERR_INVALIDCALL;
    // An RGB surface has no block of its own (its pixels are its image).
    std::uint8_t* bits = image_ != nullptr ? nullptr : storage_.data() + kBlockGuard;
    if (image_ != nullptr) {
      // An RGB surface locks at the rectangle's first pixel.
      bits = image_->Bits();
      // The rectangle must be non-empty and lie inside the surface. For one starting at left 10,
      // top 2 with a pitch of 2592, the answer points 2 * 2592 + 4 * 10 = 5224 bytes into the
      // image.
      if (rect != nullptr) {
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right ||
            rect->top >= rect->bottom || static_cast<std::int64_t>(rect->right) > width_ ||
            static_cast<std::int64_t>(rect->bottom) > height_) {
          return D3DERR_INVALIDCALL;
        }
        bits += static_cast<std::size_t>(rect->top) * pitch_ +
                4 * static_cast<std::size_t>(rect->left);
      }
    }
    locked_ = true;
    locked->Pitch = static_cast<INT>(pitch_);
    locked->pBits = bits;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE UnlockRect() override {
    if (!S().quiet) Log("UnlockRect(" + name() + ")");
    const HRESULT result = Scripted("UnlockRect");
    // An unlock without a lock is an invalid call even if a failure was scripted. Otherwise the
    // lock is given up whatever the scripted result, so a failing UnlockRect does not make the
    // next LockRect fail as well.
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    return result;
  }

  const void* interface_pointer() const override {
    return static_cast<const IDirect3DSurface9*>(this);
  }
  SurfaceInfo info() const { return {width_, height_, pitch_, back_buffer_, format_, pool_}; }
  // Not const: reading an RGB image may first have to make its block or carry out a pending clear.
  const std::uint8_t* bits() {
    return image_ != nullptr ? image_->Bits() : storage_.data() + kBlockGuard;
  }
  // The RGB pixels, or null for a YV12 surface.
  RgbImage* image() const { return image_.get(); }

  bool GuardsIntact() const {
    if (image_ != nullptr) return image_->GuardsIntact();
    // The used runs of bytes, as offsets into storage_, in increasing order:
    // every byte between them (and around the block) must hold the pattern.
    std::vector<std::pair<std::size_t, std::size_t>> used;
    const std::size_t w = width_;
    const std::size_t h = height_;
    // Lists the bytes a picture may occupy: w bytes in each luma row, then w / 2 in each row of
    // the V and U planes. At 320 x 240 and pitch 352, V starts at 84480 and U at 105600, with rows
    // 176 bytes apart.
    for (std::size_t r = 0; r < h; ++r) used.emplace_back(r * pitch_, w);
    const std::size_t v_start = pitch_ * h;
    const std::size_t u_start = v_start + (pitch_ * h) / 4;
    for (std::size_t r = 0; r < h / 2; ++r) used.emplace_back(v_start + (r * pitch_) / 2, w / 2);
    for (std::size_t r = 0; r < h / 2; ++r) used.emplace_back(u_start + (r * pitch_) / 2, w / 2);
    // The scan below walks forwards and looks at the gaps between runs, so it needs them in
    // increasing order; the sort is skipped when they already are.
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
      // Keeps the furthest end seen, so a run that overlaps an earlier one does not move the mark
      // back and have picture bytes examined as guards.
      checked = std::max(checked, end);
    }
    return guard_only(std::min(checked, storage_.size()), storage_.size());
  }

 private:
  std::uint32_t width_;
  std::uint32_t height_;
  D3DFORMAT format_;
  D3DPOOL pool_;
  bool back_buffer_;
  std::shared_ptr<RgbImage> image_;
  std::size_t pitch_ = 0;
  std::size_t block_size_ = 0;
  std::vector<std::uint8_t> storage_;
  bool locked_ = false;
};

// An unchecked cast: the surface must be one this fake made. Null stays null.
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
    // Formats of unknown texel size give 0, which TextureAllowed takes as a reason to refuse the
    // texture, even when SetTextureFormats lists the format.
    default:
      return 0;
  }
}

bool IsPowerOfTwo(UINT value) { return value != 0 && (value & (value - 1)) == 0; }

// A texture with a single level whose texels lie in guarded memory. The library fills it through
// LockRect and UnlockRect, and the device's rasteriser reads it through Texel while it is bound
// and not locked.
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
    // Rows are rounded up to 4 bytes before the padding: an L8 texture 321 wide gets 324 + 32 =
    // 356. A caller that takes the pitch to be the width would write rows to the wrong places, and
    // that shows in the pixels.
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
    // Level 0 is the only level, since TextureAllowed insists on one. The lock also fails while an
    // earlier one is open, or for a default-pool texture that is not dynamic.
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
    // DISCARD hands back undefined contents: a texture half written shows.
    if ((flags & D3DLOCK_DISCARD) != 0) {
      // Resets the whole level even if a smaller rectangle was asked for, so a caller that
      // discards must write each texel it wants to see drawn.
      std::fill(storage_.begin() + kBlockGuard,
                storage_.begin() + static_cast<std::ptrdiff_t>(kBlockGuard + pitch_ * height_),
                kGuardByte);
    }
    locked_ = true;
    locked->Pitch = static_cast<INT>(pitch_);
    locked->pBits = storage_.data() + kBlockGuard + offset;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE UnlockRect(UINT level) override {
    if (!S().quiet) Log("UnlockRect(" + name() + "," + std::to_string(level) + ")");
    const HRESULT result = Scripted("UnlockRect");
    if (level != 0 || !locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    return result;
  }
  // The level's surface: an RGB surface of the texture's size, made on first
  // use and held by the texture (its pixels are not the texture's texels).
  HRESULT STDMETHODCALLTYPE GetSurfaceLevel(UINT level,
                                            IDirect3DSurface9** surface) override;

  const void* interface_pointer() const override {
    return static_cast<const IDirect3DTexture9*>(this);
  }
  TextureInfo info() const { return {width_, height_, pitch_, format_, usage_, pool_}; }
  const std::uint8_t* bits() const { return storage_.data() + kBlockGuard; }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  bool locked() const { return locked_; }

  // Where in a texel's bytes a sampler finds R, G, B and A (-1: reads as
  // 1): L8 reads as (L, L, L, 1), A8L8 (L first in memory) as (L, L, L, A),
  // the RGB formats from their B, G, R, A bytes.
  int ByteOfChannel(int channel) const {
    switch (format_) {
      case D3DFMT_L8:
        return channel == 3 ? -1 : 0;
      case D3DFMT_A8L8:
        return channel == 3 ? 1 : 0;
      case D3DFMT_A8R8G8B8:
        // Channels count R, G, B from 0 while memory holds B, G, R, so red is byte 2, green byte 1
        // and blue byte 0.
        return channel == 3 ? 3 : 2 - channel;
      default:  // X8R8G8B8
        return channel == 3 ? -1 : 2 - channel;
    }
  }
  // Channel `channel` of texel (i, j) as a byte (255 is 1).
  double Texel(std::uint32_t i, std::uint32_t j, int byte_of_channel) const {
    // The marker -1 for a channel the format lacks reads as 255, which SampleBilinearClamp scales
    // to 1.0.
    if (byte_of_channel < 0) return 255.0;
    return bits()[j * pitch_ + i * BytesPerTexel(format_) + byte_of_channel];
  }

  bool GuardsIntact() const {
    const auto guard_only = [&](std::size_t begin, std::size_t end) {
      return std::all_of(storage_.begin() + static_cast<std::ptrdiff_t>(begin),
                         storage_.begin() + static_cast<std::ptrdiff_t>(end),
                         [](std::uint8_t byte) { return byte == kGuardByte; });
    };
    // Checks the front guard, the end of each row from row_bytes_ to the pitch, and the back
    // guard. The rounding up to 4 bytes counts as padding, so for an L8 width of 321 the bytes
    // from 321 onwards must be untouched.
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
  FakeSurface* level_ = nullptr;  // the texture's own reference

 public:
  ~FakeTexture() override {
    // Gives up the texture's own reference. A caller that still holds the level's surface keeps it
    // alive, and the journal gains a Release line for the surface here.
    if (level_ != nullptr) level_->Release();
  }
};

HRESULT STDMETHODCALLTYPE FakeTexture::GetSurfaceLevel(UINT level,
                                                       IDirect3DSurface9** surface) {
  const PlatformScope scope;
  if (!S().quiet) Log("GetSurfaceLevel(" + name() + "," + std::to_string(level) + ")");
  const HRESULT result = Scripted("GetSurfaceLevel");
  // On failure the out-pointer is cleared if there is one, so the caller cannot go on with a stale
  // surface. A scripted error takes precedence over the error for bad arguments.
  if (FAILED(result) || level != 0 || surface == nullptr) {
    if (surface != nullptr) *surface = nullptr;
    return FAILED(result) ? result : D3DERR_INVALIDCALL;
  }
  // The new surface's first reference belongs to the texture and the AddRef that follows is the
  // caller's, so a first call leaves the count at 2. Later calls hand out the same surface.
  if (level_ == nullptr) level_ = new FakeSurface(width_, height_, format_, pool_);
  level_->AddRef();
  *surface = level_;
  return D3D_OK;
}

FakeTexture* AsFake(IDirect3DBaseTexture9* texture) {
  // Every base texture the fake hands out is one of its 2D textures.
  return static_cast<FakeTexture*>(static_cast<IDirect3DTexture9*>(texture));
}

// Channel `channel` (0..3: R, G, B, A) of Direct3D's bilinear filter with
// clamp addressing at u, v, in 0..1: texel i's centre lies at
// (i + 0.5) / size, and texels beyond an edge read as the edge's.
double SampleBilinearClamp(const FakeTexture& texture, double u, double v, int channel) {
  // Beyond one texel outside, only the edge texel is read anyway; shifted
  // by one texel the coordinate is never negative, so truncation floors it.
  const double x = std::clamp(u * texture.width() - 0.5, -1.0, static_cast<double>(texture.width())) + 1;
  const double y = std::clamp(v * texture.height() - 0.5, -1.0, static_cast<double>(texture.height())) + 1;
  // Width 4 and u = 0.5 give 0.5 * 4 - 0.5 + 1 = 2.5, so x1 is 2 and fx 0.5: halfway between
  // texels 1 and 2. With u = 0 the shifted value is 0.5, and both neighbours resolve to texel 0,
  // the clamped edge.
  const auto x1 = static_cast<std::uint32_t>(x);
  const auto y1 = static_cast<std::uint32_t>(y);
  const double fx = x - x1;
  const double fy = y - y1;
  // Texels x1 - 1 and x1, rows y1 - 1 and y1, clamped into the texture.
  const auto index = [](std::uint32_t shifted, std::uint32_t size) {
    // Undoes the shift by one. The shifted value 0 stands for the texel left of the edge and
    // becomes 0, and values past the end become size - 1, which is clamp addressing.
    return std::min(shifted == 0 ? 0 : shifted - 1, size - 1);
  };
  const std::uint32_t i0 = index(x1, texture.width());
  const std::uint32_t i1 = index(x1 + 1, texture.width());
  const std::uint32_t j0 = index(y1, texture.height());
  const std::uint32_t j1 = index(y1 + 1, texture.height());
  const int byte = texture.ByteOfChannel(channel);
  const double t00 = texture.Texel(i0, j0, byte);
  const double t10 = texture.Texel(i1, j0, byte);
  const double t01 = texture.Texel(i0, j1, byte);
  const double t11 = texture.Texel(i1, j1, byte);
  // Blends along x in both rows and then along y between the results. The division by 255 comes
  // once at the end and turns the byte scale into 0..1.
  const double top = t00 + fx * (t10 - t00);
  const double bottom = t01 + fx * (t11 - t01);
  constexpr double kPerByte = 1.0 / 255;
  return (top + fy * (bottom - top)) * kPerByte;
}

// The shaders of yuv_shaders.h, recognised by their tokens.
enum class ShaderKind { kOther, kI420, kNv12 };

ShaderKind KindOf(const DWORD* tokens, std::size_t count) {
  // Length and every token must match. A shader that differs in a single token becomes kOther, and
  // draws with it are recorded but not rasterised.
  const auto same = [&](const DWORD* shader, std::size_t shader_count) {
    return count == shader_count && std::equal(tokens, tokens + count, shader);
  };
  if (same(quillon::av::kI420ToRgbShader, quillon::av::kI420ToRgbShaderTokens)) {
    return ShaderKind::kI420;
  }
  if (same(quillon::av::kNv12ToRgbShader, quillon::av::kNv12ToRgbShaderTokens)) {
    return ShaderKind::kNv12;
  }
  return ShaderKind::kOther;
}

// Keeps its own copy of the bytecode, so the caller's array need not outlive CreatePixelShader,
// and settles the kind once because Shade asks for it at each pixel.
class FakePixelShader final : public IDirect3DPixelShader9, public FakeObject {
 public:
  FakePixelShader(const DWORD* tokens, std::size_t count)
      : FakeObject("pixelshader"), tokens_(tokens, tokens + count), kind_(KindOf(tokens, count)) {}
  ULONG STDMETHODCALLTYPE AddRef() override { return DoAddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return DoRelease(); }

  const void* interface_pointer() const override {
    return static_cast<const IDirect3DPixelShader9*>(this);
  }
  const std::vector<DWORD>& tokens() const { return tokens_; }
  ShaderKind kind() const { return kind_; }

 private:
  std::vector<DWORD> tokens_;
  ShaderKind kind_;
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
  // The version token of a pixel shader has 0xFFFF in its high half. In 0xFFFF0200 the low half is
  // version 2.0, the first for which the instruction lengths are used.
  if ((tokens[0] & 0xFFFF0000u) != 0xFFFF0000u) return 0;
  const bool lengths = (tokens[0] & 0xFF00u) >= 0x0200u;
  std::size_t at = 1;
  while (at < kMaxShaderTokens) {
    const DWORD token = tokens[at];
    if (token == kShaderEndToken) return at + 1;
    // Must be tested before the instruction length, because a comment keeps its own length in bits
    // 16..30. The whole comment is skipped, since its data could contain a value equal to the end
    // token.
    if ((token & 0xFFFFu) == kShaderCommentOpcode) {
      at += 1 + ((token >> 16) & 0x7FFFu);
    } else if (lengths) {
      at += 1 + ((token >> 24) & 0x0Fu);
    } else {
      ++at;
    }
  }
  // No end token turned up within the limit, so the bytecode counts as invalid and
  // CreatePixelShader refuses it.
  return 0;
}

std::string ShaderVersionText(DWORD version) {
  return "ps_" + std::to_string((version >> 8) & 0xFFu) + "_" + std::to_string(version & 0xFFu);
}

// Vertices a draw of `count` primitives reads, 0 for an unknown type.
std::size_t VertexCount(D3DPRIMITIVETYPE type, UINT count) {
  // A strip or fan adds one triangle for each vertex after the first two, so a rectangle drawn as
  // 2 strip triangles reads 4 vertices. Widening before the multiplication keeps a large primitive
  // count from wrapping where size_t has 64 bits.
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

// Render state values the seam does not name.
constexpr DWORD kBlendZero = 1;
constexpr DWORD kCullClockwise = 2;
constexpr DWORD kCullCounterClockwise = 3;  // Direct3D's default

// Limits of a Direct3D 9 device's drawing state.
constexpr DWORD kSamplers = 16;
// An exclusive upper bound. States are numbered from 1, so index 0 of the table stays unused and
// SetSamplerState refuses it; the texture stage and render state tables follow the same scheme.
constexpr DWORD kSamplerStates = 14;  // D3DSAMP_ADDRESSU (1) .. 13
constexpr DWORD kTextureStages = 8;
constexpr DWORD kTextureStageStates = 33;  // D3DTSS_COLOROP (1) .. 32
constexpr DWORD kRenderStates = 256;
constexpr UINT kPixelShaderConstants = 224;

// The device the library draws with. The Set calls store state here, DrawPrimitiveUP rasterises
// from that state into the back buffer image, and Present decides whether the picture counts as
// seen. The inspection functions further down read the same members.
class FakeDevice final : public IDirect3DDevice9, public FakeObject {
 public:
  FakeDevice(std::uint32_t back_buffer_width, std::uint32_t back_buffer_height,
             D3DFORMAT back_buffer_format)
      : FakeObject("device"),
        back_buffer_width_(back_buffer_width),
        back_buffer_height_(back_buffer_height),
        back_buffer_format_(back_buffer_format),
        back_buffer_image_(std::make_shared<RgbImage>(back_buffer_width, back_buffer_height)),
        made_at_message_time_(S().message_time),
        made_at_ms_(NowMs()) {}
  ~FakeDevice() override {
    // Gives back what the device holds: its own reference to the back buffer surface, journalled
    // as a Release, and those to the bound textures and shader, dropped silently. A texture that
    // was released while bound is deleted here at the latest.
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
    // A scripted failure returns before the queue is touched, so the queued results remain for the
    // calls after it.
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
    const HRESULT result = Scripted("Clear");
    // A clear without the target flag, such as one of depth or stencil alone, is journalled but
    // changes no pixel.
    if (FAILED(result) || (flags & D3DCLEAR_TARGET) == 0) return result;
    // An X8R8G8B8 target reads back 0xFF in its X byte.
    if (back_buffer_format_ != D3DFMT_A8R8G8B8) color |= 0xFF000000u;
    // As on Wine: a count without rectangles clears the whole target, and
    // rectangles without a count clear nothing.
    if (rects == nullptr) {
      back_buffer_image_->Fill(color);
      return result;
    }
    for (DWORD i = 0; i < count; ++i) {
      const D3DRECT& rect = rects[i];
      // Brings a rectangle into the back buffer. On one 1920 wide, x from -10 to 2000 becomes 0 to
      // 1920. A rectangle wholly outside collapses to no width or height and is skipped below.
      const auto clamp = [](LONG value, std::uint32_t limit) {
        return static_cast<std::uint32_t>(
            std::clamp<std::int64_t>(value, 0, static_cast<std::int64_t>(limit)));
      };
      const std::uint32_t x1 = clamp(rect.x1, back_buffer_width_);
      const std::uint32_t x2 = clamp(rect.x2, back_buffer_width_);
      const std::uint32_t y1 = clamp(rect.y1, back_buffer_height_);
      const std::uint32_t y2 = clamp(rect.y2, back_buffer_height_);
      if (x1 < x2 && y1 < y2) back_buffer_image_->FillRect(x1, y1, x2, y2, color);
    }
    return result;
  }
  HRESULT STDMETHODCALLTYPE BeginScene() override {
    if (!S().quiet) Log("BeginScene()");
    const HRESULT result = Scripted("BeginScene");
    // Only a successful BeginScene opens the scene, and DrawPrimitiveUP refuses to draw outside
    // one. EndScene closes it even when its own failure is scripted.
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
    // The surface object is made once and shares the device's image, so pixels drawn before this
    // call are visible through it. The device keeps the first reference, and the caller gets
    // another from AddRef.
    if (back_buffer_ == nullptr) {
      back_buffer_ = new FakeSurface(back_buffer_width_, back_buffer_height_,
                                     back_buffer_format_, D3DPOOL_DEFAULT, back_buffer_image_);
    }
    back_buffer_->AddRef();
    *surface = back_buffer_;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateOffscreenPlainSurface(
      UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
      IDirect3DSurface9** surface, HANDLE* shared_handle) override {
    const PlatformScope scope;
    std::string line;
    if (!S().quiet) {
      line = "CreateOffscreenPlainSurface(" + std::to_string(width) + "," +
             std::to_string(height) + "," + FormatText(format) + "," +
             std::to_string(pool) + "," +
             (shared_handle == nullptr ? "null" : "handle") + ")";
    }
    // The line built above is journalled after the outcome is known, so that a success can carry
    // the new surface's name, as in " -> surface#3", and a failure ends without one.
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
    FakeSurface* made = new FakeSurface(width, height, format, pool);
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
      // A null rectangle means the whole surface, which is inside by definition.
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
    // Success here means that the rectangles were valid. No pixel is moved, so the back buffer
    // image does not show the stretched picture; tests of this path look at the journal and at the
    // source surface.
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
      // A present counts as seen when the device is old enough and, if message loops matter, the
      // message time has changed since the device was made. Present returns success either way, so
      // presents_seen can lag behind the number of Present lines in the journal.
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
    // The format and size rules apply only when no failure was scripted, so a scripted error code
    // reaches the caller unchanged.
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
    // A null function or bytecode without an end token counts 0 tokens. It is journalled as
    // "invalid", and function[0] is not read for it.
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
    // Versions compare as major * 256 + minor, so a ps_3_0 shader (0x0300) is refused by a 2.0
    // device (0x0200). The upper half is masked off on both sides because it only marks the token
    // as a pixel shader's.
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
        // The journal line is made before the arguments are checked, so the loop stops at the size
        // of the register file whatever count the caller passes.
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
    // Written as a subtraction so that a huge start or count cannot wrap round. Start 220 with 5
    // vectors is refused, because 5 is more than 224 - 220 = 4.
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
    // Drawing needs an open scene and vertices, and a primitive type that VertexCount knows. A
    // count of zero passes this test and returns D3D_OK below without adding a Draw.
    if (!in_scene_ || vertices == nullptr || (primitive_count != 0 && vertex_count == 0)) {
      return D3DERR_INVALIDCALL;
    }
    if (primitive_count == 0) return D3D_OK;
    // A draw the rasteriser cannot reproduce still succeeds for the library, as it would on a real
    // device. The reason goes into the Draw record, where a test can see why no pixel changed. In
    // quiet mode the pixels are written but nothing is recorded.
    const char* not_drawn = Rasterise(type, primitive_count, vertices, vertex_stride);
    if (!S().quiet) {
      RecordDraw(type, primitive_count, vertices, vertex_stride, vertex_count, not_drawn);
    }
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
    // As Direct3D: a render target into a system-memory surface of its size
    // and an RGB format.
    FakeSurface* from = AsFake(render_target);
    FakeSurface* to = AsFake(destination);
    const SurfaceInfo from_info = from->info();
    const SurfaceInfo to_info = to->info();
    // The source must be the back buffer, and the destination an RGB surface in system memory of
    // the same width and height, since the copy neither scales nor converts.
    if (!from_info.back_buffer || to->image() == nullptr || to_info.pool != D3DPOOL_SYSTEMMEM ||
        from_info.width != to_info.width || from_info.height != to_info.height) {
      return D3DERR_INVALIDCALL;
    }
    to->image()->CopyFrom(*from->image());
    return D3D_OK;
  }

  const void* interface_pointer() const override {
    return static_cast<const IDirect3DDevice9*>(this);
  }

  RgbImage& back_buffer_image() const { return *back_buffer_image_; }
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
    // The bits tell a state that was set to 0 from one that was never set. Readers supply
    // Direct3D's default themselves with value_or, and the inspection functions pass the
    // difference on as nullopt.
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
    // Hold must come before Drop. When the object already bound is bound again and the device has
    // its last reference, dropping first would delete it while it is still needed.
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
    // The power-of-two rule is strict only without the conditional flag. A 640 x 360 texture is
    // refused with POW2 alone and accepted when NONPOW2CONDITIONAL is set as well.
    const bool pow2_only = (s.texture_caps & D3DPTEXTURECAPS_POW2) != 0 &&
                           (s.texture_caps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) == 0;
    if (pow2_only && (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))) return false;
    if ((s.texture_caps & D3DPTEXTURECAPS_SQUAREONLY) != 0 && width != height) return false;
    return true;
  }

  // --- The reference rasteriser (the configuration in fake_platform.h) ---

  // A vertex of D3DFVF_XYZRHW | D3DFVF_TEX1.
  struct ScreenVertex {
    double x, y, rhw, u, v;
  };

  // Draws the strip into the back buffer as Direct3D would; answers why not
  // (nullptr once drawn).
  const char* Rasterise(D3DPRIMITIVETYPE type, UINT primitive_count, const void* vertices,
                        UINT stride) {
    // Answers the first thing that keeps this draw from being reproduced exactly, as a string
    // literal that needs no owner. These checks come before any pixel is touched, so a refused
    // draw leaves the back buffer as it was.
    if (type != D3DPT_TRIANGLESTRIP) return "not a triangle strip";
    if (fvf_ != (D3DFVF_XYZRHW | D3DFVF_TEX1)) return "FVF not XYZRHW | TEX1";
    if (stride < 6 * sizeof(float)) return "vertex stride below 24";
    if (pixel_shader_ == nullptr || pixel_shader_->kind() == ShaderKind::kOther) {
      return "no pixel shader of yuv_shaders.h bound";
    }
    const DWORD planes = pixel_shader_->kind() == ShaderKind::kI420 ? 3 : 2;
    for (DWORD sampler = 0; sampler < planes; ++sampler) {
      if (textures_[sampler] == nullptr) return "a plane's sampler has no texture";
      if (textures_[sampler]->locked()) return "a plane's texture is locked";
      const StateTable<kSamplerStates>& states = sampler_states_[sampler];
      // A state that was never set compares unequal to each value here, so the library has to set
      // all four itself and cannot rely on defaults.
      if (states.Get(D3DSAMP_MINFILTER) != D3DTEXF_LINEAR ||
          states.Get(D3DSAMP_MAGFILTER) != D3DTEXF_LINEAR ||
          states.Get(D3DSAMP_ADDRESSU) != D3DTADDRESS_CLAMP ||
          states.Get(D3DSAMP_ADDRESSV) != D3DTADDRESS_CLAMP) {
        return "a plane's sampler is not bilinear with clamp addressing";
      }
    }
    // The shaders write alpha 1, so these blends write the source alone.
    if (render_states_.Get(D3DRS_ALPHABLENDENABLE).value_or(FALSE) != FALSE) {
      const DWORD source = render_states_.Get(D3DRS_SRCBLEND).value_or(D3DBLEND_ONE);
      const DWORD destination = render_states_.Get(D3DRS_DESTBLEND).value_or(kBlendZero);
      // With a source alpha of 1, SRCALPHA weighs the source by 1 and INVSRCALPHA the target by 0,
      // so both accepted pairs simply replace the pixel.
      const bool source_alone =
          (source == D3DBLEND_ONE && destination == kBlendZero) ||
          (source == D3DBLEND_SRCALPHA && destination == D3DBLEND_INVSRCALPHA);
      if (!source_alone) return "a blend that keeps some of the target";
    }
    if (render_states_.Get(D3DRS_SCISSORTESTENABLE).value_or(FALSE) != FALSE) {
      return "scissor test on";
    }
    const std::size_t count = static_cast<std::size_t>(primitive_count) + 2;
    const auto* bytes = static_cast<const std::uint8_t*>(vertices);
    const auto vertex_at = [&](std::size_t index) {
      // The six floats are x, y, z, rhw, u and v; z at index 2 is left out because the rasteriser
      // does no depth test. memcpy allows a stride that leaves the floats unaligned.
      float f[6];
      std::memcpy(f, bytes + index * stride, sizeof f);
      return ScreenVertex{f[0], f[1], f[3], f[4], f[5]};
    };
    // All vertices are checked before the first triangle is filled, so a bad last vertex cannot
    // leave half a rectangle behind. The negated comparison on rhw also rejects NaN.
    for (std::size_t i = 0; i < count; ++i) {
      const ScreenVertex vertex = vertex_at(i);
      if (!std::isfinite(vertex.x) || !std::isfinite(vertex.y) || !std::isfinite(vertex.u) ||
          !std::isfinite(vertex.v) || !(vertex.rhw > 0 && std::isfinite(vertex.rhw))) {
        return "a vertex not finite or of rhw not above 0";
      }
    }
    // A strip's odd triangles wind the other way round; Direct3D turns them
    // back, so that every triangle of a strip faces the same way.
    for (std::size_t k = 0; k + 2 < count; ++k) {
      // For vertices 0 to 3 this gives the triangles (0, 1, 2) and (2, 1, 3). With a rectangle
      // sent as top left, top right, bottom left, bottom right, both run clockwise, and so both
      // survive the default culling.
      const ScreenVertex first = vertex_at(k % 2 == 0 ? k : k + 1);
      const ScreenVertex second = vertex_at(k % 2 == 0 ? k + 1 : k);
      RasteriseTriangle(first, second, vertex_at(k + 2));
    }
    return nullptr;
  }

  // Fills the pixels whose centres lie inside the triangle. Direct3D 9 puts
  // pixel (x, y)'s centre at the integer point (x, y) (hence the -0.5 that
  // maps texels onto pixels), and gives a centre on an edge to the triangle
  // that has it as a top or left edge. u and v are interpolated with
  // perspective by rhw, as Direct3D does.
  void RasteriseTriangle(ScreenVertex a, ScreenVertex b, ScreenVertex c) {
    // Twice the signed area; positive: clockwise on the screen (y grows
    // downwards).
    const double twice_area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    // If the library never set the cull mode, Direct3D's default applies and counterclockwise
    // triangles vanish. A triangle of zero area is dropped in each mode, which also keeps the
    // division below from dividing by zero.
    const DWORD cull = render_states_.Get(D3DRS_CULLMODE).value_or(kCullCounterClockwise);
    if (twice_area == 0 || (cull == kCullClockwise && twice_area > 0) ||
        (cull == kCullCounterClockwise && twice_area < 0)) {
      return;
    }
    // Makes a back-facing triangle that survived culling clockwise, as the edge functions below
    // expect. twice_area keeps its old sign after the swap, hence the fabs in the next line.
    if (twice_area < 0) std::swap(b, c);
    const double per_twice_area = 1 / std::fabs(twice_area);
    // Edge p -> q of a clockwise triangle: positive on its inner side; top
    // edges run rightwards, left edges upwards.
    const auto edge = [](const ScreenVertex& p, const ScreenVertex& q, double x, double y) {
      // For the edge from (0, 0) to (10, 0), the point (5, 3) gives 10 * 3 - 0 * 5 = 30: positive,
      // so below a top edge is inside.
      return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
    };
    const auto top_left = [](const ScreenVertex& p, const ScreenVertex& q) {
      return (q.y == p.y && q.x > p.x) || q.y < p.y;
    };
    const auto inside = [&](double e, const ScreenVertex& p, const ScreenVertex& q) {
      // Two triangles that share an edge run along it in opposite directions, and only one
      // direction counts as top or left. A pixel centre exactly on a rectangle's diagonal is
      // therefore drawn once, without a gap.
      return e > 0 || (e == 0 && top_left(p, q));
    };
    RgbImage& target = *back_buffer_image_;
    const auto span = [](double low, double high, std::uint32_t size, std::uint32_t* first,
                         std::uint32_t* end) {
      // The first pixel centre at or after `low`, and one past the last at or before `high`. From
      // -0.5 to 639.5 on 640 pixels this gives 0 to 640, so columns 0 to 639. Clamping comes
      // before the conversion, because a double outside the integer's range must not be converted.
      const double from = std::clamp(std::ceil(low), 0.0, static_cast<double>(size));
      const double to = std::clamp(std::floor(high) + 1, 0.0, static_cast<double>(size));
      *first = static_cast<std::uint32_t>(from);
      *end = static_cast<std::uint32_t>(std::max(from, to));
    };
    std::uint32_t x_first, x_end, y_first, y_end;
    span(std::min({a.x, b.x, c.x}), std::max({a.x, b.x, c.x}), target.width(), &x_first, &x_end);
    span(std::min({a.y, b.y, c.y}), std::max({a.y, b.y, c.y}), target.height(), &y_first,
         &y_end);
    for (std::uint32_t y = y_first; y < y_end; ++y) {
      for (std::uint32_t x = x_first; x < x_end; ++x) {
        const double e_ab = edge(a, b, x, y);
        const double e_bc = edge(b, c, x, y);
        const double e_ca = edge(c, a, x, y);
        if (!inside(e_ab, a, b) || !inside(e_bc, b, c) || !inside(e_ca, c, a)) continue;
        // Barycentric weights of a, b, c, each scaled by its vertex's rhw.
        const double wa = e_bc * per_twice_area * a.rhw;
        // Each vertex is weighted by the edge opposite to it, so b takes the edge from c to a.
        // Dividing by the sum afterwards makes the weights add up to 1 again; when each rhw is 1
        // this is plain linear interpolation.
        const double wb = e_ca * per_twice_area * b.rhw;
        const double wc = e_ab * per_twice_area * c.rhw;
        const double per_sum = 1 / (wa + wb + wc);
        const double u = (wa * a.u + wb * b.u + wc * c.u) * per_sum;
        const double v = (wa * a.v + wb * b.v + wc * c.v) * per_sum;
        // Extreme vertices can overflow; such a pixel is left alone.
        if (!std::isfinite(u) || !std::isfinite(v)) continue;
        target.SetPixel(x, y, Shade(u, v));
      }
    }
  }

  // The bound shader at texture coordinate u, v: rgb = saturate(M * (yuv +
  // c0)) with M's rows in c1..c3, alpha 1.
  D3DCOLOR Shade(double u, double v) const {
    // I420: Y, U, V from the red channels of s0..s2; NV12: V from s1's
    // alpha.
    const bool nv12 = pixel_shader_->kind() == ShaderKind::kNv12;
    // All planes are sampled at the same u, v. The smaller chroma planes need no separate
    // coordinates because SampleBilinearClamp scales by each texture's own size.
    const double y = SampleBilinearClamp(*textures_[0], u, v, 0);
    const double chroma_u = SampleBilinearClamp(*textures_[1], u, v, 0);
    const double chroma_v = nv12 ? SampleBilinearClamp(*textures_[1], u, v, 3)
                                 : SampleBilinearClamp(*textures_[2], u, v, 0);
    const double yuv[3] = {y + constants_[0][0], chroma_u + constants_[0][1],
                           chroma_v + constants_[0][2]};
    D3DCOLOR colour = 0xFF000000u;
    for (int channel = 0; channel < 3; ++channel) {
      const std::array<float, 4>& row = constants_[1 + channel];
      // The fourth value of each constant row takes no part. Registers that were never set are
      // zero, so a library that forgets to upload its matrix gets opaque black.
      const double value = row[0] * yuv[0] + row[1] * yuv[1] + row[2] * yuv[2];
      // Saturated (NaN reads as 0), then rounded to the nearest byte: the sum
      // is not negative, so truncation rounds.
      const double saturated = value > 0 ? std::min(value, 1.0) : 0.0;
      // A value of 0.5 becomes 127.5 + 0.5 = 128. The shift in the next line puts red at bit 16,
      // green at bit 8 and blue at bit 0.
      const auto byte = static_cast<D3DCOLOR>(255.0 * saturated + 0.5);
      colour |= byte << (16 - 8 * channel);
    }
    return colour;
  }

  void RecordDraw(D3DPRIMITIVETYPE type, UINT primitive_count, const void* vertices,
                  UINT stride, std::size_t vertex_count, const char* not_drawn) {
    Draw draw;
    // The record is a snapshot: vertices, constants and the names of bound objects are copied, so
    // it stays valid after the library changes its bindings or releases the textures.
    draw.rasterised = not_drawn == nullptr;
    if (not_drawn != nullptr) draw.not_rasterised_because = not_drawn;
    draw.device = name();
    draw.type = type;
    draw.primitive_count = primitive_count;
    draw.stride = stride;
    draw.fvf = fvf_;
    // Counts whole floats per vertex: a stride of 24 gives 6, so a strip of 2 triangles stores 4 *
    // 6 = 24 floats one after another.
    const std::size_t per_vertex = stride / sizeof(float);
    draw.vertices.resize(per_vertex * vertex_count);
    const auto* bytes = static_cast<const std::uint8_t*>(vertices);
    for (std::size_t v = 0; v < vertex_count; ++v) {
      std::memcpy(draw.vertices.data() + v * per_vertex, bytes + v * stride,
                  per_vertex * sizeof(float));
    }
    for (std::size_t stage = 0; stage < draw.textures.size(); ++stage) {
      // The cast yields the interface address that FindObject compares; an empty stage is recorded
      // as "null".
      draw.textures[stage] = NameOf(static_cast<IDirect3DTexture9*>(textures_[stage]));
    }
    draw.pixel_shader = NameOf(static_cast<IDirect3DPixelShader9*>(pixel_shader_));
    for (std::size_t i = 0; i < 4; ++i) {
      // Stores c0 to c3, four floats each, which are the offset and the three matrix rows that
      // Shade uses.
      std::copy(constants_[i].begin(), constants_[i].end(), draw.constants.begin() + 4 * i);
    }
    S().draws.push_back(std::move(draw));
  }

  std::uint32_t back_buffer_width_;
  std::uint32_t back_buffer_height_;
  D3DFORMAT back_buffer_format_;
  // The back buffer's pixels, made with the device; its surface object is
  // made at the first GetBackBuffer.
  std::shared_ptr<RgbImage> back_buffer_image_;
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

// The entry object: it answers capability questions from State and makes devices. Whatever a test
// changes through the Set functions applies to the next question, even if this object already
// exists.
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
    // All three conditions must hold: a YV12 source, a target listed by SetConvertibleFormats, and
    // the hardware device type.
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
    // Usage must be exactly 0 or exactly DYNAMIC; a combination with further flags is reported as
    // not available.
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
    // Capabilities without a setting in State read as zero, so library code that starts to consult
    // another field will find it unsupported until the fake fills it in.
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
    // A closed or unknown focus window makes creation fail unless a test has allowed it with
    // SetCreateDeviceWithoutWindow.
    const bool live_window = S().windows.count(focus_window) != 0;
    if (SUCCEEDED(result) && !live_window && !S().create_device_without_window) {
      result = D3DERR_INVALIDCALL;
    }
    // Exceeding either dimension is enough. The out-of-video-memory code differs from the one for
    // a missing window, so a caller can tell a back buffer that is too large from a bad window.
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
    // A windowed device's back buffer of unknown format has the display's.
    const D3DFORMAT back_buffer_format =
        p->BackBufferFormat == D3DFMT_UNKNOWN ? S().display_format : p->BackBufferFormat;
    // The size is taken from the parameters as they stand; the window's client area is not
    // consulted.
    FakeDevice* made =
        new FakeDevice(p->BackBufferWidth, p->BackBufferHeight, back_buffer_format);
    if (!S().quiet) Log(std::string(text) + " -> " + made->name());
    *device = made;
    return D3D_OK;
  }

  const void* interface_pointer() const override {
    return static_cast<const IDirect3D9*>(this);
  }
};

FakeObject* FindObject(const void* pointer) {
  // Compares addresses without reading through the pointer, so asking about an object that was
  // already deleted is allowed. Unless a new object has taken its address, NameOf then says
  // "unknown" and ReferencesOf 0.
  for (FakeObject* object : S().live) {
    if (object->interface_pointer() == pointer) return object;
  }
  return nullptr;
}

// `device`, or with null the newest live device; null if there is none.
const FakeDevice* DeviceOrNewest(const IDirect3DDevice9* device) {
  if (device != nullptr) return static_cast<const FakeDevice*>(device);
  const auto& live = S().live;
  // Walks from the newest object back. After the library has replaced a lost device, a test that
  // passes no device sees the replacement, even if the old one is still alive.
  for (auto object = live.rbegin(); object != live.rend(); ++object) {
    if (const auto* found = dynamic_cast<const FakeDevice*>(*object)) return found;
  }
  return nullptr;
}

}  // namespace

void Reset() {
  State& s = S();
  // Objects that outlive a test stay in the list, because their destructors will look for
  // themselves there and LiveCount must go on reporting them. Everything else returns to its
  // default, including windows, clock, quiet mode and object numbers.
  std::vector<FakeObject*> live = std::move(s.live);
  s = State();
  s.live = std::move(live);
  // A new platform is a new process to the library: its device tries start
  // over.
  if (quillon::av::ForgetDeviceTriesForTesting != nullptr) {
    quillon::av::ForgetDeviceTriesForTesting();
  }
}

// Starts the counting and the failure script afresh in the middle of a test. Objects, windows,
// clock, capabilities and the AdvanceCounterOnCall settings stay, so a test can set up a view
// first and then number the calls from 1.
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

// Leaves out reference counting, so a test can compare the sequence of real calls without
// depending on how often a pointer is shared.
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
  // The bracket belongs to the prefix: without it, "SetPixelShader" would also match
  // SetPixelShaderConstantF, and "CheckDeviceFormat" the format conversion query.
  const std::string prefix = method + "(";
  for (const std::string& line : S().journal) {
    if (line.rfind(prefix, 0) == 0) calls.push_back(line);
  }
  return calls;
}

// Counts journal lines, so calls that failed by script are included, while quiet calls and those
// before the last ClearJournal are not.
std::size_t CountOf(const std::string& method) { return CallsOf(method).size(); }

// Forgets lines and draws but not the call counts. After two Presents and a ClearJournal, the next
// Present is still number 3 for FailCall.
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

// Includes the references a device holds on what is bound to it, so a texture the library owns
// once and has bound once reports 2.
ULONG ReferencesOf(const IUnknown* pointer) {
  const FakeObject* object = FindObject(pointer);
  return object == nullptr ? 0 : object->references();
}

SurfaceInfo InfoOf(IDirect3DSurface9* surface) {
  if (surface == nullptr) return SurfaceInfo{0, 0, 0, false, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT};
  return AsFake(surface)->info();
}

const std::uint8_t* BitsOf(IDirect3DSurface9* surface) {
  return AsFake(surface)->bits();
}

D3DCOLOR PixelAt(IDirect3DSurface9* surface, std::uint32_t x, std::uint32_t y) {
  // Answers 0 for a missing surface, one without RGB pixels or a position outside. An RGB surface
  // that was never written reads 0 as well, so a test for a drawn pixel should expect some other
  // colour.
  if (surface == nullptr) return 0;
  RgbImage* image = AsFake(surface)->image();
  if (image == nullptr || x >= image->width() || y >= image->height()) return 0;
  return image->PixelAt(x, y);
}

// Compares a packed I420 picture with a YV12 surface row by row, skipping the padding. `bytes` has
// U before V, while the surface has V before U, so a library that forgets to swap them fails here.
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
  // For 320 x 240 at pitch 352, the surface has V at 84480 and U at 84480 + 176 * 120 = 105600; in
  // the packed bytes U starts at 76800 and V at 96000.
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
  // Looks at live objects only, so it must run before the library releases them, as
  // CViewTest::TearDown does. A back buffer's image is reached through its surface, which exists
  // once GetBackBuffer was called.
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

D3DCOLOR BackBufferPixelAt(std::uint32_t x, std::uint32_t y, const IDirect3DDevice9* device) {
  const FakeDevice* found = DeviceOrNewest(device);
  if (found == nullptr) return 0;
  RgbImage& image = found->back_buffer_image();
  if (x >= image.width() || y >= image.height()) return 0;
  return image.PixelAt(x, y);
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
  // Subtracting the start instead of adding the count avoids wrapping. Start 222 with count 5
  // yields registers 222 and 223, that is 8 floats, so a short result means the range ran past the
  // end.
  for (UINT index = start_register;
       index < kPixelShaderConstants && index - start_register < count; ++index) {
    const std::array<float, 4>& constant = found->constant(index);
    values.insert(values.end(), constant.begin(), constant.end());
  }
  return values;
}

std::optional<DWORD> RenderState(D3DRENDERSTATETYPE state, const IDirect3DDevice9* device) {
  const FakeDevice* found = DeviceOrNewest(device);
  // Without a device the answer is nullopt, the same as for a state that was never set.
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

// nth counts from 1 since the last Reset or RestartScript, not from this call. If Present was
// already called 3 times, nth must be 4 to fail the next one.
void FailCall(const std::string& method, int nth, HRESULT result) {
  S().fail_nth[method][nth] = result;
}

void FailAlways(const std::string& method, HRESULT result) {
  S().fail_always[method] = result;
}

// Together with FailableCallCount this lets a test try each failure point: run once without
// failures to get the count, then repeat from a Reset with nth from 1 up to it.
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

// Makes the device one that accepts the 2.0 shaders and the L8 and A8L8 plane textures. Reset
// undoes the shader version, so this must come after it.
void EnableShaderDevice() {
  SetPixelShaderVersion(D3DPS_VERSION(2, 0));
  SetTextureFormats({D3DFMT_L8, D3DFMT_A8L8, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8});
}

void SetCreateDeviceWithoutWindow(bool allowed) {
  S().create_device_without_window = allowed;
}

HWND NewWindow(LONG client_width, LONG client_height) {
  State& s = S();
  const int id = s.next_window++;
  // The first window gets 0x1010 and the next 0x1020. Handles are distinct and not null, and since
  // they point to nothing they may only be compared, not read through.
  HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1000 + id * 16));
  s.windows[window] = RECT{0, 0, client_width, client_height};
  s.window_ids[window] = id;
  return window;
}

void CloseWindow(HWND window) { S().windows.erase(window); }

void SetClientSize(HWND window, LONG client_width, LONG client_height) {
  // Writes the entry whether or not it exists, so a handle that was closed counts as a live window
  // again afterwards.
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

// While held, GetMessageTime repeats its last value, and only RunMessageLoop moves it on. A test
// can thus present several times as if within one message.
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

// The name is the one the entry point passes to Scripted. At the default frequency, 40000 counts
// make each call of that method take 40 ms.
void AdvanceCounterOnCall(const std::string& method, LONGLONG counts) {
  S().advance_on_call[method] = counts;
}

void SetMilliseconds(std::uint64_t milliseconds) {
  State& s = S();
  const LONGLONG ms = static_cast<LONGLONG>(milliseconds);
  // Rounds up so that converting back gives the same millisecond. At 3579545 counts per second,
  // 10001 ms becomes 35795450 + 3580 = 35799030, which reads as 10001; rounding down to 3579 would
  // read as 10000. It uses the present frequency, so SetFrequency has to come first.
  s.counter = (ms / 1000) * s.frequency + ((ms % 1000) * s.frequency + 999) / 1000;
}

}  // namespace fake

// --- The platform functions --------------------------------------------------

extern "C" {

IDirect3D9* WINAPI Direct3DCreate9(UINT sdk_version) {
  const fake::PlatformScope scope;
  // Counted and scripted like a method, so a test can have the library start on a machine without
  // Direct3D: the failure is a null pointer, as this function has no result code.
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
  // A scripted failure reads as "not a window", so a test can make a live window appear closed for
  // a single call.
  if (FAILED(fake::Scripted("IsWindow"))) return FALSE;
  return fake::S().windows.count(window) != 0 ? TRUE : FALSE;
}

BOOL WINAPI GetClientRect(HWND window, RECT* rect) {
  if (!fake::S().quiet) fake::Log("GetClientRect(" + fake::WindowText(window) + ")");
  if (FAILED(fake::Scripted("GetClientRect"))) return FALSE;
  auto found = fake::S().windows.find(window);
  // On either failure the caller's rectangle is left as it was, so the library must check the
  // answer before using the size.
  if (found == fake::S().windows.end()) return FALSE;
  *rect = found->second;
  return TRUE;
}

int WINAPI GetSystemMetrics(int index) {
  if (!fake::S().quiet) fake::Log("GetSystemMetrics(" + std::to_string(index) + ")");
  // Both a scripted failure and an index other than the two virtual screen sizes answer 0, which
  // is how the real function reports failure.
  if (FAILED(fake::Scripted("GetSystemMetrics"))) return 0;
  if (index == SM_CXVIRTUALSCREEN) return fake::S().virtual_screen_width;
  if (index == SM_CYVIRTUALSCREEN) return fake::S().virtual_screen_height;
  return 0;
}

// Not journalled: it reads the calling thread's own state and changes
// nothing.
LONG WINAPI GetMessageTime(void) {
  fake::State& s = fake::S();
  // By default each call answers a later time than the one before, as if the thread had handled a
  // message in between. That is also what lets Present see that a loop has run since the device
  // was made.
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
  // The advance set for this method has already been added when the counter is read below, so a
  // clock that moves at each reading needs nothing but AdvanceCounterOnCall.
  if (FAILED(fake::Scripted("QueryPerformanceCounter"))) return FALSE;
  count->QuadPart = fake::S().counter;
  return TRUE;
}

}  // extern "C"
