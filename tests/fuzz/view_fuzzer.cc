// libFuzzer target: one view on the fake platform, driven through its whole
// interface by a sequence of operations decoded from the input, with platform
// faults, windows and the clock changed in between. After every operation the
// view is checked against a model of its registry (keys, layouts, order),
// against the fake's ledger (every object alive holds one reference, each
// held by exactly one owner) and against the guard bytes of every surface.
// At the end, once the faults stop and the platform can draw, a few
// operations must bring every sub-view's newest frame into its surface.
//
// Input: a sequence of operations, each an opcode byte followed by its
// fields; an exhausted input reads as zero bytes. tests/fuzz/make_corpus.py
// writes inputs in this encoding. With VUROZIZI3R_FUZZ_TRACE set, every
// operation is printed to stderr as it runs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "d3d/clock.h"
#include "d3d/d3d_video_root_view.h"
#include "d3d/surface_upload.h"
#include "fake_platform.h"
#include "pixels/cpu_features.h"
#include "vurozizi3r/vurozizi3r.h"

namespace {

using quillon::av::AVVideoRootView;
using quillon::av::D3DVideoRootView;
using quillon::av::I420Bytes;
using quillon::av::RenderMode;
using quillon::av::Subview;
using quillon::av::SubviewLayout;
using quillon::av::VideoFrame;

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
    "QueryPerformanceCounter"};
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

