// The frame path: the 33 ms limit, what each frame makes and keeps, and the
// frames it drops.
#include <algorithm>
#include <limits>

#include "model/rotation.h"
#include "test_support.h"

namespace {

using namespace testing_support;

class FrameIntakeTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    ASSERT_TRUE(view->AttachWindow(window));
    const SubviewLayout layout = Layout(0, 0, 320, 240, 1);
    view->SetSubview("cam", 1, &layout, false);
    fake::ClearJournal();
  }
  void FrameAt(std::uint64_t ms, std::int32_t width = 8, std::int32_t height = 4,
               std::uint32_t rotation = 0, std::uint8_t seed = 0) {
    fake::SetMilliseconds(ms);
    const auto bytes = Picture(width, height, seed);
    const VideoFrame frame = Frame("cam", 1, width, height, bytes, rotation);
    view->DrawFrame(&frame);
  }
  std::size_t Passes() { return fake::CountOf("Present"); }
};

// Each pass uses a slot; the next pass is due 33 ms after that slot. The next
// slot is one interval on, or the pass's reading less 12 ms when the frames
// came later than that, so a frame up to 12 ms early after an on-time pass
// still composes and no two passes come closer than 21 ms.
TEST_F(FrameIntakeTest, ComposesOnAScheduleOfSlots33MillisecondsApart) {
  struct Step {
    std::uint64_t ms;
    bool composes;
  };
  const Step steps[] = {
      {10000, true},   // a new view composes; the slot lags by 12 ms
      {10020, false},  // 32 ms after the slot
      {10021, true},  // exactly 33: composes, the slot moves on by 33
      {10053, false},
      {10054, true},
      {10100, true},  // 13 ms late: the schedule restarts at now - 12
      {10120, false},
      {10121, true},
  };
  std::size_t passes = 0;
  for (const Step& step : steps) {
    FrameAt(step.ms);
    passes += step.composes ? 1 : 0;
    EXPECT_EQ(Passes(), passes) << "frame at " << step.ms;
  }
  EXPECT_EQ(impl().last_compose_ms(), 10121u);
}

TEST_F(FrameIntakeTest, TheClockIsReadOnceBeforeThePass) {
  // A pass that takes 10 ms: what is kept is the reading before it.
  fake::AdvanceCounterOnCall("Present", 10 * 1000);
  FrameAt(10000);
  EXPECT_EQ(Passes(), 1u);
  EXPECT_EQ(impl().last_compose_ms(), 10000u);
  // The device's creation reads it too; the schedule's reading is the last.
  const auto calls = fake::Calls();
  const auto read = std::find(calls.rbegin(), calls.rend(), "QueryPerformanceCounter()").base();
  const auto present = std::find_if(calls.begin(), calls.end(), [](const std::string& line) {
    return line.rfind("Present(", 0) == 0;
  });
  EXPECT_LT(read, present);
}

TEST_F(FrameIntakeTest, FirstFrameOfANewViewComposesAtOnce) {
  FrameAt(33);
  EXPECT_EQ(Passes(), 1u);
}

TEST_F(FrameIntakeTest, RefreshBetweenFramesDoesNotRestartTheInterval) {
  FrameAt(5000);
  fake::SetMilliseconds(5010);
  view->RemoveAllSubviews(false);
  const SubviewLayout layout = Layout(0, 0, 320, 240, 1);
  view->SetSubview("cam", 1, &layout, true);
  EXPECT_EQ(Passes(), 2u);
  EXPECT_EQ(impl().last_compose_ms(), 5000u);
  FrameAt(5033);
  EXPECT_EQ(Passes(), 3u);
}

// A clock that stepped back far (a counter that started again) moves the
// schedule back with it, without a pass; the next pass comes when it would
// have without the step: 21 ms after the first, as the first left the slot.
TEST_F(FrameIntakeTest, AReadingFarBelowTheLastPassMovesTheScheduleBack) {
  FrameAt(90000);
  FrameAt(1000);
  EXPECT_EQ(Passes(), 1u);
  FrameAt(1020);
  EXPECT_EQ(Passes(), 1u);
  FrameAt(1021);
  EXPECT_EQ(Passes(), 2u);
  EXPECT_EQ(impl().last_compose_ms(), 1021u);
}

