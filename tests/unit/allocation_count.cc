// Allocations of the library, counted and failed on cue with a replaced
// global operator new: the steady state of the frame path allocates nothing,
// a failed allocation anywhere leaves a view that keeps its guarantees, and
// destroyed views give back every byte they took. Under AddressSanitizer,
// which owns operator new itself, none of it is taken.
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <new>

#include "test_support.h"

namespace {

bool counting = false;
long allocations = 0;
long fail_at = 0;  // the allocation (counted from 1) that throws; 0: none
// While tracking, the bytes the library holds: allocated outside the fake's
// calls and not yet freed.
bool tracking = false;
long long library_bytes = 0;

// Before each block: its size, and whether library_bytes counts it.
struct alignas(std::max_align_t) BlockHeader {
  std::size_t size;
  bool tracked;
};

}  // namespace

#if !defined(__SANITIZE_ADDRESS__)
// Allocations the fake makes for its own objects are not the library's: they
// are neither counted nor failed nor tracked.
void* operator new(std::size_t size) {
  const bool library = !fake::InPlatformCall();
  if (counting && library) {
    ++allocations;
    if (allocations == fail_at) throw std::bad_alloc();
  }
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (header == nullptr) throw std::bad_alloc();
  header->size = size;
  header->tracked = tracking && library;
  if (header->tracked) library_bytes += static_cast<long long>(size);
  return header + 1;
}
// Not inlined: g++ would see the header read before a block it knows the
// start of, and warn wrongly.
[[gnu::noinline]] void operator delete(void* memory) noexcept {
  if (memory == nullptr) return;
  auto* header = static_cast<BlockHeader*>(memory) - 1;
  if (header->tracked) library_bytes -= static_cast<long long>(header->size);
  std::free(header);
}
void operator delete(void* memory, std::size_t) noexcept { operator delete(memory); }
#endif

namespace {

using namespace testing_support;

TEST(AllocationTest, HundredFramesOfOneSizeAllocateNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "allocations are counted in the build without sanitizers";
#endif
  fake::Reset();
  quillon::av::ForgetCounterFrequencyForTesting();
  HWND window = fake::NewWindow(1280, 720);
  AVVideoRootView* view = AVAPI_CreateInstance();
  view->AttachWindow(window);
  const SubviewLayout layout = Layout(0, 0, 640, 360, 1, RenderMode::Fit);
  view->SetSubview("cam", 3, &layout, false);
  const auto bytes = Picture(320, 240);
  const VideoFrame frame = Frame("cam", 3, 320, 240, bytes, 1);
  std::uint64_t ms = 1000;
  fake::SetMilliseconds(ms);
  view->DrawFrame(&frame);  // makes the device, the surface and the buffer

  fake::SetQuiet(true);
  counting = true;
  for (int i = 0; i < 100; ++i) {
    fake::SetMilliseconds(ms += 20);  // a pass every other frame
    view->DrawFrame(&frame);
  }
  counting = false;
  fake::SetQuiet(false);
  EXPECT_EQ(allocations, 0);

  fake::ClearJournal();
  view->DrawFrame(&frame);
  EXPECT_EQ(fake::CountOf("LockRect"), 1u) << "the frames really went through";
  view->Destroy();
}

// A gallery made and destroyed twice: twelve views, each with a full view
// and a picture in picture, frames of 1280 x 720 (the last one turned, so
// every surface is made anew) and a pass each. Once a round's views are
// destroyed the library holds exactly the bytes it held before the round:
// every kept frame and turned copy freed, nothing kept per view in anything
// that outlives it; and no platform object is alive. The first view of the
// process plays once before, untracked in effect: what it makes once may
// stay.
TEST(AllocationTest, DestroyedViewsGiveBackEveryByte) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "allocations are tracked in the build without sanitizers";
#endif
  constexpr int kViews = 12;
  fake::Reset();
  quillon::av::ForgetCounterFrequencyForTesting();
  std::vector<HWND> windows;
  for (int i = 0; i < kViews; ++i) windows.push_back(fake::NewWindow(200, 150));
  const auto large = Picture(1280, 720);
  const auto small = Picture(320, 180, 9);
  const SubviewLayout full = Layout(0, 0, 0, 0, 1, RenderMode::Fill, true);
  const SubviewLayout corner = Layout(140, 100, 60, 50, 2, RenderMode::Fit);
  std::uint64_t ms = 1000;
  long long peak = 0;
  const auto play_round = [&](int count) {
    std::vector<AVVideoRootView*> views;
    for (int i = 0; i < count; ++i) {
      AVVideoRootView* view = AVAPI_CreateInstance();
      view->AttachWindow(windows[i]);
      view->SetSubview("participant", 1, &full, false);
      view->SetSubview("self", 2, &corner, false);
      views.push_back(view);
    }
    for (std::uint32_t rotation : {0u, 0u, 1u}) {
      for (AVVideoRootView* view : views) {
        fake::SetMilliseconds(ms += 40);
        const VideoFrame participant = Frame("participant", 1, 1280, 720, large, rotation);
        view->DrawFrame(&participant);
        const VideoFrame self = Frame("self", 2, 320, 180, small, rotation);
        view->DrawFrame(&self);
      }
    }
    for (AVVideoRootView* view : views) view->RemoveSubview("nobody", 0, true);
    peak = library_bytes;
    for (AVVideoRootView* view : views) view->Destroy();
  };
  fake::SetQuiet(true);
  tracking = true;
  play_round(1);
  const long long before = library_bytes;
  for (int round = 1; round <= 2; ++round) {
    play_round(kViews);
    EXPECT_GE(peak - before, static_cast<long long>(kViews * (large.size() + small.size())))
        << "round " << round << ": every view kept its frames";
    EXPECT_EQ(library_bytes - before, 0) << "round " << round << ": bytes still held";
    EXPECT_EQ(fake::LiveCount(), 0u) << "round " << round;
  }
  tracking = false;
  fake::SetQuiet(false);
}

