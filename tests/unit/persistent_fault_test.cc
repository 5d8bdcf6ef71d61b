// Faults that do not end: the work per second stays bounded, and once the
// fault ends the newest picture of every stream reaches the window without
// ReleaseResources. Each fault runs for 10 s under one and under four 30 fps
// streams; afterwards the streams pause and the host refreshes every 100 ms,
// as a window's WM_PAINT would.
#include <algorithm>
#include <deque>
#include <functional>

#include "test_support.h"

namespace {

using namespace testing_support;

struct Fault {
  const char* name;
  std::function<void()> start;
  std::function<void()> end;
  std::size_t most_creations;  // CreateDevice calls during the 10 s
  std::size_t most_d3d_objects;  // Direct3DCreate9 calls during the 10 s
  std::size_t most_calls_per_frame;  // platform calls, on average
  bool skewed_clock = false;  // every other reading 13 ms behind
  bool from_nothing = false;  // the host released everything as it began
  bool wide_window = false;   // a window wider than the desktop
};

class PersistentFaultTest : public ViewTest {
 protected:
  static constexpr std::uint64_t kStart = 100000;
  static constexpr std::uint64_t kFaultMs = 10000;

  void SetUp() override {
    ViewTest::SetUp();
    ASSERT_TRUE(view->AttachWindow(window));
  }
  void AddStreams(int streams, bool wide_window) {
    for (int i = 0; i < streams; ++i) {
      // In a window wider than the desktop the last one lies past the
      // desktop's width.
      const SubviewLayout layout = Layout(i == 3 && wide_window ? 2500 : i * 150, 0, 160,
                                          120, static_cast<std::uint32_t>(i));
      view->SetSubview("s" + std::to_string(i), 0, &layout, false);
    }
  }
  // 30 fps per stream from `from` for `ms` milliseconds; every frame differs.
  void PlayStreams(int streams, std::uint64_t from, std::uint64_t ms, bool skewed) {
    for (std::uint64_t t = from; t < from + ms; ++t) {
      for (int i = 0; i < streams; ++i) {
        if ((t + static_cast<std::uint64_t>(i) * 7) % 33 != 0) continue;
        ++frames_;
        fake::SetMilliseconds(skewed && frames_ % 2 == 1 ? t - 13 : t);
        const auto bytes = Picture(8, 4, static_cast<std::uint8_t>(frames_));
        const VideoFrame frame = Frame("s" + std::to_string(i), 0, 8, 4, bytes);
        const std::size_t presents = fake::CountOf("Present");
        view->DrawFrame(&frame);
        if (fake::CountOf("Present") != presents) pass_times_.push_back(t);
      }
    }
  }
  std::size_t MostPassesInASecond() const {
    std::deque<std::uint64_t> window;
    std::size_t most = 0;
    for (std::uint64_t t : pass_times_) {
      window.push_back(t);
      while (window.front() + 1000 <= t) window.pop_front();
      most = std::max(most, window.size());
    }
    return most;
  }

  std::size_t frames_ = 0;
  std::vector<std::uint64_t> pass_times_;
};

TEST_F(PersistentFaultTest, WorkStaysBoundedAndTheNewestPicturesComeBack) {
  const Fault faults[] = {
      {"driver error on every test",
       [] { fake::FailAlways("TestCooperativeLevel", D3DERR_DRIVERINTERNALERROR); },
       [] { fake::RestartScript(); }, 6, 6, 4},
      {"not reset on every test",
       [] { fake::FailAlways("TestCooperativeLevel", D3DERR_DEVICENOTRESET); },
       [] { fake::RestartScript(); }, 6, 6, 4},
      {"no Direct3D runtime", [] { fake::FailAlways("Direct3DCreate9"); },
       [] { fake::RestartScript(); }, 0, 6, 3, false, true},
      {"no YV12 conversion", [] { fake::SetConvertibleFormats({}); },
       [] { fake::SetConvertibleFormats({D3DFMT_X8R8G8B8}); }, 0, 6, 3, false, true},
      {"a larger back buffer refused", [] { fake::SetBackBufferLimit(1920, 1080); },
       [] { fake::SetBackBufferLimit(0, 0); }, 10, 10, 25, false, false, true},
      {"every lock refused",
       [] { fake::FailAlways("LockRect", D3DERR_WASSTILLDRAWING); },
       [] { fake::RestartScript(); }, 1, 1, 25},
      {"every second lock refused",
       [] {
         for (int n = 2; n < 20000; n += 2) fake::FailCall("LockRect", n, D3DERR_WASSTILLDRAWING);
       },
       [] { fake::RestartScript(); }, 1, 1, 25},
      {"two cores' clocks 13 ms apart", [] {}, [] {}, 1, 1, 25, true},
  };
  for (int streams : {1, 4}) {
    for (const Fault& fault : faults) {
      SCOPED_TRACE(std::string(fault.name) + ", streams: " + std::to_string(streams));
      Renew();  // a new platform, window and view, the window attached
      frames_ = 0;
      pass_times_.clear();
      AddStreams(streams, fault.wide_window);
      PlayStreams(streams, kStart - 2000, 2000, false);  // a device that lasted
      if (fault.wide_window) fake::SetClientSize(window, 3000, 480);
      fault.start();
      if (fault.from_nothing) view->ReleaseResources();
      fake::ClearJournal();
      const std::size_t frames_before = frames_;
      pass_times_.clear();
      PlayStreams(streams, kStart, kFaultMs, fault.skewed_clock);
      const std::size_t frames = frames_ - frames_before;
      EXPECT_LE(fake::CountOf("CreateDevice"), fault.most_creations);
      EXPECT_LE(fake::CountOf("Direct3DCreate9"), fault.most_d3d_objects);
      EXPECT_LE(fake::Calls().size(), frames * fault.most_calls_per_frame)
          << "calls per frame on average";
      EXPECT_LE(MostPassesInASecond(), 31u);
      if (std::string(fault.name).find("lock refused") != std::string::npos) {
        EXPECT_GE(pass_times_.size(), 290u) << "the passes that were due still run";
      }
      EXPECT_EQ(impl().stats().frames_taken, frames_) << "every frame is kept";

      fault.end();
      // The streams pause; the host refreshes every 100 ms for up to 31 s.
      const std::uint64_t ended = kStart + kFaultMs;
      bool all_shown = false;
      for (std::uint64_t t = ended; t < ended + 31000 && !all_shown; t += 100) {
        fake::SetMilliseconds(t);
        view->RemoveSubview("nobody", 0, true);
        all_shown = std::all_of(impl().subviews().entries().begin(),
                                impl().subviews().entries().end(),
                                [](const quillon::av::Subview& entry) {
                                  return entry.stats.last_shown_frame ==
                                         entry.stats.frames_taken;
                                });
      }
      EXPECT_TRUE(all_shown) << "the newest picture of every stream is shown";
      for (const quillon::av::Subview& entry : impl().subviews().entries()) {
        EXPECT_TRUE(ShowsNewestFrame(entry)) << entry.identifier;
      }
    }
  }
}

}  // namespace