TEST_F(FrameIntakeTest, UnknownKeyMakesAndTestsTheDeviceAndNothingElse) {
  const auto bytes = Picture(4, 4);
  const VideoFrame frame = Frame("stranger", 1, 4, 4, bytes);
  view->DrawFrame(&frame);
  const auto calls = fake::Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "TestCooperativeLevel()");
  EXPECT_EQ(fake::CountOf("CreateDevice"), 1u);
  EXPECT_EQ(fake::CountOf("CreateOffscreenPlainSurface"), 0u);
}

TEST_F(FrameIntakeTest, QuarterTurnMakesTheTurnedSurface) {
  const auto bytes = Picture(640, 480, 9);
  const VideoFrame frame = Frame("cam", 1, 640, 480, bytes, 1);
  view->DrawFrame(&frame);
  EXPECT_EQ(Entry(0).surface_width, 480u);
  EXPECT_EQ(Entry(0).surface_height, 640u);
  EXPECT_EQ(fake::InfoOf(Entry(0).surface.Get()).width, 480u);
  std::vector<std::uint8_t> turned(bytes.size());
  quillon::av::RotateI420Clockwise(bytes.data(), 640, 480, turned.data());
  EXPECT_EQ(Entry(0).frame_bytes, turned);
  EXPECT_EQ(fake::CountOf("CreateOffscreenPlainSurface"), 1u);
}

TEST_F(FrameIntakeTest, ChangingSizesRemakeSurfaceAndBuffer) {
  for (int i = 0; i < 4; ++i) {
    const bool big = i % 2 == 0;
    FrameAt(1000 + i * 40, big ? 64 : 32, big ? 48 : 24);
    EXPECT_EQ(Entry(0).frame_bytes.size(), big ? 64u * 48 * 3 / 2 : 32u * 24 * 3 / 2);
  }
  const auto journal = fake::Journal();
  EXPECT_EQ(fake::CountOf("CreateOffscreenPlainSurface"), 4u);
  // The old surface goes before the new one is asked for.
  EXPECT_EQ(fake::LiveCount(), 4u);  // d3d, device, back buffer, one surface
  // The same size again reuses the surface.
  FrameAt(2000, 32, 24);
  EXPECT_EQ(fake::CountOf("CreateOffscreenPlainSurface"), 4u);
}

TEST_F(FrameIntakeTest, SurplusBytesAreKeptForCodeZeroAndWholePictureUploaded) {
  auto bytes = Picture(4, 4);
  bytes.resize(bytes.size() + 5, 0xEE);
  const VideoFrame frame = Frame("cam", 1, 4, 4, bytes);
  view->DrawFrame(&frame);
  EXPECT_EQ(Entry(0).frame_bytes, bytes);
  EXPECT_TRUE(fake::AllGuardsIntact());
}

TEST_F(FrameIntakeTest, UnknownRotationCodeKeepsOldBytesAndShowsNothing) {
  FrameAt(1000, 8, 4, 0, 1);
  const auto before = Entry(0).frame_bytes;
  auto bytes = Picture(8, 4, 2);
  bytes.resize(bytes.size() + 4, 0x11);
  VideoFrame frame = Frame("cam", 1, 8, 4, bytes, 4);
  fake::SetMilliseconds(2000);
  view->DrawFrame(&frame);
  auto expected = before;
  expected.resize(bytes.size(), 0);
  EXPECT_EQ(Entry(0).frame_bytes, expected);
  EXPECT_EQ(Entry(0).surface.Get(), nullptr);
  EXPECT_EQ(Entry(0).surface_width, 0u);
  EXPECT_EQ(fake::CallAt("CreateOffscreenPlainSurface", -1),
            "CreateOffscreenPlainSurface(0,0,YV12,0,null)");
  EXPECT_EQ(Passes(), 1u) << "no pass without a surface";
}

