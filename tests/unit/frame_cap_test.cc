// The frame path's pass limit as a schedule: jittered 30 fps streams keep
// their frames, faster streams never get more than 31 passes in any second.
// Time is the fake's performance counter at one count per microsecond.
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using namespace testing_support;
using quillon::av::FrameSchedule;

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
  // Sends one small frame every 10 ms of true time, the i-th with the
  // counter at 1000 counts a second reading clock_ms[i], and answers the
  // true times (i x 10 ms) of the frames that ran a frame-path pass.
  std::vector<std::uint64_t> PassTimesEvery10Ms(const std::vector<std::uint64_t>& clock_ms) {
    fake::SetFrequency(1000);
    quillon::av::ForgetCounterFrequencyForTesting();
    const auto bytes = Picture(8, 4);
    const VideoFrame frame = Frame("cam", 1, 8, 4, bytes);
    std::vector<std::uint64_t> passes;
    std::uint32_t last = impl().stats().passes;
    for (std::size_t i = 0; i < clock_ms.size(); ++i) {
      fake::SetCounter(CountFor(clock_ms[i]));
      view->DrawFrame(&frame);
      if (impl().stats().passes != last) {
        last = impl().stats().passes;
        passes.push_back(i * 10);
      }
    }
    return passes;
  }
  // The count whose reading at 1000 counts a second is `ms`: readings from
  // 2^63 up are negative counts (two's complement).
  static LONGLONG CountFor(std::uint64_t ms) {
    return ms <= 0x7FFFFFFFFFFFFFFFu ? static_cast<LONGLONG>(ms)
                                     : -static_cast<LONGLONG>(~ms) - 1;
  }
};

struct Pacing {
  std::uint64_t longest_gap_ms = 0;  // between consecutive passes
  std::uint64_t shortest_gap_ms = UINT64_MAX;
  std::size_t busiest_second = 0;  // passes within one closed second
};

Pacing PacingOf(const std::vector<std::uint64_t>& pass_ms) {
  Pacing pacing;
  for (std::size_t i = 0, j = 0; i < pass_ms.size(); ++i) {
    if (i > 0) {
      pacing.longest_gap_ms = std::max(pacing.longest_gap_ms, pass_ms[i] - pass_ms[i - 1]);
      pacing.shortest_gap_ms = std::min(pacing.shortest_gap_ms, pass_ms[i] - pass_ms[i - 1]);
    }
    while (pass_ms[i] - pass_ms[j] > 1000) ++j;
    pacing.busiest_second = std::max(pacing.busiest_second, i - j + 1);
  }
  return pacing;
}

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

// A clock that steps back once, by any amount, while frames come every 10 ms:
// no two frame-path passes lie more than two intervals (66 ms) apart in true
// time, and no second holds more than 31. The step comes at each of ten
// frames in a row, so at each phase of the slot; the longest gap of the ten
// counts. Readings after the step are the same in every case (10 s on), so
// the largest step starts from 2^63 + 10 s.
TEST_F(FrameCapTest, AClockSteppingBackByAnyAmountPausesNoPassForLong) {
  constexpr std::uint64_t kAfter = 10000;
  const std::uint64_t steps[] = {1,
                                 5,
                                 FrameSchedule::kStepBackToleranceMs,
                                 FrameSchedule::kStepBackToleranceMs + 1,
                                 30,
                                 34,
                                 200,
                                 500,
                                 990,
                                 1000,
                                 5000,
                                 std::uint64_t{1} << 63};
  for (std::uint64_t step : steps) {
    std::uint64_t longest = 0;
    std::size_t most = 0;
    for (std::size_t phase = 0; phase < 10; ++phase) {
      Renew();
      // 2 s before the step, 3 s after it.
      const std::size_t step_frame = 200 + phase;
      std::vector<std::uint64_t> clock_ms;
      for (std::size_t i = 0; i < 500; ++i) {
        clock_ms.push_back(kAfter + i * 10 + (i < step_frame ? step : 0));
      }
      const Pacing pacing = PacingOf(PassTimesEvery10Ms(clock_ms));
      longest = std::max(longest, pacing.longest_gap_ms);
      most = std::max(most, pacing.busiest_second);
    }
    std::printf("a step back by %llu ms, frames every 10 ms: passes at most %llu ms apart, "
                "at most %zu in any 1 s\n",
                static_cast<unsigned long long>(step), static_cast<unsigned long long>(longest),
                most);
    EXPECT_LE(longest, 2 * FrameSchedule::kIntervalMs) << "a step back by " << step << " ms";
    EXPECT_LE(most, 31u) << "a step back by " << step << " ms";
  }
}

// Readings that alternate between two cores' counters a few milliseconds
// apart, frame by frame or at random, pace like one counter: no more passes
// than the counter ahead alone gives, at most 31 in any second, and no two
// passes closer than one counter allows (the interval less the allowance)
// less the skew.
TEST_F(FrameCapTest, TwoCountersAFewMillisecondsApartPaceLikeOne) {
  constexpr std::uint64_t kFirstMs = 10000;
  for (std::uint64_t skew : {std::uint64_t{1}, std::uint64_t{5}, std::uint64_t{13},
                             FrameSchedule::kStepBackToleranceMs}) {
    for (bool at_random : {false, true}) {
      std::mt19937 random(static_cast<unsigned>(skew));
      std::bernoulli_distribution other_core(0.5);
      std::vector<std::uint64_t> one, two;
      for (std::size_t i = 0; i < 1000; ++i) {  // 10 s
        one.push_back(kFirstMs + i * 10);
        const bool behind = at_random ? other_core(random) : i % 2 == 1;
        two.push_back(kFirstMs + i * 10 - (behind ? skew : 0));
      }
      Renew();
      const std::size_t alone = PassTimesEvery10Ms(one).size();
      Renew();
      const std::vector<std::uint64_t> passes = PassTimesEvery10Ms(two);
      const Pacing pacing = PacingOf(passes);
      std::printf("two counters %llu ms apart, %s: %zu passes (%zu on one), %llu to %llu ms "
                  "apart, at most %zu in any 1 s\n",
                  static_cast<unsigned long long>(skew), at_random ? "at random" : "in turn",
                  passes.size(), alone,
                  static_cast<unsigned long long>(pacing.shortest_gap_ms),
                  static_cast<unsigned long long>(pacing.longest_gap_ms), pacing.busiest_second);
      SCOPED_TRACE("skew " + std::to_string(skew) + (at_random ? ", at random" : ", in turn"));
      EXPECT_LE(passes.size(), alone);
      // Counters 13 ms or more apart in turn read in steps of 20 ms at best,
      // and the slots fall behind them: 25 passes a second.
      EXPECT_GE(passes.size() * 5, alone * 4) << "and the frame path still runs";
      EXPECT_LE(pacing.busiest_second, 31u);
      EXPECT_GE(pacing.shortest_gap_ms + skew,
                FrameSchedule::kIntervalMs - FrameSchedule::kAllowanceMs);
    }
  }
}

}  // namespace