// What the registry holds, for comparing before and after a call.
struct EntryState {
  std::string identifier;
  std::int32_t source_type;
  SubviewLayout layout;
  IDirect3DSurface9* surface;
  std::uint32_t surface_width;
  std::uint32_t surface_height;
  std::vector<std::uint8_t> frame_bytes;
  bool operator==(const EntryState& o) const {
    return identifier == o.identifier && source_type == o.source_type &&
           layout.render_mode == o.layout.render_mode &&
           layout.full_view == o.layout.full_view && layout.x == o.layout.x &&
           layout.y == o.layout.y && layout.width == o.layout.width &&
           layout.height == o.layout.height && layout.z_order == o.layout.z_order &&
           surface == o.surface && surface_width == o.surface_width &&
           surface_height == o.surface_height && frame_bytes == o.frame_bytes;
  }
};

std::vector<EntryState> StateOf(AVVideoRootView* view) {
  std::vector<EntryState> state;
  for (const auto& e : static_cast<D3DVideoRootView*>(view)->subviews().entries()) {
    state.push_back({e.identifier, e.source_type, e.layout, e.surface.Get(),
                     e.surface_width, e.surface_height,
                     std::vector<std::uint8_t>(e.frame_bytes.begin(), e.frame_bytes.end())});
  }
  return state;
}

// The basic guarantee: every invariant of the registry and the ledger holds.
void ExpectConsistent(AVVideoRootView* view) {
  const auto& entries = static_cast<D3DVideoRootView*>(view)->subviews().entries();
  int full_views = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_FALSE(entries[i].identifier.empty());
    if (i > 0) {
      EXPECT_LE(entries[i - 1].layout.z_order, entries[i].layout.z_order);
    }
    for (std::size_t j = 0; j < i; ++j) {
      EXPECT_FALSE(entries[j].identifier == entries[i].identifier &&
                   entries[j].source_type == entries[i].source_type);
    }
    full_views += entries[i].layout.full_view ? 1 : 0;
  }
  EXPECT_LE(full_views, 1);
  for (const auto& object : fake::LiveObjects()) EXPECT_EQ(object.references, 1u) << object.name;
  EXPECT_TRUE(fake::AllGuardsIntact());
}

// Identifiers longer than any small-string buffer, so that copying one
// allocates.
const std::string kA = "camera-in-the-front-hall";
const std::string kB = "camera-in-the-back-garden";
const std::string kC = "screen-share-of-the-speaker";

void DrawTo(AVVideoRootView* view, const std::string& id, std::int32_t width,
            std::int32_t height, std::uint64_t ms, std::uint8_t seed) {
  fake::SetMilliseconds(ms);
  const auto bytes = Picture(width, height, seed);
  const VideoFrame frame = Frame(id, 0, width, height, bytes);
  view->DrawFrame(&frame);
}

struct Step {
  const char* name;
  bool strong;  // SetSubview: a failure leaves everything as it was
  std::function<void(AVVideoRootView*)> run;
};

