// Memory that runs out inside a call of the C interface: the call answers
// VZ_ERROR_OUT_OF_MEMORY, nothing is thrown across it, and the view stays
// usable. The steady state of strided and NV12 frames allocates nothing, nor
// that of decorated tiles whose overlays are replaced each frame, and
// destroyed views give back every byte they took. A replaced global operator
// new counts, fails and tracks allocations on cue, so this is a binary of its
// own; under AddressSanitizer, which owns operator new, these tests are
// skipped.
#include <cstddef>
#include <cstdlib>
#include <new>

#include "c_test_support.h"

namespace {

bool counting = false;
long allocations = 0;
long fail_at = 0;  // the fail_at-th counted allocation fails; 0: none
// While tracking, the bytes the library holds: allocated outside the fake's
// calls that make objects and not yet freed.
bool tracking = false;
long long library_bytes = 0;

// Before each block: its size, and whether library_bytes counts it.
struct alignas(std::max_align_t) BlockHeader {
  std::size_t size;
  bool tracked;
};

}  // namespace

#if !defined(__SANITIZE_ADDRESS__)
void* operator new(std::size_t size) {
  if (counting) {
    ++allocations;
    if (allocations == fail_at) throw std::bad_alloc();
  }
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (header == nullptr) throw std::bad_alloc();
  header->size = size;
  header->tracked = tracking && !fake::InPlatformCall();
  if (header->tracked) library_bytes += static_cast<long long>(size);
  return header + 1;
}
void* operator new[](std::size_t size) { return operator new(size); }
// Not inlined: g++ would see the header read before a block it knows the
// start of, and warn wrongly.
[[gnu::noinline]] void operator delete(void* memory) noexcept {
  if (memory == nullptr) return;
  auto* header = static_cast<BlockHeader*>(memory) - 1;
  if (header->tracked) library_bytes -= static_cast<long long>(header->size);
  std::free(header);
}
void operator delete(void* memory, std::size_t) noexcept { operator delete(memory); }
void operator delete[](void* memory) noexcept { operator delete(memory); }
void operator delete[](void* memory, std::size_t) noexcept { operator delete(memory); }
#endif

namespace {

using namespace c_testing;

#if defined(__SANITIZE_ADDRESS__)
#define SKIP_UNDER_ASAN() \
  GTEST_SKIP() << "allocations are counted in the build without sanitizers"
#else
#define SKIP_UNDER_ASAN() (void)0
#endif

// Runs `call` with its n-th allocation failing, for n = 1, 2, ... until a
// run allocates fewer than n times; answers how many runs answered
// VZ_ERROR_OUT_OF_MEMORY. Each run must answer that or VZ_OK, and `check`
// (told which, with no allocation failing) must find the view usable.
template <typename Setup, typename Call, typename Check>
int SweepFailures(Setup setup, Call call, Check check) {
  int failed_runs = 0;
  for (long n = 1;; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
    vz_view* view = setup();
    fake::SetQuiet(true);
    allocations = 0;
    fail_at = n;
    counting = true;
    const vz_result result = call(view);
    counting = false;
    fail_at = 0;
    fake::SetQuiet(false);
    // A failure the library absorbs (stable_sort's buffer falls back to an
    // in-place sort) answers VZ_OK like a run that never reached it.
    const bool reached = allocations >= n;
    const bool failed_run = result == VZ_ERROR_OUT_OF_MEMORY;
    if (failed_run) ++failed_runs;
    EXPECT_TRUE(result == VZ_OK || (reached && failed_run))
        << vz_result_text(result);
    check(view, failed_run);
    vz_destroy(view);
    EXPECT_EQ(fake::LiveCount(), 0u);
    EXPECT_TRUE(fake::AllGuardsIntact());
    if (!reached || n > 64) break;
  }
  return failed_runs;
}

const std::string kLongKey(40, 'k');  // beyond any short-string buffer

vz_stats ReadStats(vz_view* view) {
  vz_stats stats{};
  stats.struct_size = sizeof stats;
  EXPECT_EQ(vz_get_stats(view, &stats), VZ_OK);
  return stats;
}

vz_view* NewView() {
  fake::Reset();
  quillon::av::ForgetCounterFrequencyForTesting();
  fake::SetMilliseconds(1000);
  HWND window = fake::NewWindow(640, 480);
  vz_view* view = nullptr;
  EXPECT_EQ(vz_create(&view), VZ_OK);
  EXPECT_EQ(vz_attach_window(view, window), VZ_OK);
  return view;
}

// The newest picture comes back: a frame of a new size, then a pass, and the
// sub-view's surface holds it.
void ExpectDrawsAgain(vz_view* view, const std::string& key) {
  StridedFrame made = MakeNv12(40, 20, 8);
  ASSERT_EQ(vz_draw_frame(view, key.data(),
                          static_cast<std::uint32_t>(key.size()), 1,
                          &made.frame),
            VZ_OK);
  fake::ClearJournal();
  ASSERT_EQ(vz_refresh(view), VZ_OK);
  EXPECT_EQ(fake::CountOf("StretchRect"), 1u);
  const quillon::av::Subview* entry =
      view->view->subviews().entries().empty()
          ? nullptr
          : &view->view->subviews().entries().front();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->frame_bytes, ReferencePacked(40, 20));
  ASSERT_TRUE(entry->surface);
  const std::uint8_t* bits = fake::BitsOf(entry->surface.Get());
  EXPECT_EQ(std::memcmp(bits, entry->frame_bytes.data(), 40), 0)
      << "the first luma row reached the surface";
}