// A frame whose lock is refused is kept; the pass that was due still runs,
// tries the surface again first and draws the older picture while it stays
// busy.
TEST_F(FrameIntakeTest, RefusedLockKeepsTheFrameAndTheDuePassRuns) {
  FrameAt(1000, 8, 4, 0, 1);
  IDirect3DSurface9* surface = Entry(0).surface.Get();
  fake::FailCall("LockRect", 2, D3DERR_WASSTILLDRAWING);
  fake::FailCall("LockRect", 3, D3DERR_WASSTILLDRAWING);
  FrameAt(2000, 8, 4, 0, 2);
  EXPECT_EQ(Entry(0).surface.Get(), surface) << "a filled surface stays";
  EXPECT_TRUE(SurfaceHolds(surface, Picture(8, 4, 1), 8, 4)) << "the older picture";
  EXPECT_EQ(Entry(0).frame_bytes, Picture(8, 4, 2));
  EXPECT_TRUE(Entry(0).SurfaceOutdated());
  EXPECT_EQ(fake::CountOf("LockRect"), 3u) << "the frame's lock, then the pass's";
  EXPECT_EQ(fake::CountOf("UnlockRect"), 1u);
  EXPECT_EQ(Passes(), 2u) << "the pass that was due";
  EXPECT_EQ(fake::CountOf("StretchRect"), 2u);
  EXPECT_EQ(impl().stats().surfaces_busy, 2u);
  EXPECT_EQ(Entry(0).stats.frames_taken, 2u);
  EXPECT_EQ(Entry(0).stats.last_shown_frame, 1u);
}

// A paused stream whose last frame met a busy surface: every pass tries to
// fill the surface first, draws the older picture while it stays busy, and
// shows the newest frame once the lock is granted.
TEST_F(FrameIntakeTest, RefusedLockIsMadeUpByTheNextPasses) {
  FrameAt(1000, 8, 4, 0, 1);
  IDirect3DSurface9* surface = Entry(0).surface.Get();
  fake::FailCall("LockRect", 2, D3DERR_WASSTILLDRAWING);
  fake::FailCall("LockRect", 3, D3DERR_WASSTILLDRAWING);
  fake::FailCall("LockRect", 4, D3DERR_WASSTILLDRAWING);
  FrameAt(2000, 8, 4, 0, 2);  // its lock and its pass's are refused
  EXPECT_TRUE(Entry(0).SurfaceOutdated());
  const auto refresh = [&] {
    fake::ClearJournal();
    view->RemoveSubview("nobody", 0, true);
  };
  refresh();  // still busy
  EXPECT_TRUE(Entry(0).SurfaceOutdated());
  EXPECT_TRUE(SurfaceHolds(surface, Picture(8, 4, 1), 8, 4)) << "the older picture";
  EXPECT_EQ(fake::CountOf("StretchRect"), 1u) << "is drawn";
  refresh();
  EXPECT_EQ(fake::Calls(),
            (std::vector<std::string>{
                "TestCooperativeLevel()", "Clear(0,null,0x1,0xff000000,1,0)", "BeginScene()",
                "GetBackBuffer(0,0,0)", "GetClientRect(hwnd#1)",
                "LockRect(surface#3,null,0x4000)", "UnlockRect(surface#3)",
                "StretchRect(surface#3,null,backbuffer#4,{0,0,320,240},2)",
                "GetClientRect(hwnd#1)", "EndScene()",
                "Present({0,0,640,480},null,null,null)"}));
  EXPECT_FALSE(Entry(0).SurfaceOutdated());
  EXPECT_EQ(Entry(0).surface.Get(), surface);
  EXPECT_TRUE(ShowsNewestFrame(Entry(0)));
  EXPECT_EQ(Entry(0).stats.last_shown_frame, 2u);
  refresh();
  EXPECT_EQ(fake::CountOf("LockRect"), 0u) << "a current surface is only drawn";
}

