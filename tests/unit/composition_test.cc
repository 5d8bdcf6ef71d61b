// The composition pass, call by call: its order, rectangles, rebuilds from
// frame_bytes and every failure of the table.
#include "model/destination_rect.h"
#include "test_support.h"

namespace {

using namespace testing_support;

class CompositionTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    ASSERT_TRUE(view->AttachWindow(window));
    view->RemoveAllSubviews(true);  // makes the device: d3d#1, device#2, backbuffer#3
    fake::ClearJournal();
  }
  void Add(const std::string& id, SubviewLayout layout) {
    view->SetSubview(id, 0, &layout, false);
  }
  void Feed(const std::string& id, std::int32_t width, std::int32_t height,
            std::uint32_t rotation = 0, std::uint8_t seed = 0) {
    const auto bytes = Picture(width, height, seed);
    const VideoFrame frame = Frame(id, 0, width, height, bytes, rotation);
    view->DrawFrame(&frame);
  }
  void Refresh() { view->RemoveSubview("nobody", 0, true); }
  std::string Rect(const quillon::av::Subview& entry, LONG w = 640, LONG h = 480) {
    const RECT r = quillon::av::ComputeDestinationRect(entry, RECT{0, 0, w, h});
    return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + "}";
  }
  // The I420 bytes of a sub-view as its surface holds them: luma rows, then
  // V, then U at the surface's pitch.
  void ExpectSurfaceHoldsFrame(const quillon::av::Subview& entry) {
    IDirect3DSurface9* surface = entry.surface.Get();
    ASSERT_NE(surface, nullptr);
    const fake::SurfaceInfo info = fake::InfoOf(surface);
    const std::uint8_t* bits = fake::BitsOf(surface);
    const std::size_t w = entry.surface_width, h = entry.surface_height;
    const auto& frame = entry.frame_bytes;
    for (std::size_t r = 0; r < h; ++r) {
      ASSERT_EQ(0, std::memcmp(bits + r * info.pitch, &frame[r * w], w)) << r;
    }
    const std::uint8_t* v = bits + info.pitch * h;
    const std::uint8_t* u = v + info.pitch * h / 4;
    for (std::size_t r = 0; r < h / 2; ++r) {
      ASSERT_EQ(0, std::memcmp(v + r * info.pitch / 2,
                               &frame[w * h + w * h / 4 + r * w / 2], w / 2));
      ASSERT_EQ(0, std::memcmp(u + r * info.pitch / 2, &frame[w * h + r * w / 2], w / 2));
    }
  }
};

TEST_F(CompositionTest, EmptyRegistryPassIsTheFullSequence) {
  view->SetBackgroundColor(0xFF00FF00);
  Refresh();
  EXPECT_EQ(fake::Journal(),
            (std::vector<std::string>{
                "TestCooperativeLevel()", "Clear(0,null,0x1,0xff00ff00,1,0)",
                "BeginScene()", "GetBackBuffer(0,0,0)", "AddRef(backbuffer#3)",
                "GetClientRect(hwnd#1)", "Release(backbuffer#3)",
                "GetClientRect(hwnd#1)", "EndScene()",
                "Present({0,0,640,480},null,null,null)"}));
}