TEST(CAllocationFailure, SetSubviewAnswersOutOfMemoryAndChangesNothing) {
  SKIP_UNDER_ASAN();
  const vz_layout layout = CLayout(0, 0, 320, 240);
  const int failed = SweepFailures(
      NewView,
      [&](vz_view* view) {
        return vz_set_subview(view, kLongKey.data(), 40, 1, &layout, 0);
      },
      [&](vz_view* view, bool failed_run) {
        std::uint32_t count = 9;
        ASSERT_EQ(vz_subview_count(view, &count), VZ_OK);
        EXPECT_EQ(count, failed_run ? 0u : 1u);
        ASSERT_EQ(vz_set_subview(view, kLongKey.data(), 40, 1, &layout, 0),
                  VZ_OK);
        ExpectDrawsAgain(view, kLongKey);
      });
  EXPECT_GE(failed, 1) << "the copy of the key";
}

// With a refresh, memory may run out in the pass after the sub-view was set:
// it stays set, and the view draws on the next call. (The device exists
// first: the fake's own objects, which Direct3D does not make with C++ new,
// are not what this is about.)
TEST(CAllocationFailure, SetSubviewWithRefreshLeavesAUsableView) {
  SKIP_UNDER_ASAN();
  const vz_layout layout = CLayout(0, 0, 320, 240);
  const int failed = SweepFailures(
      [] {
        vz_view* view = NewView();
        EXPECT_EQ(vz_refresh(view), VZ_OK);
        return view;
      },
      [&](vz_view* view) {
        return vz_set_subview(view, kLongKey.data(), 40, 1, &layout, 1);
      },
      [&](vz_view* view, bool) {
        std::uint32_t count = 9;
        ASSERT_EQ(vz_subview_count(view, &count), VZ_OK);
        EXPECT_LE(count, 1u);
        ASSERT_EQ(vz_set_subview(view, kLongKey.data(), 40, 1, &layout, 0),
                  VZ_OK);
        ExpectDrawsAgain(view, kLongKey);
      });
  EXPECT_GE(failed, 1);
}