// A new surface whose locks are refused is kept (not made again for every
// frame) and never drawn unfilled; the first lock granted fills it.
TEST_F(FrameIntakeTest, ASurfaceRefusedFromItsFirstLockIsKeptAndNeverShownUnfilled) {
  fake::FailAlways("LockRect", D3DERR_WASSTILLDRAWING);
  FrameAt(1000, 8, 4, 0, 1);
  IDirect3DSurface9* surface = Entry(0).surface.Get();
  ASSERT_NE(surface, nullptr);
  for (std::uint64_t ms = 1040; ms < 2000; ms += 40) FrameAt(ms, 8, 4, 0, 2);
  EXPECT_EQ(Entry(0).surface.Get(), surface);
  EXPECT_EQ(fake::CountOf("CreateOffscreenPlainSurface"), 1u);
  EXPECT_EQ(fake::CountOf("StretchRect"), 0u) << "never drawn unfilled";
  EXPECT_GE(Passes(), 20u) << "the passes still run";
  fake::RestartScript();
  view->RemoveSubview("nobody", 0, true);
  EXPECT_EQ(fake::CountOf("StretchRect"), 1u);
  EXPECT_TRUE(ShowsNewestFrame(Entry(0)));
}

TEST_F(FrameIntakeTest, DroppedFramesChangeNothing) {
  const auto bytes = Picture(8, 4);
  struct Case {
    const char* name;
    void (*edit)(VideoFrame&);
    bool device_made;  // frames dropped after the device is prepared
  };
  const Case cases[] = {
      {"colour format 1", [](VideoFrame& f) { f.color_format = 1; }, false},
      {"data size 0", [](VideoFrame& f) { f.data_size = 0; }, false},
      {"odd width", [](VideoFrame& f) { f.width = 7; }, false},
      {"odd height", [](VideoFrame& f) { f.height = 3; }, false},
      {"zero width", [](VideoFrame& f) { f.width = 0; }, false},
      {"negative height", [](VideoFrame& f) { f.height = -4; }, false},
      {"one byte short", [](VideoFrame& f) { f.data_size -= 1; }, false},
      {"huge sizes", [](VideoFrame& f) { f.width = f.height = 0x7FFFFFFE; }, false},
      {"null data", [](VideoFrame& f) { f.data = nullptr; }, true},
      {"empty identifier", [](VideoFrame& f) { f.identifier.clear(); }, true},
      {"other source type", [](VideoFrame& f) { f.source_type = 2; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->ReleaseResources();
    fake::RestartScript();
    VideoFrame frame = Frame("cam", 1, 8, 4, bytes);
    c.edit(frame);
    view->DrawFrame(&frame);
    EXPECT_EQ(fake::CountOf("Direct3DCreate9"), c.device_made ? 1u : 0u);
    EXPECT_EQ(fake::CountOf("CreateOffscreenPlainSurface"), 0u);
    EXPECT_TRUE(Entry(0).frame_bytes.empty());
  }
  view->DrawFrame(nullptr);
}

// A frame that meets a lost device, or the call that finds the device must
// be reset, is kept all the same, and the first pass once the device can
// draw shows it.
TEST_F(FrameIntakeTest, AFrameIsKeptWhateverTheDeviceAnswers) {
  for (HRESULT answer : {D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET,
                         D3DERR_DRIVERINTERNALERROR}) {
    SCOPED_TRACE(answer);
    view->ReleaseResources();
    FrameAt(1000, 8, 4, 0, 1);
    fake::QueueCooperativeLevel(answer);
    fake::ClearJournal();
    FrameAt(2000, 8, 4, 0, 2);  // a paused stream's last frame
    EXPECT_EQ(Entry(0).frame_bytes, Picture(8, 4, 2));
    EXPECT_EQ(fake::CountOf("LockRect"), 0u) << "no call is added";
    EXPECT_EQ(fake::CountOf("Present"), 0u);
    fake::SetMilliseconds(4000);
    view->RemoveSubview("nobody", 0, true);
    EXPECT_EQ(fake::CountOf("Present"), 1u);
    EXPECT_TRUE(ShowsNewestFrame(Entry(0)));
    EXPECT_EQ(Entry(0).stats.last_shown_frame, Entry(0).stats.frames_taken);
  }
}

}  // namespace