const std::vector<Step>& Steps() {
  static const std::vector<Step> steps = {
      {"SetSubview A", true,
       [](AVVideoRootView* v) {
         const SubviewLayout l = Layout(0, 0, 320, 240, 2);
         v->SetSubview(kA, 0, &l, true);
       }},
      {"SetSubview B full view", true,
       [](AVVideoRootView* v) {
         const SubviewLayout l = Layout(0, 0, 0, 0, 1, RenderMode::Fit, true);
         v->SetSubview(kB, 0, &l, true);
       }},
      {"DrawFrame A", false, [](AVVideoRootView* v) { DrawTo(v, kA, 16, 8, 20000, 1); }},
      {"DrawFrame B", false, [](AVVideoRootView* v) { DrawTo(v, kB, 32, 16, 20040, 2); }},
      {"SetSubview C full view", true,
       [](AVVideoRootView* v) {
         const SubviewLayout l = Layout(10, 10, 64, 64, 1, RenderMode::Fill, true);
         v->SetSubview(kC, 7, &l, false);
       }},
      {"GetSubviewAt", false,
       [](AVVideoRootView* v) {
         std::string identifier = "x";
         std::int32_t source_type = 0;
         SubviewLayout layout{};
         v->GetSubviewAt(1, &identifier, &source_type, &layout);
       }},
      {"HasSubview", false, [](AVVideoRootView* v) { v->HasSubview(kC, 7); }},
      {"SetSubview B moved", true,
       [](AVVideoRootView* v) {
         const SubviewLayout l = Layout(100, 100, 64, 48, 0);
         v->SetSubview(kB, 0, &l, true);
       }},
      {"DrawFrame C", false, [](AVVideoRootView* v) { DrawTo(v, kC, 8, 8, 20080, 3); }},
      {"DrawFrame A larger", false, [](AVVideoRootView* v) { DrawTo(v, kA, 64, 32, 20120, 4); }},
      {"RemoveSubview A", false, [](AVVideoRootView* v) { v->RemoveSubview(kA, 0, true); }},
      {"ReleaseResources", false, [](AVVideoRootView* v) { v->ReleaseResources(); }},
      {"SetSubview A again", true,
       [](AVVideoRootView* v) {
         const SubviewLayout l = Layout(0, 0, 320, 240, 2);
         v->SetSubview(kA, 0, &l, true);
       }},
  };
  return steps;
}

// The n-th allocation of the library fails, for every n in turn: SetSubview
// keeps the strong guarantee, every other operation the basic one, the
// exception reaches the host, and afterwards every sub-view's newest frame
// shows after a frame each and a refresh.
TEST(AllocationTest, EveryFailedAllocationKeepsTheGuaranteesAndTheViewRecovers) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "allocations are failed in the build without sanitizers";
#endif
  long failures_seen = 0;
  long scenario_allocations = 0;
  for (long n = 1;; ++n) {
    SCOPED_TRACE("failing allocation " + std::to_string(n));
    fake::Reset();
    quillon::av::ForgetCounterFrequencyForTesting();
    HWND window = fake::NewWindow(640, 480);
    AVVideoRootView* view = AVAPI_CreateInstance();
    view->AttachWindow(window);
    fake::SetQuiet(true);
    allocations = 0;
    fail_at = n;
    bool threw = false;
    for (const Step& step : Steps()) {
      const auto before = StateOf(view);
      counting = true;
      try {
        step.run(view);
      } catch (const std::bad_alloc&) {
        counting = false;
        threw = true;
        SCOPED_TRACE(step.name);
        if (step.strong) {
          EXPECT_TRUE(StateOf(view) == before) << "strong guarantee";
        }
        ExpectConsistent(view);
      }
      counting = false;
    }
    fail_at = 0;
    fake::SetQuiet(false);
    if (allocations < n) {  // the scenario ended before its n-th allocation
      EXPECT_GT(n, 20) << "the scenario allocates";
      scenario_allocations = n - 1;
      view->Destroy();
      break;
    }
    // A failure inside the library's own nothrow requests (the sort's buffer)
    // is absorbed there; every other one reaches the host.
    failures_seen += threw ? 1 : 0;
    // Recovery: a frame for each sub-view and a refresh.
    std::uint64_t ms = 30000;
    std::uint8_t seed = 50;
    std::vector<std::string> ids;
    for (const auto& e : static_cast<D3DVideoRootView*>(view)->subviews().entries()) {
      ids.push_back(e.identifier);
    }
    for (const std::string& id : ids) {
      const std::int32_t source_type = id == kC ? 7 : 0;
      fake::SetMilliseconds(ms += 40);
      const auto bytes = Picture(16, 8, ++seed);
      const VideoFrame frame = Frame(id, source_type, 16, 8, bytes);
      view->DrawFrame(&frame);
    }
    view->RemoveSubview("nobody", 0, true);
    for (const auto& e : static_cast<D3DVideoRootView*>(view)->subviews().entries()) {
      EXPECT_TRUE(ShowsNewestFrame(e)) << e.identifier;
    }
    ExpectConsistent(view);
    view->Destroy();
    EXPECT_EQ(fake::LiveCount(), 0u);
  }
  RecordProperty("allocations_failed", static_cast<int>(failures_seen));
  std::printf("%ld allocations failed in turn, %ld of them reached the host\n",
              scenario_allocations, failures_seen);
}

}  // namespace