// The packing buffer is the one allocation when the picture keeps its size:
// its failure leaves the sub-view's last picture exactly as it was.
TEST(CAllocationFailure, DrawFrameAnswersOutOfMemoryAndKeepsTheLastPicture) {
  SKIP_UNDER_ASAN();
  const vz_layout layout = CLayout(0, 0, 320, 240);
  const std::vector<std::uint8_t> old_picture(64 * 32 * 3 / 2, 0x10);
  const vz_frame packed{VZ_FORMAT_I420, 64, 32, VZ_ROTATE_0,
                        {old_picture.data(), old_picture.data() + 64 * 32,
                         old_picture.data() + 64 * 32 * 5 / 4},
                        {64, 32, 32}};
  StridedFrame strided = MakeNv12(64, 32, 8);
  const int failed = SweepFailures(
      [&] {
        vz_view* view = NewView();
        EXPECT_EQ(vz_set_subview(view, kLongKey.data(), 40, 1, &layout, 0),
                  VZ_OK);
        EXPECT_EQ(vz_draw_frame(view, kLongKey.data(), 40, 1, &packed), VZ_OK);
        return view;
      },
      [&](vz_view* view) {
        return vz_draw_frame(view, kLongKey.data(), 40, 1, &strided.frame);
      },
      [&](vz_view* view, bool failed_run) {
        const auto& kept = view->view->subviews().entries().front().frame_bytes;
        EXPECT_EQ(kept, failed_run ? old_picture : ReferencePacked(64, 32));
        const vz_stats stats = ReadStats(view);
        EXPECT_EQ(stats.frames_dropped, failed_run ? 1u : 0u);
        EXPECT_EQ(stats.frames_taken, failed_run ? 1u : 2u);
        ExpectDrawsAgain(view, kLongKey);
      });
  EXPECT_EQ(failed, 1) << "the packing buffer";
}

// A larger picture: the packing buffer, the sub-view's copy and its surface
// grow. (The fake's surfaces come from C++ new, unlike Direct3D's, so this
// sweep also fails allocations that no real platform would throw from; what
// holds for all of them is the answer and a view that draws again.)
TEST(CAllocationFailure, DrawFrameOfALargerPictureLeavesAUsableView) {
  SKIP_UNDER_ASAN();
  const vz_layout layout = CLayout(0, 0, 320, 240);
  StridedFrame first = MakeI420(16, 8, 4);
  StridedFrame larger = MakeI420(64, 32, 8);
  const int failed = SweepFailures(
      [&] {
        vz_view* view = NewView();
        EXPECT_EQ(vz_set_subview(view, kLongKey.data(), 40, 1, &layout, 0),
                  VZ_OK);
        EXPECT_EQ(vz_draw_frame(view, kLongKey.data(), 40, 1, &first.frame),
                  VZ_OK);
        return view;
      },
      [&](vz_view* view) {
        return vz_draw_frame(view, kLongKey.data(), 40, 1, &larger.frame);
      },
      [&](vz_view* view, bool failed_run) {
        if (!failed_run) {
          EXPECT_EQ(view->view->subviews().entries().front().frame_bytes,
                    ReferencePacked(64, 32));
        }
        // Each frame past the checks was either taken or dropped.
        const vz_stats stats = ReadStats(view);
        EXPECT_EQ(stats.frames_taken + stats.frames_dropped, 2u);
        ExpectDrawsAgain(view, kLongKey);
      });
  EXPECT_GE(failed, 2) << "the packing buffer and the sub-view's copy";
}

TEST(CAllocationFailure, CreateAnswersOutOfMemoryAndNoView) {
  SKIP_UNDER_ASAN();
  for (long n = 1; n <= 2; ++n) {
    fake::Reset();
    vz_view* view = reinterpret_cast<vz_view*>(&n);
    allocations = 0;
    fail_at = n;
    counting = true;
    const vz_result result = vz_create(&view);
    counting = false;
    fail_at = 0;
    EXPECT_EQ(result, VZ_ERROR_OUT_OF_MEMORY) << "allocation " << n;
    EXPECT_EQ(view, nullptr);
  }
}