TEST_F(CompositionTest, ThreeSubviewsAreStretchedInZOrder) {
  Add("top", Layout(100, 100, 200, 150, 9, RenderMode::Fit));
  Add("full", Layout(0, 0, 1, 1, 1, RenderMode::Fit, /*full_view=*/true));
  Add("mid", Layout(20, 30, 400, 400, 5, RenderMode::Fill));
  Feed("top", 64, 32);
  Feed("full", 32, 32, 1);
  Feed("mid", 16, 8, 2);
  const std::string top = fake::NameOf(Entry(2).surface.Get());
  const std::string full = fake::NameOf(Entry(0).surface.Get());
  const std::string mid = fake::NameOf(Entry(1).surface.Get());
  fake::ClearJournal();
  Refresh();
  EXPECT_EQ(fake::Calls(),
            (std::vector<std::string>{
                "TestCooperativeLevel()", "Clear(0,null,0x1,0xff000000,1,0)",
                "BeginScene()", "GetBackBuffer(0,0,0)", "GetClientRect(hwnd#1)",
                "StretchRect(" + full + ",null,backbuffer#3," + Rect(Entry(0)) + ",2)",
                "StretchRect(" + mid + ",null,backbuffer#3,{20,30,420,430},2)",
                "StretchRect(" + top + ",null,backbuffer#3,{100,125,300,225},2)",
                "GetClientRect(hwnd#1)", "EndScene()",
                "Present({0,0,640,480},null,null,null)"}));
  EXPECT_EQ(Rect(Entry(0)), "{80,0,560,480}");
}

TEST_F(CompositionTest, SubviewPartlyOutsideTheBackBufferIsClipped) {
  Add("inside", Layout(0, 0, 1920, 1080, 1));
  Add("left", Layout(-100, 10, 400, 200, 2));
  Add("outside", Layout(-900, 10, 400, 200, 3));
  Feed("inside", 4, 4);
  Feed("left", 8, 4);
  Feed("outside", 8, 4);
  fake::ClearJournal();
  Refresh();
  const auto stretches = fake::CallsOf("StretchRect");
  ASSERT_EQ(stretches.size(), 3u);
  // Wholly inside: the whole surface, as always.
  EXPECT_EQ(stretches[0], "StretchRect(surface#4,null,backbuffer#3,{0,0,1920,1080},2)");
  // 100 of 400 columns are off the left edge: the surface's left quarter goes.
  EXPECT_EQ(stretches[1],
            "StretchRect(surface#5,{2,0,8,4},backbuffer#3,{0,10,300,210},2)");
  // Nothing of it is inside: made as it stands.
  EXPECT_EQ(stretches[2], "StretchRect(surface#6,null,backbuffer#3,{-900,10,-500,210},2)");
}

