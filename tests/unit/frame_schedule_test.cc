// The frame schedule on a set clock: when a pass is due, where the slot goes,
// and readings that step back.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "model/frame_schedule.h"

namespace {

using quillon::av::FrameSchedule;

// A frame (or a poll) at `ms`: runs the pass when it is due.
struct Step {
  std::uint64_t ms;
  bool passes;
  std::uint64_t slot;  // after the step
  std::uint64_t until_due;  // MillisecondsUntilDue after the step
};

void Play(const std::vector<Step>& steps) {
  FrameSchedule schedule;
  for (const Step& step : steps) {
    SCOPED_TRACE("reading " + std::to_string(step.ms));
    const bool due = schedule.Due(step.ms);
    EXPECT_EQ(due, step.passes);
    if (due) schedule.PassRan(step.ms);
    EXPECT_EQ(schedule.slot_ms(), step.slot);
    EXPECT_EQ(schedule.MillisecondsUntilDue(step.ms), step.until_due);
  }
}

TEST(FrameScheduleTest, PassesKeepToSlotsOneIntervalApart) {
  Play({
      {10000, true, 9988, 21},    // the first pass is due at once; lags 12 ms
      {10020, false, 9988, 1},    // 32 ms after the slot
      {10021, true, 10021, 33},   // exactly 33: the slot moves on by 33
      {10054, true, 10054, 33},
      {10100, true, 10088, 21},   // 13 ms late: anchored at now - 12
      {10121, true, 10121, 33},
      {20000, true, 19988, 21},   // after a pause: no burst
  });
}

TEST(FrameScheduleTest, TheFirstPassIsDueAtOnceWhateverTheReading) {
  Play({{0, true, 0, 33}, {32, false, 0, 1}, {33, true, 33, 33}});
  FrameSchedule schedule;
  EXPECT_EQ(schedule.MillisecondsUntilDue(5), 0u);
  EXPECT_EQ(schedule.last_compose_ms(), 0u);
}

// A reading below the slot is never due. Up to the tolerance below the
// reading before and the slot, the slot stays (two cores' counters a little
// apart pace like one); further back the slot moves back with the reading,
// keeping its place relative to the reading before, and the next pass comes
// when it would have without the step.
TEST(FrameScheduleTest, ReadingsThatStepBack) {
  static_assert(FrameSchedule::kStepBackToleranceMs == 16, "the rows below");
  Play({
      {50000, true, 49988, 21},
      {50021, true, 50021, 33},
      {50008, false, 50021, 33},  // 13 ms back: not due, the slot stays
      {50053, false, 50021, 1},
      {50054, true, 50054, 33},
      {50038, false, 50054, 33},  // 16 ms back, the tolerance: the slot stays
      {50060, false, 50054, 27},
      {49060, false, 49054, 27},  // 1000 ms back: the slot too, still 6 behind
      {49086, false, 49054, 1},
      {49087, true, 49087, 33},
      {49100, false, 49087, 20},
      // 17 ms below the reading before, though only 4 below the slot: a step.
      {49083, false, 49070, 20},
      {49103, true, 49103, 33},
      {49110, false, 49103, 26},
      // A counter that started again, below the 7 ms the slot lay behind: it
      // waits until it reads 33.
      {3, false, 0, 30},
      {33, true, 33, 33},
      {20, false, 33, 33},  // 13 back: the slot stays
      // Only 15 below the reading before but 28 below the slot: a step; the
      // slot keeps the 13 ms it lay ahead of the reading before.
      {5, false, 18, 33},
      {50, false, 18, 1},
      {51, true, 51, 33},
  });
}

// Readings from two counters a few milliseconds apart, up to the tolerance,
// alternating at random, for streams far faster than 30 fps:
// once the schedule has its first slot, no 1000 ms of the true clock holds
// more than 31 passes. (The very first pass, taken on the counter behind,
// can be followed at once by one on the counter ahead: the two readings are
// that far apart.)
TEST(FrameScheduleTest, NoSecondHoldsMoreThan31PassesWhenReadingsAlternate) {
  for (std::uint64_t skew : {std::uint64_t{1}, std::uint64_t{5}, std::uint64_t{13},
                             FrameSchedule::kStepBackToleranceMs}) {
    SCOPED_TRACE("skew " + std::to_string(skew));
    std::mt19937 random(7);
    std::bernoulli_distribution other_core(0.5);
    FrameSchedule schedule;
    std::deque<std::uint64_t> window;  // true times of the last passes
    std::size_t most = 0;
    std::size_t passes = 0;
    for (std::uint64_t t = 100000; t < 160000; t += 2) {  // 500 calls a second
      const std::uint64_t reading = other_core(random) ? t - skew : t;
      if (!schedule.Due(reading)) continue;
      schedule.PassRan(reading);
      ++passes;
      if (t < 101000) continue;
      window.push_back(t);
      while (window.front() + 1000 <= t) window.pop_front();
      most = std::max(most, window.size());
    }
    EXPECT_LE(most, 31u);
    EXPECT_GE(passes, 60u * 29u) << "and the frame path still runs about 30 a second";
  }
}

}  // namespace