TEST(CAllocationSteadyState, StridedAndNv12FramesAllocateNothing) {
  SKIP_UNDER_ASAN();
  vz_view* view = NewView();
  const vz_layout layout = CLayout(0, 0, 640, 360, 1);
  ASSERT_EQ(vz_set_subview(view, kLongKey.data(), 40, 3, &layout, 0), VZ_OK);
  // One picture size (the surface is kept), two layouts.
  StridedFrame i420 = MakeI420(320, 240, 64, VZ_ROTATE_90);
  StridedFrame nv12 = MakeNv12(320, 240, 32, VZ_ROTATE_90);
  std::uint64_t ms = 1000;
  ASSERT_EQ(vz_draw_frame(view, kLongKey.data(), 40, 3, &i420.frame), VZ_OK);
  ASSERT_EQ(vz_draw_frame(view, kLongKey.data(), 40, 3, &nv12.frame), VZ_OK);
  // What a host asks after each frame: a poll and the counts. The key's copy
  // is made once.
  std::int32_t next_ms = 0;
  vz_subview_stats subview{};
  subview.struct_size = sizeof subview;
  ASSERT_EQ(vz_get_subview_stats(view, kLongKey.data(), 40, 3, &subview), VZ_OK);
  fake::SetQuiet(true);
  allocations = 0;
  counting = true;
  for (int i = 0; i < 100; ++i) {
    fake::SetMilliseconds(ms += 20);  // a pass every other frame or poll
    vz_draw_frame(view, kLongKey.data(), 40, 3,
                  i % 2 == 0 ? &i420.frame : &nv12.frame);
    fake::SetMilliseconds(ms += 5);
    vz_poll(view, &next_ms);
    vz_stats stats{};
    stats.struct_size = sizeof stats;
    vz_get_stats(view, &stats);
    vz_get_subview_stats(view, kLongKey.data(), 40, 3, &subview);
  }
  counting = false;
  fake::SetQuiet(false);
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(subview.frames_taken, 102u);
  EXPECT_EQ(ReadStats(view).frames_taken, 102u);
  fake::ClearJournal();
  ASSERT_EQ(vz_draw_frame(view, kLongKey.data(), 40, 3, &nv12.frame), VZ_OK);
  EXPECT_EQ(fake::CountOf("LockRect"), 1u) << "the frames really went through";
  vz_destroy(view);
}

// The same in the shader path: a stream of each format (the textures of a
// size and format are kept), turned and mirrored on the GPU.
TEST(CAllocationSteadyState, ShaderPathFramesAllocateNothing) {
  SKIP_UNDER_ASAN();
  vz_view* view = NewView();
  fake::EnableShaderDevice();
  const vz_layout layout = CLayout(0, 0, 640, 360, 1);
  ASSERT_EQ(vz_set_subview(view, kLongKey.data(), 40, 3, &layout, 0), VZ_OK);
  StridedFrame i420 = MakeI420(320, 240, 64, VZ_ROTATE_90 | VZ_MIRROR);
  StridedFrame nv12 = MakeNv12(320, 240, 32, VZ_ROTATE_270);
  std::uint64_t ms = 1000;
  for (StridedFrame* stream : {&i420, &nv12}) {
    ASSERT_EQ(vz_draw_frame(view, kLongKey.data(), 40, 3, &stream->frame), VZ_OK);
    std::int32_t next_ms = 0;
    fake::SetQuiet(true);
    allocations = 0;
    counting = true;
    for (int i = 0; i < 100; ++i) {
      fake::SetMilliseconds(ms += 20);
      vz_draw_frame(view, kLongKey.data(), 40, 3, &stream->frame);
      fake::SetMilliseconds(ms += 5);
      vz_poll(view, &next_ms);
      vz_stats stats{};
      stats.struct_size = sizeof stats;
      vz_get_stats(view, &stats);
    }
    counting = false;
    fake::SetQuiet(false);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(ReadStats(view).draw_path, static_cast<std::uint32_t>(VZ_PATH_SHADER));
    fake::ClearJournal();
    ASSERT_EQ(vz_draw_frame(view, kLongKey.data(), 40, 3, &stream->frame), VZ_OK);
    EXPECT_EQ(fake::CountOf("LockRect"), stream == &i420 ? 3u : 2u)
        << "the frames really went into the textures";
  }
  vz_destroy(view);
}

