// The frame path's pass limit as a schedule: jittered 30 fps streams keep
// their frames, faster streams never get more than 31 passes in any second.
// Time is the fake's performance counter at one count per microsecond.
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "test_support.h"

namespace {

using namespace testing_support;

class FrameCapTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    ASSERT_TRUE(view->AttachWindow(window));
    const SubviewLayout layout = Layout(0, 0, 320, 240, 1);
    view->SetSubview("cam", 1, &layout, false);
    fake::SetFrequency(1000000);
    fake::SetQuiet(true);  // thousands of frames: no journal
  }
  void TearDown() override {
    fake::SetQuiet(false);
    ViewTest::TearDown();
  }
  // Sends one small frame at each time (microseconds, increasing) and answers
  // the times of the frames that ran a frame-path pass.
  std::vector<std::int64_t> PassTimes(const std::vector<std::int64_t>& times) {
    const auto bytes = Picture(8, 4);
    const VideoFrame frame = Frame("cam", 1, 8, 4, bytes);
    std::vector<std::int64_t> passes;
    std::uint64_t last = impl().last_compose_ms();
    for (std::int64_t t : times) {
      fake::SetCounter(t);
      view->DrawFrame(&frame);
      if (impl().last_compose_ms() != last) {
        last = impl().last_compose_ms();
        passes.push_back(t);
      }
    }
    return passes;
  }
};

constexpr std::int64_t kStart = 50'000'000;  // 50 s on the counter

// A host that stalls once a second (busy, descheduled) hands the frames due
// during the stall over at its end, back to back: one of them composes, and
// the next frame on time may come too soon after it. What a stall costs is
// bounded, so the share stays high; the Wine scene judges its own run by the
// same rule against the times its host really delivered.
TEST_F(FrameCapTest, JitteredThirtyFramesASecondAreComposed) {
  struct Case {
    double jitter_ms;
    std::int64_t stall_ms;  // once a second, 0: none
    double min_composed;    // share of frames that run a pass
  };
  const Case cases[] = {{0.0, 0, 0.99},  {0.5, 0, 0.99},  {1.0, 0, 0.99},
                        {2.0, 0, 0.99},  {5.0, 0, 0.99},  {0.0, 20, 0.96},
                        {5.0, 20, 0.96}, {5.0, 45, 0.93}, {5.0, 100, 0.88}};
  for (const Case& c : cases) {
    std::mt19937 random(1234);
    std::uniform_int_distribution<std::int64_t> jitter(
        -static_cast<std::int64_t>(c.jitter_ms * 1000), static_cast<std::int64_t>(c.jitter_ms * 1000));
    std::vector<std::int64_t> times;
    const int frames = 1800;  // one minute
    std::int64_t stall_end = 0;
    for (int i = 0; i < frames; ++i) {
      std::int64_t due = kStart + (i * 1000000LL) / 30 + jitter(random);
      if (c.stall_ms != 0 && i % 30 == 15) stall_end = due + c.stall_ms * 1000;
      times.push_back(std::max(due, stall_end));
    }
    const double composed = static_cast<double>(PassTimes(times).size()) / frames;
    std::printf("30 fps, jitter +-%.1f ms, a %lld ms stall a second: %.1f %% of frames composed\n",
                c.jitter_ms, static_cast<long long>(c.stall_ms), composed * 100);
    EXPECT_GE(composed, c.min_composed)
        << "jitter +-" << c.jitter_ms << " ms, stalls of " << c.stall_ms << " ms";
  }
}

TEST_F(FrameCapTest, FastStreamsGetAtMost31PassesInAnySecond) {
  for (int fps : {31, 60, 120, 1000}) {
    std::vector<std::int64_t> times;
    for (int i = 0; i < fps * 10; ++i) times.push_back(kStart + (i * 1000000LL) / fps);
    const std::vector<std::int64_t> passes = PassTimes(times);
    // The most passes whose times lie within one closed second.
    std::size_t most = 0;
    for (std::size_t i = 0, j = 0; i < passes.size(); ++i) {
      while (passes[i] - passes[j] > 1000000) ++j;
      most = std::max(most, i - j + 1);
    }
    std::printf("%d fps for 10 s: %zu passes, at most %zu in any 1 s\n", fps, passes.size(),
                most);
    EXPECT_LE(most, 31u) << fps << " fps";
    EXPECT_GE(passes.size(), 290u) << fps << " fps: the cap still composes about 30 a second";
  }
}

}  // namespace
