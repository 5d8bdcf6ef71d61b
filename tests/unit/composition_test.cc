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
  Add("inside", Layout(0, 0, 4096, 4096, 1));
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
  EXPECT_EQ(stretches[0], "StretchRect(surface#4,null,backbuffer#3,{0,0,4096,4096},2)");
  // 100 of 400 columns are off the left edge: the surface's left quarter goes.
  EXPECT_EQ(stretches[1],
            "StretchRect(surface#5,{2,0,8,4},backbuffer#3,{0,10,300,210},2)");
  // Nothing of it is inside: made as it stands.
  EXPECT_EQ(stretches[2], "StretchRect(surface#6,null,backbuffer#3,{-900,10,-500,210},2)");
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
  EXPECT_NE(fake::CallsOf("StretchRect")[0].find(",{0,0,0,0},2)"), std::string::npos);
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
  EXPECT_NE(fake::CallsOf("StretchRect")[0].find("{0,0,0,0}"), std::string::npos);
  EXPECT_EQ(fake::CallsOf("Present")[0], "Present({0,0,0,0},null,null,null)");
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
  EXPECT_NE(fake::CallsOf("StretchRect")[0].find("{0,0,0,0}"), std::string::npos);
  EXPECT_EQ(fake::CallsOf("Present")[0], "Present({0,0,0,0},null,null,null)");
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
  // a: no surface; b: made, lock refused, given back (never shown unfilled).
  EXPECT_EQ(fake::CountOf("StretchRect"), 0u);
  EXPECT_EQ(fake::CountOf("UnlockRect"), 0u);
  EXPECT_EQ(fake::CountOf("Present"), 1u);
  EXPECT_EQ(Entry(0).surface.Get(), nullptr);
  EXPECT_EQ(Entry(1).surface.Get(), nullptr);
  EXPECT_EQ(Entry(1).surface_width, 4u);
  fake::ClearJournal();
  Refresh();
  EXPECT_EQ(fake::CountOf("StretchRect"), 2u);
  ExpectSurfaceHoldsFrame(Entry(0));
  ExpectSurfaceHoldsFrame(Entry(1));
}

TEST_F(CompositionTest, NotResetPassDrawsNothingAndTheNextRebuildsEverySurface) {
  Add("a", Layout(0, 0, 100, 100, 1));
  Feed("a", 8, 8, 3);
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
