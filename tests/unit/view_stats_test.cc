// What a view counts (frames taken, shown, replaced unshown, passes, devices)
// and Poll's answers along the frame schedule, on a set clock.
#include <functional>

#include "model/view_stats.h"
#include "test_support.h"

namespace quillon {
namespace av {

// Compared and printed whole, so that a mismatch names every field.
bool operator==(const ViewStats& x, const ViewStats& y) {
  // These operators stand in quillon::av because googletest finds them by argument-dependent
  // lookup. A field added to the struct has to be added here too, or a difference in it goes
  // unnoticed.
  return x.frames_taken == y.frames_taken && x.frames_dropped == y.frames_dropped &&
         x.frames_replaced_unshown == y.frames_replaced_unshown && x.passes == y.passes &&
         x.presents_failed == y.presents_failed && x.devices_made == y.devices_made &&
         x.device_failures == y.device_failures && x.surfaces_busy == y.surfaces_busy &&
         x.last_present_ms == y.last_present_ms;
}
bool operator==(const SubviewStats& x, const SubviewStats& y) {
  return x.frames_taken == y.frames_taken && x.frames_shown == y.frames_shown &&
         x.frames_replaced_unshown == y.frames_replaced_unshown &&
         x.last_shown_frame == y.last_shown_frame;
}
// The values print in the order in which the tables below initialize the struct, so a mismatch can
// be read against its row.
std::ostream& operator<<(std::ostream& out, const ViewStats& s) {
  return out << "{taken " << s.frames_taken << ", dropped " << s.frames_dropped
             << ", replaced " << s.frames_replaced_unshown << ", passes " << s.passes
             << ", presents failed " << s.presents_failed << ", devices " << s.devices_made
             << ", device failures " << s.device_failures << ", busy " << s.surfaces_busy
             << ", last present " << s.last_present_ms << "}";
}
std::ostream& operator<<(std::ostream& out, const SubviewStats& s) {
  return out << "{taken " << s.frames_taken << ", shown " << s.frames_shown << ", replaced "
             << s.frames_replaced_unshown << ", last shown " << s.last_shown_frame << "}";
}

}  // namespace av
}  // namespace quillon

namespace {

using namespace testing_support;
using quillon::av::SubviewStats;
using quillon::av::ViewStats;

// Two sub-views of equal size that do not overlap, "a" and "b". They are set without a refresh, so
// a test starts with no pass counted.
class ViewStatsTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    ASSERT_TRUE(view->AttachWindow(window));
    impl().EnableExtensions();
    const SubviewLayout a = Layout(0, 0, 160, 120, 1);
    const SubviewLayout b = Layout(200, 0, 160, 120, 2);
    view->SetSubview("a", 0, &a, false);
    view->SetSubview("b", 0, &b, false);
  }
  // Sets the clock before drawing, so the view takes the frame at `ms`. The seed is the low byte
  // of `ms`, which makes frames 5 ms apart differ: 10000 gives 16 and 10005 gives 21.
  void FrameAt(const std::string& key, std::uint64_t ms) {
    fake::SetMilliseconds(ms);
    const auto bytes = Picture(8, 4, static_cast<std::uint8_t>(ms));
    // The frame holds a bare pointer into `bytes`, which therefore has to live until DrawFrame
    // returns.
    const VideoFrame frame = Frame(key, 0, 8, 4, bytes);
    view->DrawFrame(&frame);
  }
  // The key must name a sub-view that is set, as the result of Find is dereferenced unchecked.
  const SubviewStats& Of(const std::string& key) {
    return impl().subviews().Find(key, 0)->stats;
  }
};