// One run: the view, the harness's mirror of what it must hold, and the
// fake's windows and clock as the harness set them.
class Session {
 public:
  Session() {
    windows_.push_back(fake::NewWindow(640, 480));
    open_.push_back(true);
    view_ = AVAPI_CreateInstance();
  }
  ~Session() {
    if (view_ != nullptr) DestroyView();
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void Run(Input& in) {
    CheckInvariants(true);
    while (!in.Exhausted() && operation_number < kMaxOperations) {
      ++operation_number;
      RunOperation(in);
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
    CHECK(fake::AllGuardsIntact(), "a surface's guard bytes were written");
    CheckLiveness();
    DestroyView();
  }

 private:
  D3DVideoRootView& impl() { return *static_cast<D3DVideoRootView*>(view_); }

  void RunOperation(Input& in) {
    switch (in.Byte() % 17) {
      case 0: SetSubview(in); break;
      case 1: RemoveSubview(in); break;
      case 2: RemoveAllSubviews(in); break;
      case 3: HasSubview(in); break;
      case 4: GetSubviewAt(in); break;
      case 5: GetSubviewCount(); break;
      case 6: SetBackgroundColor(in); break;
      case 7: AttachWindow(in); break;
      case 8: DrawFrame(in); break;
      case 9: DrawFrame(in); break;  // the busiest path, drawn twice as often
      case 10: ReleaseResources(); break;
      case 11: Clock(in); break;
      case 12: Fault(in); break;
      case 13: Window(in); break;
      case 14: Setting(in); break;
      case 15: DestroyAndRecreate(); break;
      default: ManySubviews(in); break;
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
    if (!refresh) {
      CHECK(fake::Calls().empty(), "RemoveSubview without refresh drew");
    }
  }

  void RemoveAllSubviews(Input& in) {
    const bool refresh = in.Bit();
    TRACE("RemoveAllSubviews(%s)", refresh ? "refresh" : "no refresh");
    view_->RemoveAllSubviews(refresh);
    model_.Clear();
    if (!refresh) {
      CHECK(fake::Calls().empty(), "RemoveAllSubviews without refresh drew");
    } else {
      CHECK(fake::CountOf("StretchRect") == 0, "a pass without sub-views stretched");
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
    const bool attached = view_->AttachWindow(window);
    TRACE("AttachWindow(%p, %s) -> %d", static_cast<void*>(window),
          open ? "open" : "not open", attached);
    CHECK(!attached || open, "attached a window that is not open");
    CHECK(impl().window() == (attached ? window : nullptr),
          "stored window after AttachWindow -> %d", attached);
    window_ = attached ? window : nullptr;
    for (const std::string& line : fake::Calls()) {
      CHECK(StartsWith(line, "IsWindow("), "AttachWindow called %s", line.c_str());
    }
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
    const bool kept = !dropped_at_once && !null_data && known_code < 4 &&
                      impl().subviews().Find(key.identifier, key.source_type) != nullptr;
    CHECK(impl().stats().frames_taken - taken_before == (kept ? 1u : 0u),
          kept ? "a frame past the checks was not kept" : "a dropped frame was counted as kept");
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

  void DestroyAndRecreate() {
    DestroyView();
    view_ = AVAPI_CreateInstance();
    model_.Clear();
    background_ = 0xFF000000u;
    window_ = nullptr;
    extensions_ = false;
    TRACE("CreateInstance()");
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
        TRACE("window %zu resized to %d x %d", i, width, height);
        break;
      }
    }
  }

  void Setting(Input& in) {
    switch (in.Byte() % 6) {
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
      default: {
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
    std::size_t full_views = 0;
    std::size_t surfaces = 0;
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
        ++surfaces;
        IDirect3DSurface9* surface = entry.surface.Get();
        CHECK(fake::ReferencesOf(surface) == 1, "entry %zu's surface has %u references",
              i, fake::ReferencesOf(surface));
        const fake::SurfaceInfo info = fake::InfoOf(surface);
        CHECK(!info.back_buffer, "entry %zu holds the back buffer", i);
        CHECK(info.width == entry.surface_width && info.height == entry.surface_height,
              "entry %zu's surface is %ux%u, recorded %ux%u", i, info.width,
              info.height, entry.surface_width, entry.surface_height);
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
        for (std::size_t j = 0; j < i; ++j) {
          CHECK(entries[j].surface.Get() != surface, "entries %zu and %zu share a surface",
                j, i);
        }
      }
    }
    CHECK(full_views <= 1, "%zu full views", full_views);

    // The ledger: each object alive is held once, by its one owner.
    std::size_t d3d_objects = 0;
    std::size_t devices = 0;
    std::size_t back_buffers = 0;
    std::size_t offscreen = 0;
    for (const fake::LiveObject& object : fake::LiveObjects()) {
      CHECK(object.references == 1, "%s has %u references", object.name.c_str(),
            object.references);
      if (StartsWith(object.name, "d3d#")) ++d3d_objects;
      if (StartsWith(object.name, "device#")) ++devices;
      if (StartsWith(object.name, "backbuffer#")) ++back_buffers;
      if (StartsWith(object.name, "surface#")) ++offscreen;
    }
    const bool has_d3d = impl().d3d() != nullptr;
    const bool has_device = impl().device() != nullptr;
    CHECK(!has_device || has_d3d, "a device without its Direct3D object");
    CHECK(d3d_objects == (has_d3d ? 1u : 0u), "%zu Direct3D objects alive", d3d_objects);
    CHECK(devices == (has_device ? 1u : 0u), "%zu devices alive", devices);
    CHECK(back_buffers <= devices, "%zu back buffers alive", back_buffers);
    CHECK(offscreen == surfaces, "%zu surfaces alive, %zu held", offscreen, surfaces);
    if (check_guards) {
      CHECK(fake::AllGuardsIntact(), "a surface's guard bytes were written");
    }

    CHECK(impl().background_color() == background_, "background 0x%08x",
          impl().background_color());
    CHECK(impl().window() == window_, "stored window changed");
  }

  // Every sub-view that holds a whole picture at its recorded size has a
  // surface filled from its newest frame_bytes.
  void CheckNewestFramesShow(const char* when) {
    const auto& entries = impl().subviews().entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const Subview& entry = entries[i];
      if (entry.surface_width == 0 || entry.surface_height == 0 ||
          entry.frame_bytes.size() < I420Bytes(entry.surface_width, entry.surface_height)) {
        continue;  // holds no picture to show (no frame, or a bad rotation code)
      }
      CHECK(entry.surface, "%s: entry %zu (%ux%u) has no surface", when, i,
            entry.surface_width, entry.surface_height);
      CHECK(fake::SurfaceHolds(entry.surface.Get(), entry.frame_bytes.data(),
                               entry.frame_bytes.size(), entry.surface_width,
                               entry.surface_height),
            "%s: entry %zu's surface does not hold its newest frame", when, i);
    }
  }

  // Liveness: the faults stop and the platform can draw (a live window, a
  // convertible display format, a sane clock). After the longest retry delay
  // has passed on the fake's clock, a refresh brings back every kept
  // picture; then one frame per sub-view and a refresh show those frames.
  void CheckLiveness() {
    TRACE("liveness: faults stop");
    fake::RestartScript();
    fake::SetDisplayFormat(D3DFMT_X8R8G8B8);
    fake::SetConvertibleFormats({D3DFMT_X8R8G8B8});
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
      window_ = windows_.back();
      CHECK(view_->AttachWindow(window_), "a new window was refused");
    }
    const auto wait_and_refresh = [&] {
      counter_ = static_cast<std::int64_t>(static_cast<std::uint64_t>(counter_) +
                                           31000000u);  // 31 s at 1 MHz
      fake::SetCounter(counter_);
      view_->RemoveSubview("liveness", 12345, true);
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
      std::vector<std::uint8_t> bytes(I420Bytes(16, 8));
      FillPicture(bytes.data(), static_cast<std::uint32_t>(bytes.size()), seed++);
      VideoFrame frame{};
      frame.identifier = key.identifier;
      frame.source_type = key.source_type;
      frame.width = 16;
      frame.height = 8;
      frame.data_size = static_cast<std::uint32_t>(bytes.size());
      frame.data = bytes.data();
      counter_ += 40000;
      fake::SetCounter(counter_);
      view_->DrawFrame(&frame);
    }
    view_->RemoveSubview("liveness", 12345, true);
    CountAndClearJournal();
    for (const Subview& entry : impl().subviews().entries()) {
      CHECK(entry.surface_width == 16 && entry.surface_height == 8,
            "a sub-view did not take its frame");
    }
    CheckNewestFramesShow("after a frame each and a refresh");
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
  D3DCOLOR background_ = 0xFF000000u;
  HWND window_ = nullptr;
  bool extensions_ = false;  // EnableExtensions since the view was made
  std::vector<HWND> windows_;
  std::vector<bool> open_;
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