// Areas wider or taller than a LONG can measure (x from -2^31 to 2^31 - 1,
// 2^32 - 1 pixels): drawn as cover like as Fill, clipped to the 1920 x 1080
// back buffer, from the part of the cover crop the exact area would show.
// An 8 x 4 picture; the back buffer sees the area's middle, so a source
// column (or row) about the middle.
TEST_F(CompositionTest, CoverOfAnAreaPastALongIsDrawnLikeFill) {
  impl().EnableExtensions();
  const auto cover = static_cast<RenderMode>(D3DVideoRootView::kRenderModeCover);
  constexpr std::int32_t kLeast = INT32_MIN;
  constexpr std::uint32_t kWidest = 0xFFFFFFFFu;
  struct Case {
    const char* name;
    SubviewLayout layout;  // its render mode is set below
    const char* fill;      // source and destination of each stretch
    const char* cover;
  };
  const Case cases[] = {
      // Rows cut: 8 * 200 / (2^32 - 1) = 0, one row at least, the picture
      // keeps 2 of 4: rows 1..3. Columns: 2^31 * 8 / (2^32 - 1) = 4 to 5.
      {"wider", Layout(kLeast, 10, kWidest, 200), "{4,0,5,4},backbuffer#3,{0,10,1920,210}",
       "{4,1,5,3},backbuffer#3,{0,10,1920,210}"},
      // Columns cut: 2 of 8 kept, 3..5; rows 2^31 * 4 / (2^32 - 1) = 2 to 3.
      {"taller", Layout(10, kLeast, 200, kWidest), "{0,2,8,3},backbuffer#3,{10,0,210,1080}",
       "{3,2,5,3},backbuffer#3,{10,0,210,1080}"},
      // A square area: columns 2..6 kept, the middle one of them shows.
      {"both", Layout(kLeast, kLeast, kWidest, kWidest),
       "{4,2,5,3},backbuffer#3,{0,0,1920,1080}", "{4,2,5,3},backbuffer#3,{0,0,1920,1080}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->RemoveAllSubviews(false);
    SubviewLayout fill_layout = c.layout;
    fill_layout.z_order = 1;
    SubviewLayout cover_layout = c.layout;
    cover_layout.render_mode = cover;
    cover_layout.z_order = 2;
    Add("fill", fill_layout);
    Add("cover", cover_layout);
    Feed("fill", 8, 4);
    Feed("cover", 8, 4);
    const std::string fill_surface = fake::NameOf(Entry(0).surface.Get());
    const std::string cover_surface = fake::NameOf(Entry(1).surface.Get());
    fake::ClearJournal();
    Refresh();
    EXPECT_EQ(fake::CallsOf("StretchRect"),
              (std::vector<std::string>{
                  "StretchRect(" + fill_surface + "," + c.fill + ",2)",
                  "StretchRect(" + cover_surface + "," + c.cover + ",2)"}));
  }
}

// A client area past the desktop (the fake's 1920 x 1080 monitor): the pass
// that measures it makes the device anew with a back buffer that covers it,
// rounded up to 1024, and draws again on it, every picture rebuilt from its
// kept frame; smaller windows and drags within the size keep that device;
// the next device (here after ReleaseResources) covers the desktop again.
TEST_F(CompositionTest, ClientAreaLargerThanTheBackBufferGetsALargerOne) {
  Add("left", Layout(0, 0, 640, 360, 1));
  Add("far", Layout(4600, 100, 400, 200, 2));
  Feed("left", 8, 4, 0, 1);
  Feed("far", 8, 4, 0, 2);
  fake::SetClientSize(window, 5000, 1200);
  fake::ClearJournal();
  Refresh();
  const std::vector<std::string> expected = {
      "TestCooperativeLevel()", "Clear(0,null,0x1,0xff000000,1,0)", "BeginScene()",
      "GetBackBuffer(0,0,0)", "GetClientRect(hwnd#1)", "EndScene()",
      // made anew, as for a device that must be reset
      "QueryPerformanceCounter()", "IsWindow(hwnd#1)",
      "Direct3DCreate9(32) -> d3d#6", "GetAdapterDisplayMode(0)",
      "CheckDeviceFormatConversion(0,1,YV12,22)", "GetDeviceCaps(0,1)",
      "GetSystemMetrics(78)", "GetSystemMetrics(79)", "GetClientRect(hwnd#1)",
      "CreateDevice(0,1,hwnd#1,0x40,{5120,2048,0,0,0,0,1,hwnd#1,1,0,0,0x10,0,0}) -> device#7",
      "Clear(0,null,0x1,0xff000000,1,0)", "QueryPerformanceCounter()",
      // and the pass again, on the new device
      "TestCooperativeLevel()", "Clear(0,null,0x1,0xff000000,1,0)", "BeginScene()",
      "GetBackBuffer(0,0,0)", "GetClientRect(hwnd#1)",
      "CreateOffscreenPlainSurface(8,4,YV12,0,null) -> surface#9",
      "LockRect(surface#9,null,0x4000)", "UnlockRect(surface#9)",
      "StretchRect(surface#9,null,backbuffer#8,{0,0,640,360},2)",
      "CreateOffscreenPlainSurface(8,4,YV12,0,null) -> surface#10",
      "LockRect(surface#10,null,0x4000)", "UnlockRect(surface#10)",
      "StretchRect(surface#10,null,backbuffer#8,{4600,100,5000,300},2)",
      "GetClientRect(hwnd#1)", "EndScene()", "Present({0,0,5000,1200},null,null,null)"};
  EXPECT_EQ(fake::Calls(), expected);
  EXPECT_EQ(impl().back_buffer_width(), 5120u);
  EXPECT_EQ(impl().back_buffer_height(), 2048u);
  ExpectSurfaceHoldsFrame(Entry(0));
  ExpectSurfaceHoldsFrame(Entry(1));
  EXPECT_TRUE(fake::AllGuardsIntact());

  // Dragging the edge within 5120, or back within the desktop: the same device.
  for (LONG width : {5100, 4200, 800}) {
    fake::SetClientSize(window, width, 1200);
    fake::ClearJournal();
    Refresh();
    EXPECT_EQ(fake::CountOf("CreateDevice"), 0u) << width;
    EXPECT_EQ(fake::CountOf("Present"), 1u) << width;
  }
  // Taller as well: one more step, both ways.
  fake::SetClientSize(window, 6000, 4500);
  fake::ClearJournal();
  Refresh();
  ASSERT_EQ(fake::CountOf("CreateDevice"), 1u);
  EXPECT_NE(fake::CallAt("CreateDevice", 0).find("{6144,5120,"), std::string::npos);
  EXPECT_EQ(fake::CallAt("Present", 0), "Present({0,0,6000,4500},null,null,null)");

  view->ReleaseResources();
  fake::SetClientSize(window, 640, 480);
  fake::ClearJournal();
  Refresh();
  ASSERT_EQ(fake::CountOf("CreateDevice"), 1u);
  EXPECT_NE(fake::CallAt("CreateDevice", 0).find("{1920,1080,"), std::string::npos);
}

// The back buffer a device is made with, for desktops and windows: the
// virtual screen (every monitor), at least the client area (rounded up to
// 1024 past the desktop), never past the device's largest texture.
TEST_F(CompositionTest, TheBackBufferCoversTheDesktopAndTheClientArea) {
  struct Case {
    const char* name;
    int desktop_width, desktop_height;
    LONG client_width, client_height;
    DWORD largest_width, largest_height;
    const char* back_buffer;
  };
  const Case cases[] = {
      {"one monitor", 1280, 1024, 200, 150, 16384, 16384, "{1280,1024,"},
      {"two side by side", 3840, 1080, 200, 150, 16384, 16384, "{3840,1080,"},
      {"a 4K monitor", 3840, 2160, 1920, 1080, 16384, 16384, "{3840,2160,"},
      {"client larger than the desktop", 1280, 1024, 3000, 900, 16384, 16384,
       "{3072,1024,"},
      {"caps smaller than the desktop", 5120, 2880, 640, 480, 4096, 2048,
       "{4096,2048,"},
      {"no desktop size from the platform", 0, 0, 640, 480, 16384, 16384,
       "{4096,4096,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->ReleaseResources();
    fake::RestartScript();
    fake::SetVirtualScreen(c.desktop_width, c.desktop_height);
    fake::SetClientSize(window, c.client_width, c.client_height);
    fake::SetMaxTextureSize(c.largest_width, c.largest_height);
    Refresh();
    ASSERT_EQ(fake::CountOf("CreateDevice"), 1u);
    EXPECT_NE(fake::CallAt("CreateDevice", 0).find(c.back_buffer), std::string::npos)
        << fake::CallAt("CreateDevice", 0);
    EXPECT_EQ(fake::CountOf("Present"), 1u);
  }
}

// A monitor added while running: the device keeps its back buffer while the
// window fits, grows when the window is made wider than it, and the next
// device covers the new desktop; a monitor removed shrinks the next one.
TEST_F(CompositionTest, AMonitorAddedOrRemovedTakesEffectWithTheNextDevice) {
  view->ReleaseResources();
  Refresh();
  ASSERT_NE(fake::CallAt("CreateDevice", 0).find("{1920,1080,"), std::string::npos);
  fake::SetVirtualScreen(3840, 1080);
  fake::SetClientSize(window, 1900, 1000);
  fake::ClearJournal();
  Refresh();
  EXPECT_EQ(fake::CountOf("CreateDevice"), 0u) << "still fits";
  fake::SetClientSize(window, 3000, 1000);  // dragged across both
  fake::ClearJournal();
  Refresh();
  ASSERT_EQ(fake::CountOf("CreateDevice"), 1u);
  EXPECT_NE(fake::CallAt("CreateDevice", 0).find("{3840,1080,"), std::string::npos);
  fake::SetVirtualScreen(1920, 1080);
  fake::SetClientSize(window, 800, 600);
  view->ReleaseResources();
  fake::ClearJournal();
  Refresh();
  ASSERT_EQ(fake::CountOf("CreateDevice"), 1u);
  EXPECT_NE(fake::CallAt("CreateDevice", 0).find("{1920,1080,"), std::string::npos);
}

// Within what the device can make: a back buffer as large as its largest
// texture, then what fits is drawn; a larger one that cannot be made falls
// back to the desktop's at once and is asked for again on the back-off
// (1 s, then doubling), so a window wider than it comes back.
TEST_F(CompositionTest, ALargerBackBufferStaysWithinTheDevice) {
  Add("far", Layout(4600, 100, 400, 200, 2));
  Feed("far", 8, 4, 0, 2);
  fake::SetMaxTextureSize(4608, 8192);
  view->ReleaseResources();
  fake::SetClientSize(window, 5000, 1200);
  fake::ClearJournal();
  Refresh();
  ASSERT_EQ(fake::CountOf("CreateDevice"), 1u);
  EXPECT_NE(fake::CallAt("CreateDevice", 0).find("{4608,2048,"), std::string::npos);
  // The sub-view reaches past 4608: its visible part, from the matching part
  // of the surface.
  EXPECT_EQ(fake::CallAt("StretchRect", -1),
            "StretchRect(surface#8,{0,0,1,4},backbuffer#7,{4600,100,4608,300},2)");
  EXPECT_TRUE(ShowsNewestFrame(Entry(0)));

  view->ReleaseResources();
  fake::SetMaxTextureSize(16384, 16384);
  fake::RestartScript();
  fake::SetBackBufferLimit(4096, 4096);
  fake::SetMilliseconds(50000);
  Refresh();
  const auto creations = fake::CallsOf("CreateDevice");
  ASSERT_EQ(creations.size(), 2u);
  EXPECT_NE(creations[0].find("{5120,2048,"), std::string::npos);
  EXPECT_NE(creations[1].find("{1920,1080,"), std::string::npos) << "at once, what fits";
  EXPECT_EQ(fake::CountOf("Present"), 1u);
  EXPECT_TRUE(ShowsNewestFrame(Entry(0)));
  std::vector<std::uint64_t> tries;
  for (std::uint64_t ms = 50100; ms <= 58000; ms += 100) {
    fake::SetMilliseconds(ms);
    fake::ClearJournal();
    Refresh();
    EXPECT_EQ(fake::CountOf("Present"), 1u) << ms;
    if (fake::CountOf("CreateDevice") != 0) tries.push_back(ms);
  }
  EXPECT_EQ(tries, (std::vector<std::uint64_t>{51000, 53000, 57000}));
  fake::SetBackBufferLimit(0, 0);  // the driver has the memory again
  fake::SetMilliseconds(65000);
  fake::ClearJournal();
  Refresh();
  ASSERT_EQ(fake::CountOf("CreateDevice"), 1u);
  EXPECT_NE(fake::CallAt("CreateDevice", 0).find("{5120,2048,"), std::string::npos);
  ASSERT_EQ(fake::CountOf("StretchRect"), 1u);
  EXPECT_NE(fake::CallAt("StretchRect", 0).find(",null,backbuffer#"), std::string::npos)
      << "drawn whole again";
  EXPECT_NE(fake::CallAt("StretchRect", 0).find("{4600,100,5000,300}"), std::string::npos);
}

TEST_F(CompositionTest, RefreshAloneBringsEveryPictureBackAfterRelease) {
  Add("a", Layout(0, 0, 100, 100, 1));
  Add("b", Layout(100, 0, 100, 100, 2));
  Feed("a", 8, 4, 1, 3);  // stored turned: 4 x 8
  Feed("b", 6, 2, 0, 5);
  view->ReleaseResources();
  fake::ClearJournal();
  Refresh();
  const auto creates = fake::CallsOf("CreateOffscreenPlainSurface");
  ASSERT_EQ(creates.size(), 2u);
  EXPECT_EQ(creates[0], "CreateOffscreenPlainSurface(4,8,YV12,0,null) -> surface#9");
  EXPECT_EQ(creates[1], "CreateOffscreenPlainSurface(6,2,YV12,0,null) -> surface#10");
  EXPECT_EQ(fake::CallsOf("LockRect"),
            (std::vector<std::string>{"LockRect(surface#9,null,0x4000)",
                                      "LockRect(surface#10,null,0x4000)"}));
  EXPECT_EQ(fake::CountOf("UnlockRect"), 2u);
  EXPECT_EQ(fake::CountOf("StretchRect"), 2u);
  EXPECT_EQ(fake::CountOf("Present"), 1u);
  ExpectSurfaceHoldsFrame(Entry(0));
  ExpectSurfaceHoldsFrame(Entry(1));
}

TEST_F(CompositionTest, OtherRenderModesAreRebuiltAndStretchedToNothing) {
  Add("odd", Layout(10, 10, 100, 100, 1, static_cast<RenderMode>(7)));
  Feed("odd", 4, 4);
  view->ReleaseResources();
  fake::ClearJournal();
  Refresh();
  ASSERT_EQ(fake::CountOf("StretchRect"), 1u);
  EXPECT_NE(fake::CallAt("StretchRect", 0).find(",{0,0,0,0},2)"), std::string::npos);
}

TEST_F(CompositionTest, SubviewWithoutFrameAsksForAnEmptySurfaceEveryPass) {
  Add("new", Layout(0, 0, 10, 10));
  Refresh();
  Refresh();
  EXPECT_EQ(fake::CallsOf("CreateOffscreenPlainSurface"),
            (std::vector<std::string>{"CreateOffscreenPlainSurface(0,0,YV12,0,null)",
                                      "CreateOffscreenPlainSurface(0,0,YV12,0,null)"}));
  EXPECT_EQ(fake::CountOf("StretchRect"), 0u);
  EXPECT_EQ(fake::CountOf("Present"), 2u);
}

TEST_F(CompositionTest, FullViewFollowsTheClientAreaAndIsNotRaised) {
  Add("pip", Layout(10, 10, 80, 60, 2));
  Add("full", Layout(0, 0, 1, 1, 1, RenderMode::Fill, true));
  Feed("pip", 4, 4);
  Feed("full", 4, 4);
  fake::SetClientSize(window, 300, 200);
  fake::ClearJournal();
  Refresh();
  const auto stretches = fake::CallsOf("StretchRect");
  ASSERT_EQ(stretches.size(), 2u);
  EXPECT_NE(stretches[0].find("{0,0,300,200}"), std::string::npos);
  EXPECT_NE(stretches[1].find("{10,10,90,70}"), std::string::npos);
  // A minimised window: empty rectangles for the full view, empty Present.
  fake::SetClientSize(window, 0, 0);
  fake::ClearJournal();
  Refresh();
  EXPECT_NE(fake::CallAt("StretchRect", 0).find("{0,0,0,0}"), std::string::npos);
  EXPECT_EQ(fake::CallAt("Present", 0), "Present({0,0,0,0},null,null,null)");
}

TEST_F(CompositionTest, FailuresEndSkipOrAreIgnoredAsTabled) {
  struct Case {
    const char* method;
    std::vector<std::string> expected;  // Calls() of the pass
  };
  const std::string stretch = "StretchRect(surface#4,null,backbuffer#3,{0,0,100,100},2)";
  const std::vector<Case> cases = {
      {"Clear", {"TestCooperativeLevel()", "Clear(0,null,0x1,0xff000000,1,0)"}},
      {"BeginScene",
       {"TestCooperativeLevel()", "Clear(0,null,0x1,0xff000000,1,0)", "BeginScene()"}},
      {"GetBackBuffer",
       {"TestCooperativeLevel()", "Clear(0,null,0x1,0xff000000,1,0)", "BeginScene()",
        "GetBackBuffer(0,0,0)", "GetClientRect(hwnd#1)", "EndScene()",
        "Present({0,0,640,480},null,null,null)"}},
      {"GetClientRect",
       {"TestCooperativeLevel()", "Clear(0,null,0x1,0xff000000,1,0)", "BeginScene()",
        "GetBackBuffer(0,0,0)", "GetClientRect(hwnd#1)", stretch,
        "GetClientRect(hwnd#1)", "EndScene()",
        "Present({0,0,640,480},null,null,null)"}},
  };
  Add("a", Layout(0, 0, 100, 100, 1));
  Feed("a", 4, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    fake::RestartScript();
    fake::FailCall(c.method, 1);
    Refresh();
    EXPECT_EQ(fake::Calls(), c.expected);
  }
  // StretchRect, EndScene, Present and UnlockRect failures change nothing.
  for (const char* method : {"StretchRect", "EndScene", "Present"}) {
    SCOPED_TRACE(method);
    fake::RestartScript();
    fake::FailCall(method, 1);
    Refresh();
    EXPECT_EQ(fake::Calls().size(), 9u);
  }
}

TEST_F(CompositionTest, FailedClientRectGivesFullViewsNothing) {
  Add("full", Layout(0, 0, 1, 1, 1, RenderMode::Fit, true));
  Feed("full", 4, 4);
  fake::RestartScript();
  fake::FailAlways("GetClientRect");
  Refresh();
  EXPECT_NE(fake::CallAt("StretchRect", 0).find("{0,0,0,0}"), std::string::npos);
  EXPECT_EQ(fake::CallAt("Present", 0), "Present({0,0,0,0},null,null,null)");
}

TEST_F(CompositionTest, UnbuildableOrUnlockableSurfacesAreSkippedAndTriedAgain) {
  Add("a", Layout(0, 0, 100, 100, 1));
  Add("b", Layout(100, 0, 100, 100, 2));
  Feed("a", 4, 4);
  Feed("b", 4, 4);
  view->ReleaseResources();
  fake::RestartScript();
  fake::FailCall("CreateOffscreenPlainSurface", 1, E_OUTOFMEMORY);
  fake::FailCall("LockRect", 1, D3DERR_WASSTILLDRAWING);
  Refresh();
  // a: no surface; b: made, lock refused, kept but never shown unfilled.
  EXPECT_EQ(fake::CountOf("StretchRect"), 0u);
  EXPECT_EQ(fake::CountOf("UnlockRect"), 0u);
  EXPECT_EQ(fake::CountOf("Present"), 1u);
  EXPECT_EQ(Entry(0).surface.Get(), nullptr);
  ASSERT_NE(Entry(1).surface.Get(), nullptr);
  EXPECT_EQ(Entry(1).surface_frame, 0u) << "unfilled";
  EXPECT_EQ(Entry(1).surface_width, 4u);
  fake::ClearJournal();
  Refresh();
  EXPECT_EQ(fake::CountOf("CreateOffscreenPlainSurface"), 1u) << "only a's";
  EXPECT_EQ(fake::CountOf("StretchRect"), 2u);
  ExpectSurfaceHoldsFrame(Entry(0));
  ExpectSurfaceHoldsFrame(Entry(1));
}

TEST_F(CompositionTest, NotResetPassDrawsNothingAndTheNextRebuildsEverySurface) {
  Add("a", Layout(0, 0, 100, 100, 1));
  Feed("a", 8, 8, 3);
  fake::SetMilliseconds(20000);  // the device has lasted: rebuilt at once
  fake::QueueCooperativeLevel(D3DERR_DEVICENOTRESET);
  fake::ClearJournal();
  Refresh();
  EXPECT_EQ(fake::CountOf("Present"), 0u);
  EXPECT_EQ(fake::CountOf("StretchRect"), 0u);
  EXPECT_EQ(Entry(0).surface.Get(), nullptr);
  Refresh();
  EXPECT_EQ(fake::CountOf("CreateOffscreenPlainSurface"), 1u);
  EXPECT_EQ(fake::CountOf("StretchRect"), 1u);
  ExpectSurfaceHoldsFrame(Entry(0));
}

}  // namespace

namespace {

using namespace testing_support;

class PinnedPathsTest : public CompositionTest {};

// A window wider (not taller) than the desktop whose larger back buffer the
// driver refuses still gets a device, one that covers the desktop, and the
// pass draws what fits; the remake happens once per pass, not per frame.
TEST_F(PinnedPathsTest, AWideWindowWhoseLargerBackBufferIsRefusedKeepsADevice) {
  Add("tile", Layout(0, 0, 320, 240, 1));
  Feed("tile", 8, 4, 0, 3);
  fake::SetBackBufferLimit(1920, 1080);
  fake::SetClientSize(window, 3000, 480);
  fake::SetMilliseconds(100000);
  fake::ClearJournal();
  Refresh();
  ASSERT_NE(impl().device(), nullptr) << "not left without a device";
  EXPECT_EQ(impl().back_buffer_width(), 1920u);
  EXPECT_EQ(impl().back_buffer_height(), 1080u);
  EXPECT_EQ(fake::CountOf("Present"), 1u);
  EXPECT_EQ(fake::CountOf("StretchRect"), 1u);
  EXPECT_TRUE(ShowsNewestFrame(Entry(0)));
  fake::ClearJournal();
  Refresh();
  EXPECT_EQ(fake::CountOf("CreateDevice"), 0u) << "the refusal is waited for";
  EXPECT_EQ(fake::CountOf("Present"), 1u);
}

// After a frame with an unknown rotation code while the device was lost,
// the sub-view shows nothing once the device is back: not its older picture.
TEST_F(PinnedPathsTest, AnUnknownRotationWhileLostShowsNothingAfterwards) {
  Add("tile", Layout(0, 0, 320, 240, 1));
  Feed("tile", 8, 4, 0, 3);
  Refresh();
  fake::QueueCooperativeLevel(D3DERR_DEVICELOST);
  Feed("tile", 8, 4, 7, 4);  // while lost, a code outside 0 to 3
  fake::ClearJournal();
  Refresh();
  Refresh();
  EXPECT_EQ(fake::CountOf("Present"), 2u);
  EXPECT_EQ(fake::CountOf("StretchRect"), 0u) << "the old picture does not come back";
  Feed("tile", 8, 4, 0, 5);
  Refresh();
  EXPECT_EQ(fake::CountOf("StretchRect"), 1u) << "a frame with a known code shows";
  EXPECT_TRUE(ShowsNewestFrame(Entry(0)));
}

// The frame whose 32-bit ordinal would wrap to 0 (no picture) is drawn.
TEST_F(PinnedPathsTest, TheFrameAfterTwoToTheThirtyTwoIsDrawn) {
  Add("tile", Layout(0, 0, 320, 240, 1));
  Feed("tile", 8, 4, 0, 3);
  Refresh();
  auto& entry = const_cast<quillon::av::Subview&>(Entry(0));
  entry.stats.frames_taken = UINT32_MAX;  // as after 2^32 - 1 frames
  entry.stats.last_shown_frame = UINT32_MAX;
  entry.surface_frame = UINT32_MAX;
  fake::SetMilliseconds(200000);
  Feed("tile", 8, 4, 0, 9);
  fake::ClearJournal();
  Refresh();
  EXPECT_EQ(fake::CountOf("StretchRect"), 1u);
  EXPECT_TRUE(ShowsNewestFrame(Entry(0)));
  EXPECT_EQ(Entry(0).stats.last_shown_frame, std::uint64_t{1} << 32);
}

}  // namespace
