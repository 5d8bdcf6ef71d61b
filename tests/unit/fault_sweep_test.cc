// One realistic scenario run once per failable platform call, with that call
// failing: nothing crashes, no guard byte is touched, no reference leaks, and
// once the fault is gone every sub-view's newest frame shows within a few
// operations (a frame each and a refresh, after the retry delay), without
// ReleaseResources.
#include "test_support.h"

namespace {

using namespace testing_support;

void Feed(AVVideoRootView* view, const std::string& id, std::int32_t width,
          std::int32_t height, std::uint32_t rotation, std::uint64_t ms) {
  // The clock is set before DrawFrame because the pass limit and the retry delay are measured on
  // it.
  fake::SetMilliseconds(ms);
  // The low byte of the time seeds the picture, so successive frames of one sub-view differ and a
  // stale picture can be told from the newest.
  const auto bytes = Picture(width, height, static_cast<std::uint8_t>(ms));
  const VideoFrame frame = Frame(id, 0, width, height, bytes, rotation);
  view->DrawFrame(&frame);
}

// Results are ignored on purpose: with a fault armed any step may fail, and the host simply
// carries on.
void Scenario(AVVideoRootView* view, HWND window) {
  view->AttachWindow(window);
  view->SetBackgroundColor(0xFF102030);
  const SubviewLayout full = Layout(0, 0, 0, 0, 0, RenderMode::Fit, true);
  const SubviewLayout left = Layout(10, 10, 160, 120, 5);
  const SubviewLayout right = Layout(400, 300, 200, 150, 7, RenderMode::Fit);
  view->SetSubview("full", 0, &full, true);
  view->SetSubview("left", 0, &left, false);
  view->SetSubview("right", 0, &right, true);
  // Frames 20 ms apart come faster than the limit of about 30 passes a second, so some may be kept
  // without a pass; the later 40 ms steps stay below it.
  std::uint64_t ms = 20000;
  for (int i = 0; i < 3; ++i) {
    Feed(view, "full", 32, 18, 0, ms += 20);
    Feed(view, "left", 16, 12, 1, ms += 20);
    // The width goes 12, 8, 12, so the frame size changes twice while the device is in use.
    Feed(view, "right", i == 1 ? 8 : 12, 8, 2, ms += 20);
  }
  view->RemoveSubview("nobody", 0, true);
  // Dropping everything midway makes the next frames create the device again, which puts the
  // creation calls into the sweep a second time.
  view->ReleaseResources();
  for (int i = 0; i < 2; ++i) {
    Feed(view, "full", 32, 18, 3, ms += 40);
    Feed(view, "left", 16, 12, 0, ms += 40);
    Feed(view, "right", 12, 8, 1, ms += 40);
  }
  const SubviewLayout moved = Layout(300, 200, 100, 100, 1);
  view->SetSubview("left", 0, &moved, true);
}

std::size_t StretchesOfOneRefresh(AVVideoRootView* view) {
  // Cleared first so that the count covers this one refresh; removing an unknown sub-view changes
  // nothing but still runs a pass.
  fake::ClearJournal();
  view->RemoveSubview("nobody", 0, true);
  return fake::CountOf("StretchRect");
}

TEST(FaultSweepTest, EveryFailingCallLeavesAConsistentViewThatRecovers) {
  fake::Reset();
  quillon::av::ForgetCounterFrequencyForTesting();
  HWND window = fake::NewWindow(640, 480);
  AVVideoRootView* clean = AVAPI_CreateInstance();
  Scenario(clean, window);
  ASSERT_EQ(StretchesOfOneRefresh(clean), 3u);
  clean->Destroy();
  fake::RestartScript();
  // The counter frequency is remembered between views. Forgetting it before each run keeps the
  // call sequence identical, so number n means the same call as in the counted run.
  quillon::av::ForgetCounterFrequencyForTesting();
  AVVideoRootView* counted = AVAPI_CreateInstance();
  Scenario(counted, window);
  const long calls = fake::FailableCallCount();
  counted->Destroy();
  // Without a lower bound, a count of zero would skip the loop and the final comparison would pass
  // with nothing tested.
  ASSERT_GT(calls, 50);

  long fully_recovered = 0;
  for (long n = 1; n <= calls; ++n) {
    fake::RestartScript();
    quillon::av::ForgetCounterFrequencyForTesting();
    fake::FailNthFailableCall(n);
    AVVideoRootView* view = AVAPI_CreateInstance();
    Scenario(view, window);
    const std::string failed = fake::Calls().empty() ? "" : fake::Calls().back();
    SCOPED_TRACE("failing call " + std::to_string(n));
    ASSERT_TRUE(fake::AllGuardsIntact());
    // Checked before recovery, while objects from the failed run are still alive: a failure path
    // that forgot a release would show here as a count above one.
    for (const auto& object : fake::LiveObjects()) {
      ASSERT_EQ(object.references, 1u) << object.name;
    }
    // Zero disarms the fault, so recovery runs without one.
    fake::FailNthFailableCall(0);
    // A host whose attach failed attaches again.
    if (static_cast<D3DVideoRootView*>(view)->window() == nullptr) {
      // Done only when no window is attached, because attaching also lifts the retry delay and
      // would hide a view that cannot recover by itself.
      view->AttachWindow(window);
    }
    // The scenario ends at 20420 ms, so more than 19 s have passed, against a first retry delay of
    // 1 s.
    std::uint64_t ms = 40000;  // past any retry delay of a single failure
    Feed(view, "full", 32, 18, 0, ms += 40);
    Feed(view, "left", 16, 12, 1, ms += 40);
    Feed(view, "right", 12, 8, 2, ms += 40);
    const std::size_t drawn = StretchesOfOneRefresh(view);
    EXPECT_EQ(drawn, 3u);
    for (const auto& entry : static_cast<D3DVideoRootView*>(view)->subviews().entries()) {
      EXPECT_TRUE(ShowsNewestFrame(entry)) << entry.identifier;
    }
    // Counts runs that drew all three sub-views; whether the pictures are the newest is judged by
    // the expectation above.
    fully_recovered += drawn == 3 ? 1 : 0;
    view->Destroy();
    ASSERT_EQ(fake::LiveCount(), 0u);
  }
  RecordProperty("failable_calls", static_cast<int>(calls));
  RecordProperty("fully_recovered", static_cast<int>(fully_recovered));
  EXPECT_EQ(fully_recovered, calls);
}

}  // namespace