// A call client's steady state, in either path: a tile with a picture, a
// 2-pixel border, a cropped picture, a name label and an icon; a tile with a
// placeholder and no picture yet; a view overlay. Each frame the label and
// the view's overlay are replaced by pictures of the same size (a level
// meter, a clock) and the highlight moves to the other tile, then the host
// polls and reads the counts. The overlays' bytes and textures are reused,
// the styles are plain fields, so nothing is allocated.
class CAllocationDecorated : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(BothPaths, CAllocationDecorated, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Shader" : "Surface";
                         });

TEST_P(CAllocationDecorated, OverlaysBordersAndPlaceholdersAllocateNothing) {
  SKIP_UNDER_ASAN();
  const bool shader = GetParam();
  vz_view* view = NewView();
  if (shader) fake::EnableShaderDevice();
  // Textures with packed rows, as Wine's are: a packed picture goes in one copy.
  fake::SetPitchPadding(0);
  const std::string placeholder_key(40, 'p');
  const vz_layout left = CLayout(0, 0, 320, 240, 0);
  const vz_layout right = CLayout(320, 0, 320, 240, 1);
  ASSERT_EQ(vz_set_subview(view, kLongKey.data(), 40, 3, &left, 0), VZ_OK);
  ASSERT_EQ(vz_set_subview(view, placeholder_key.data(), 40, 3, &right, 0), VZ_OK);
  ASSERT_EQ(vz_set_subview_crop(view, kLongKey.data(), 40, 3, 16, 8, 288, 224), VZ_OK);
  // The highlight opaque (cleared bands), the other tile's border translucent
  // (blended quads), its placeholder translucent too.
  const vz_tile_style highlighted{sizeof(vz_tile_style), 0xFF20C040u, 2, 0, 0x80303030u};
  const vz_tile_style plain{sizeof(vz_tile_style), 0x60FFFFFFu, 2, 0, 0x80303030u};
  ASSERT_EQ(vz_set_subview_style(view, kLongKey.data(), 40, 3, &highlighted, 0), VZ_OK);
  ASSERT_EQ(vz_set_subview_style(view, placeholder_key.data(), 40, 3, &plain, 0), VZ_OK);
  // Labels of 200 x 40 in two states (premultiplied half-transparent), a
  // 32 x 32 icon, rows padded as a host's bitmap may be.
  constexpr std::int32_t kLabelStride = 200 * 4 + 32;
  std::vector<std::uint8_t> labels[2];
  for (int i = 0; i < 2; ++i) {
    labels[i].assign(static_cast<std::size_t>(kLabelStride) * 40, 0);
    for (std::size_t b = 0; b < labels[i].size(); ++b) {
      labels[i][b] = static_cast<std::uint8_t>(b % 4 == 3 ? 0x80 : (b * 7 + i * 50) % 0x80);
    }
  }
  std::vector<std::uint8_t> icon(32 * 32 * 4);  // rows packed
  for (std::size_t b = 0; b < icon.size(); ++b) icon[b] = static_cast<std::uint8_t>(b * 5 + b / 128);
  ASSERT_EQ(vz_set_overlay(view, kLongKey.data(), 40, 3, 1, labels[0].data(),
                           kLabelStride, 200, 40, 8, 192, 0),
            VZ_OK);
  ASSERT_EQ(vz_set_overlay(view, kLongKey.data(), 40, 3, 2, icon.data(), 128, 32, 32,
                           280, 8, 0),
            VZ_OK);
  ASSERT_EQ(vz_set_overlay(view, placeholder_key.data(), 40, 3, 1, labels[1].data(),
                           kLabelStride, 200, 40, 8, 192, 0),
            VZ_OK);
  ASSERT_EQ(vz_set_overlay(view, nullptr, 0, 0, 1, labels[0].data(), kLabelStride,
                           200, 40, 220, 420, 0),
            VZ_OK);
  // One stream, as a camera sends it (a change of format remakes the
  // shader path's textures).
  StridedFrame nv12 = MakeNv12(320, 240, 32, VZ_ROTATE_90 | VZ_MIRROR);
  std::uint64_t ms = 1000;
  // The first frame and pass make what the steady state reuses: the
  // textures or surface, the packing buffer, the overlays' textures, the
  // keys' copy.
  ASSERT_EQ(vz_draw_frame(view, kLongKey.data(), 40, 3, &nv12.frame), VZ_OK);
  ASSERT_EQ(vz_refresh(view), VZ_OK);
  std::int32_t next_ms = 0;
  vz_subview_stats subview{};
  subview.struct_size = sizeof subview;
  ASSERT_EQ(vz_get_subview_stats(view, kLongKey.data(), 40, 3, &subview), VZ_OK);
  const std::uint32_t passes_before = ReadStats(view).passes;
  fake::SetQuiet(true);
  allocations = 0;
  counting = true;
  for (int i = 0; i < 100; ++i) {
    const int state = i % 2;
    vz_set_overlay(view, kLongKey.data(), 40, 3, 1, labels[state].data(), kLabelStride,
                   200, 40, 8, 192, 0);
    vz_set_overlay(view, nullptr, 0, 0, 1, labels[1 - state].data(), kLabelStride, 200,
                   40, 220, 420, 0);
    vz_set_subview_style(view, kLongKey.data(), 40, 3, state ? &plain : &highlighted, 0);
    vz_set_subview_style(view, placeholder_key.data(), 40, 3,
                         state ? &highlighted : &plain, 0);
    fake::SetMilliseconds(ms += 20);  // a pass every other frame or poll
    vz_draw_frame(view, kLongKey.data(), 40, 3, &nv12.frame);
    fake::SetMilliseconds(ms += 5);
    vz_poll(view, &next_ms);
    vz_stats stats{};
    stats.struct_size = sizeof stats;
    vz_get_stats(view, &stats);
    vz_get_subview_stats(view, kLongKey.data(), 40, 3, &subview);
  }
  counting = false;
  fake::SetQuiet(false);
  EXPECT_EQ(allocations, 0);
  const vz_stats stats = ReadStats(view);
  EXPECT_EQ(stats.draw_path,
            static_cast<std::uint32_t>(shader ? VZ_PATH_SHADER : VZ_PATH_SURFACE));
  EXPECT_GE(stats.passes - passes_before, 50u) << "the decorations were drawn";
  EXPECT_EQ(subview.frames_taken, 101u);
  // The label replaced last (labels[1]) is what its texture holds after the
  // next pass: the same-size replacements really went through.
  fake::ClearJournal();
  ASSERT_EQ(vz_refresh(view), VZ_OK);
  const quillon::av::Subview* entry = view->view->FindSubview(kLongKey, 3);
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->overlays.size(), 2u);
  ASSERT_TRUE(entry->overlays[0].texture);
  const fake::TextureInfo info = fake::InfoOf(entry->overlays[0].texture.Get());
  const std::uint8_t* bits = fake::BitsOf(entry->overlays[0].texture.Get());
  for (std::uint32_t y = 0; y < 40; y += 13) {
    EXPECT_EQ(std::memcmp(bits + y * info.pitch, labels[1].data() + y * kLabelStride, 800),
              0)
        << "row " << y;
  }
  const fake::TextureInfo icon_info = fake::InfoOf(entry->overlays[1].texture.Get());
  ASSERT_EQ(icon_info.pitch, 128u);
  EXPECT_EQ(std::memcmp(fake::BitsOf(entry->overlays[1].texture.Get()), icon.data(),
                        icon.size()),
            0)
      << "the icon's packed rows";
  EXPECT_EQ(entry->style.border_argb, plain.border_argb) << "the highlight moved";
  vz_destroy(view);
}