// Each sequence from a new view, against the records it leaves.
TEST_F(ViewStatsTest, CallSequencesLeaveTheTabledCounts) {
  struct Case {
    const char* name;
    std::function<void()> play;
    ViewStats view;
    SubviewStats a;
  };
  const Case cases[] = {
      {"one frame: taken and shown by its own pass",
       [this] { FrameAt("a", 10000); },
       {1, 0, 0, 1, 0, 1, 0, 0, 10000}, {1, 1, 0, 1}},
      {"three frames within one interval: the middle one never shown",
       [this] {
         // The first frame is composed at once, the second waits and the third takes its place,
         // which counts one replaced. The third is still waiting at the end, so it is neither
         // shown nor replaced.
         FrameAt("a", 10000);
         FrameAt("a", 10005);
         FrameAt("a", 10010);
       },
       {3, 0, 1, 1, 0, 1, 0, 0, 10000}, {3, 1, 1, 1}},
      {"and a refresh shows the newest",
       [this] {
         FrameAt("a", 10000);
         FrameAt("a", 10010);
         fake::SetMilliseconds(10020);
         // No sub-view has this key, so nothing is removed, but the refresh asked for runs a pass
         // at 10020, inside the frame interval.
         view->RemoveSubview("nobody", 0, true);
       },
       {2, 0, 0, 2, 0, 1, 0, 0, 10020}, {2, 2, 0, 2}},
      {"unknown key and null data are dropped",
       [this] {
         // Both drops count on the view alone; the record of "a" stays at zero even for the frame
         // that carried its key.
         const auto bytes = Picture(8, 4);
         VideoFrame frame = Frame("nobody", 0, 8, 4, bytes);
         view->DrawFrame(&frame);
         frame = Frame("a", 0, 8, 4, bytes);
         frame.data = nullptr;
         view->DrawFrame(&frame);
       },
       {0, 2, 0, 0, 0, 1, 0, 0, 0}, {0, 0, 0, 0}},
      {"a refused lock and a failed present",
       [this] {
         fake::FailCall("LockRect", 1, D3DERR_WASSTILLDRAWING);
         // A pass whose present fails counts under presents_failed and not under passes. Its
         // picture was never shown, so the frame at 10040 counts it as replaced.
         fake::FailCall("Present", 1, D3DERR_DEVICELOST);
         FrameAt("a", 10000);  // its lock refused, the pass fills it; present fails
         FrameAt("a", 10040);
       },
       {2, 0, 1, 1, 1, 1, 0, 1, 10040}, {2, 1, 1, 2}},
      {"a failed creation, then the device after the back-off",
       [this] {
         // The failure at 10000 starts a wait of 1000 ms, so the frame at 11000 is the first that
         // may try again. It replaces the unshown first frame and is shown as number 2.
         fake::FailCall("CreateDevice", 1, D3DERR_NOTAVAILABLE);
         FrameAt("a", 10000);
         FrameAt("a", 11000);
       },
       {2, 0, 1, 1, 0, 1, 1, 0, 11000}, {2, 1, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Renew calls the virtual SetUp, which sets "a" and "b" again. It has to come before play,
    // since the reset in it would otherwise wipe what play arms and counts.
    Renew();
    c.play();
    EXPECT_EQ(impl().stats(), c.view);
    EXPECT_EQ(Of("a"), c.a);
  }
}

// Poll runs the owed pass once the schedule allows it and says when to come
// back: -1 with nothing waiting.
TEST_F(ViewStatsTest, PollRunsTheOwedPassWhenDueAndSaysWhenToComeBack) {
  EXPECT_EQ(impl().Poll(), -1) << "nothing taken yet";
  FrameAt("a", 10000);  // composes; the slot is 9988
  EXPECT_EQ(impl().Poll(), -1);
  FrameAt("b", 10005);  // within the interval: waits
  fake::SetMilliseconds(10010);
  // The wait runs from the slot and not from the pass: 9988 + 33 = 10021, which is 11 ms after
  // 10010.
  EXPECT_EQ(impl().Poll(), 11) << "due at 10021";
  EXPECT_EQ(impl().stats().passes, 1u);
  fake::SetMilliseconds(10021);
  EXPECT_EQ(impl().Poll(), -1) << "the pass ran and showed it";
  EXPECT_EQ(impl().stats().passes, 2u);
  EXPECT_EQ(Of("b").last_shown_frame, 1u);
  EXPECT_EQ(impl().last_compose_ms(), 10021u) << "a frame-path pass";
  // A picture the pass cannot show (the device is lost): come back in 33.
  FrameAt("a", 10030);
  // The pass due at 10021 + 33 = 10054 finds the device lost and shows nothing, so the picture
  // stays owed and is shown by the Poll at 10054 + 33 = 10087.
  fake::QueueCooperativeLevel(D3DERR_DEVICELOST);
  fake::SetMilliseconds(10054);
  EXPECT_EQ(impl().Poll(), 33);
  fake::SetMilliseconds(10087);
  EXPECT_EQ(impl().Poll(), -1);
  EXPECT_EQ(Of("a").last_shown_frame, 2u);
}

}  // namespace

namespace {

using namespace testing_support;

// A picture counts as shown once, however many passes show it again.
TEST_F(ViewStatsTest, RefreshesDoNotCountAPictureAgain) {
  FrameAt("a", 100000);
  ASSERT_EQ(Of("a").frames_shown, 1u);
  // The refreshes run at 100100 to 100500 with no new frame: five more passes, making six, while
  // frames_shown stays at 1.
  for (int i = 1; i <= 5; ++i) {
    fake::SetMilliseconds(100000 + 100 * static_cast<std::uint64_t>(i));
    view->RemoveSubview("nobody", 0, true);
  }
  EXPECT_EQ(impl().stats().passes, 6u);
  EXPECT_EQ(Of("a").frames_shown, 1u);
  FrameAt("a", 101000);
  EXPECT_EQ(Of("a").frames_shown, 2u);
}

}  // namespace
