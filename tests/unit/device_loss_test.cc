// What a lost device costs: one that drew is made anew at once, one that
// never presented waits for the back-off at any call rate, and a gallery of
// views shares one back-off, so a failing driver cannot stall the host.
#include <algorithm>
#include <memory>

#include "model/device_tries.h"
#include "test_support.h"

namespace {

using namespace testing_support;

class DeviceLossTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    ASSERT_TRUE(view->AttachWindow(window));
    const SubviewLayout layout = Layout(0, 0, 320, 240, 1);
    view->SetSubview("cam", 1, &layout, false);
  }
  // One frame of its own at `ms`.
  void DrawAt(std::uint64_t ms) {
    fake::SetMilliseconds(ms);
    ++frames_;
    bytes_ = Picture(8, 4, static_cast<std::uint8_t>(frames_));
    const VideoFrame frame = Frame("cam", 1, 8, 4, bytes_);
    view->DrawFrame(&frame);
  }
  void RefreshAt(std::uint64_t ms) {
    fake::SetMilliseconds(ms);
    view->RemoveSubview("nobody", 0, true);
  }
  int frames_ = 0;
  std::vector<std::uint8_t> bytes_;
};

// "Lasted" means the device did what it is for, not that time passed.
TEST_F(DeviceLossTest, ADeviceThatPresentedIsMadeAnewOnTheOperationThatFindsItLost) {
  struct Case {
    const char* name;
    std::vector<HRESULT> answers;  // TestCooperativeLevel, one per refresh
  };
  const Case cases[] = {
      {"lost, lost, not reset", {D3DERR_DEVICELOST, D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET}},
      {"not reset at once", {D3DERR_DEVICENOTRESET}},
      {"a driver error", {D3DERR_DRIVERINTERNALERROR}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    ASSERT_TRUE(view->AttachWindow(window));
    const SubviewLayout layout = Layout(0, 0, 320, 240, 1);
    view->SetSubview("cam", 1, &layout, false);
    DrawAt(100000);  // made, drew and presented within its first second
    ASSERT_EQ(fake::CountOf("Present"), 1u);
    for (HRESULT answer : c.answers) fake::QueueCooperativeLevel(answer);
    // A frame that meets a failed surface is kept for the next pass.
    fake::ClearJournal();
    std::uint64_t ms = 100100;
    for (std::size_t i = 0; i + 1 < c.answers.size(); ++i) RefreshAt(ms += 50);
    EXPECT_EQ(fake::CountOf("Direct3DCreate9"), 0u) << "a lost device is waited for";
    RefreshAt(ms += 50);
    EXPECT_EQ(fake::CountOf("Direct3DCreate9"), 1u) << "made anew on that operation";
    EXPECT_EQ(fake::CountOf("CreateDevice"), 1u);
    EXPECT_EQ(fake::CountOf("Present"), 0u) << "that operation draws nothing";
    EXPECT_FALSE(impl().could_draw());
    EXPECT_EQ(quillon::av::ProcessDeviceTries().delay_ms(), 0u) << "no back-off step";
    fake::RestartScript();
    fake::FailCall("CreateOffscreenPlainSurface", 1);
    DrawAt(ms += 50);
    EXPECT_EQ(fake::CountOf("Present"), 0u) << "no surface: no pass";
    EXPECT_TRUE(impl().could_draw());
    RefreshAt(ms += 50);
    EXPECT_EQ(fake::CountOf("Present"), 1u);
    EXPECT_TRUE(ShowsNewestFrame(Entry(0))) << "the frame kept after a failed surface";
    EXPECT_EQ(impl().stats().device_failures, 1u) << "the rebuild is counted";
  }
}

TEST_F(DeviceLossTest, ADeviceThatNeverPresentedCountsAsAFailedCreation) {
  DrawAt(100000);
  fake::FailAlways("Present");  // every device fails before its first picture
  fake::ClearJournal();
  RefreshAt(100200);
  fake::QueueCooperativeLevel(D3DERR_DEVICENOTRESET);
  RefreshAt(100400);  // the device that drew: made anew at once
  ASSERT_EQ(fake::CountOf("CreateDevice"), 1u);
  fake::QueueCooperativeLevel(D3DERR_DEVICENOTRESET);
  RefreshAt(100500);  // the new one never presented: the back-off
  EXPECT_EQ(fake::CountOf("CreateDevice"), 1u);
  EXPECT_EQ(quillon::av::ProcessDeviceTries().delay_ms(), 1000u);
  RefreshAt(101499);
  EXPECT_EQ(fake::CountOf("CreateDevice"), 1u);
  RefreshAt(101500);
  EXPECT_EQ(fake::CountOf("CreateDevice"), 2u) << "one back-off interval on";
}

// Devices that each present once and then fail within a second: the first
// is made anew at once, from the second on they wait, and the wait grows.
TEST_F(DeviceLossTest, DevicesThatEachPresentOnceAndFailSoonBackOff) {
  std::vector<std::uint64_t> creations;
  for (std::uint64_t ms = 100000; ms < 130000; ms += 100) {
    const std::size_t before = fake::CountOf("CreateDevice");
    DrawAt(ms);
    if (fake::CountOf("CreateDevice") != before) creations.push_back(ms);
    // Every device that has presented is found not reset 100 ms later.
    if (impl().device() != nullptr && impl().stats().passes != 0 &&
        fake::CountOf("CreateDevice") == before) {
      fake::QueueCooperativeLevel(D3DERR_DEVICENOTRESET);
    }
  }
  ASSERT_GE(creations.size(), 3u);
  EXPECT_EQ(creations[1] - creations[0], 200u) << "the first loss: made anew at once";
  std::vector<std::uint64_t> waits;
  for (std::size_t i = 2; i < creations.size(); ++i) waits.push_back(creations[i] - creations[i - 1]);
  EXPECT_GE(*std::min_element(waits.begin(), waits.end()), 1000u) << "then the back-off";
  EXPECT_LE(creations.size(), 14u) << "no more than a failing creation gets in 30 s";
}

// Whatever the call rate, while every device fails before it presents there
// is at most one creation per back-off interval, and no call says it drew.
TEST_F(DeviceLossTest, EveryCallRateGetsOneCreationPerBackOffInterval) {
  struct Case {
    const char* name;
    std::uint64_t period_ms;
    bool refresh;  // WM_PAINT rather than frames
  };
  const Case cases[] = {
      {"30 fps", 33, false}, {"1 fps", 1000, false}, {"1 s refreshes", 1000, true},
      {"0.2 fps", 5000, false}, {"2 s refreshes", 2000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    ASSERT_TRUE(view->AttachWindow(window));
    const SubviewLayout layout = Layout(0, 0, 320, 240, 1);
    view->SetSubview("cam", 1, &layout, false);
    DrawAt(100000);
    fake::FailAlways("TestCooperativeLevel", D3DERR_DEVICENOTRESET);
    fake::ClearJournal();
    std::vector<std::uint64_t> creations;
    bool drew = false;
    for (std::uint64_t ms = 100100; ms < 160100; ms += c.period_ms) {
      const std::size_t before = fake::CountOf("CreateDevice");
      if (c.refresh) {
        RefreshAt(ms);
      } else {
        DrawAt(ms);
      }
      drew = drew || impl().could_draw();
      if (fake::CountOf("CreateDevice") != before) creations.push_back(ms);
    }
    EXPECT_FALSE(drew) << "every answer says nothing was drawn";
    EXPECT_EQ(fake::CountOf("Present"), 0u);
    ASSERT_FALSE(creations.empty());
    // The one that drew is made anew at once; from then on one per interval.
    for (std::size_t i = 2; i < creations.size(); ++i) {
      EXPECT_GE(creations[i] - creations[i - 1], 1000u) << i;
    }
    EXPECT_LE(creations.size(), 16u) << "60 s: 1 + the intervals of 1 s, 2 s, ... 30 s";
    // The driver is well: at the same call rate the newest picture comes
    // back by the end of the wait in force (at most 30 s) and one call more.
    fake::RestartScript();
    bool back = false;
    for (std::uint64_t ms = 160100; ms < 160100 + 30000 + 2 * c.period_ms && !back;
         ms += c.period_ms) {
      RefreshAt(ms);
      back = impl().could_draw() && ShowsNewestFrame(Entry(0)) &&
             Entry(0).stats.last_shown_frame == Entry(0).stats.frames_taken;
    }
    EXPECT_TRUE(back) << "the newest picture is shown again";
  }
}

// A gallery: twelve views at 30 fps each while every creation fails for 10 s.
// One back-off for the process: the driver is asked as often as for one
// view, and once it is well every view shows its newest picture soon.
TEST_F(DeviceLossTest, AGalleryOfViewsSharesOneBackOff) {
  constexpr int kViews = 12;
  const auto impl_of = [](AVVideoRootView* v) { return static_cast<D3DVideoRootView*>(v); };
  std::vector<HWND> windows;
  std::vector<AVVideoRootView*> views;
  for (int i = 0; i < kViews; ++i) {
    windows.push_back(fake::NewWindow(320, 240));
    views.push_back(AVAPI_CreateInstance());
    ASSERT_TRUE(views.back()->AttachWindow(windows.back()));
    const SubviewLayout layout = Layout(0, 0, 320, 240, 1);
    views.back()->SetSubview("cam", 1, &layout, false);
  }
  std::vector<std::vector<std::uint8_t>> newest(kViews);
  std::uint8_t seed = 0;
  const auto play = [&](std::uint64_t from, std::uint64_t to) {
    for (std::uint64_t ms = from; ms < to; ++ms) {
      for (int i = 0; i < kViews; ++i) {
        if ((ms + static_cast<std::uint64_t>(i) * 3) % 33 != 0) continue;
        fake::SetMilliseconds(ms);
        newest[i] = Picture(8, 4, ++seed);
        const VideoFrame frame = Frame("cam", 1, 8, 4, newest[i]);
        views[i]->DrawFrame(&frame);
      }
    }
  };
  play(100000, 101000);  // every view drew
  EXPECT_EQ(fake::CountOf("Direct3DCreate9"), 1u) << "one Direct3D object for all";
  for (AVVideoRootView* v : views) {
    EXPECT_EQ(static_cast<D3DVideoRootView*>(v)->d3d(), impl_of(views[0])->d3d());
  }
  fake::FailAlways("CreateDevice", D3DERR_NOTAVAILABLE);
  fake::FailAlways("TestCooperativeLevel", D3DERR_DEVICENOTRESET);
  fake::ClearJournal();
  play(101000, 111000);
  // The first view to find its device lost makes it anew at once; that try
  // fails, and from then on there is one try per interval for all views:
  // 1 s, then 2 s.
  EXPECT_LE(fake::CountOf("CreateDevice"), 7u);
  EXPECT_EQ(fake::CountOf("Direct3DCreate9"), 0u)
      << "a view stuck after a refused device keeps the object for the others";
  fake::RestartScript();  // the driver is well
  fake::ClearJournal();
  std::uint64_t all_back = 0;
  for (std::uint64_t ms = 111000; ms < 121000 && all_back == 0; ms += 33) {
    play(ms, ms + 33);
    bool all = true;
    for (int i = 0; i < kViews; ++i) {
      const auto& entry = static_cast<D3DVideoRootView*>(views[i])->subviews().entries()[0];
      all = all && entry.stats.last_shown_frame == entry.stats.frames_taken &&
            ShowsNewestFrame(entry);
    }
    if (all) all_back = ms + 33;
  }
  ASSERT_NE(all_back, 0u);
  EXPECT_EQ(fake::CountOf("Direct3DCreate9"), 0u);
  EXPECT_EQ(fake::CountOf("CreateDevice"), static_cast<std::size_t>(kViews));
  EXPECT_LE(all_back - 111000, 3000u) << "every view's newest picture within 3 s";
  for (AVVideoRootView* v : views) v->Destroy();
}

}  // namespace