// A gallery made and destroyed twice through the C interface: twelve views,
// each given 1280 x 720 frames with padded rows (packed into the view's
// buffer), NV12 and already packed ones, the last turned, and asked for its
// sub-view and counts. Once a round's views are destroyed the library holds
// exactly the bytes it held before the round (kept frames, packing buffers,
// the handles and their copies of keys all freed), and no platform object is
// alive. The first view of the process plays once before: what it makes once
// may stay.
TEST(CAllocationSteadyState, DestroyedViewsGiveBackEveryByte) {
  SKIP_UNDER_ASAN();
  constexpr int kViews = 12;
  fake::Reset();
  quillon::av::ForgetCounterFrequencyForTesting();
  std::vector<HWND> windows;
  for (int i = 0; i < kViews; ++i) windows.push_back(fake::NewWindow(200, 150));
  StridedFrame strided = MakeI420(1280, 720, 64);
  StridedFrame nv12 = MakeNv12(1280, 720, 32);
  StridedFrame turned = MakeI420(1280, 720, 0, VZ_ROTATE_90);
  const vz_layout full{VZ_RENDER_FILL, 1, 0, 0, 0, 0, 1};
  std::uint64_t ms = 1000;
  long long peak = 0;
  const auto play_round = [&](int count) {
    std::vector<vz_view*> views;
    for (int i = 0; i < count; ++i) {
      vz_view* view = nullptr;
      ASSERT_EQ(vz_create(&view), VZ_OK);
      views.push_back(view);
      ASSERT_EQ(vz_attach_window(view, windows[i]), VZ_OK);
      ASSERT_EQ(vz_set_subview(view, kLongKey.data(), 40, 1, &full, 0), VZ_OK);
    }
    for (const vz_frame* frame : {&strided.frame, &nv12.frame, &turned.frame}) {
      for (vz_view* view : views) {
        fake::SetMilliseconds(ms += 40);
        EXPECT_EQ(vz_draw_frame(view, kLongKey.data(), 40, 1, frame), VZ_OK);
      }
    }
    for (vz_view* view : views) {
      char key[64];
      std::uint32_t key_length = 0;
      std::int32_t source_type = 0;
      vz_layout layout{};
      EXPECT_EQ(vz_get_subview(view, 0, key, sizeof key, &key_length,
                               &source_type, &layout),
                VZ_OK);
      vz_subview_stats counts{};
      counts.struct_size = sizeof counts;
      EXPECT_EQ(vz_get_subview_stats(view, kLongKey.data(), 40, 1, &counts), VZ_OK);
      EXPECT_EQ(vz_refresh(view), VZ_OK);
    }
    peak = library_bytes;
    for (vz_view* view : views) vz_destroy(view);
  };
  fake::SetQuiet(true);
  tracking = true;
  play_round(1);
  const long long before = library_bytes;
  const auto picture = static_cast<long long>(1280 * 720 * 3 / 2);
  for (int round = 1; round <= 2; ++round) {
    play_round(kViews);
    EXPECT_GE(peak - before, kViews * 2 * picture)
        << "round " << round << ": every view kept a frame and a packing buffer";
    EXPECT_EQ(library_bytes - before, 0) << "round " << round << ": bytes still held";
    EXPECT_EQ(fake::LiveCount(), 0u) << "round " << round;
  }
  tracking = false;
  fake::SetQuiet(false);
}

}  // namespace
