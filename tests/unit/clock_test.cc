// The millisecond clock of the frame path.
#include "d3d/clock.h"
#include "test_support.h"

namespace {

using quillon::av::CounterToMilliseconds;
using quillon::av::ForgetCounterFrequencyForTesting;
using quillon::av::NowMilliseconds;

TEST(ClockTest, SplitArithmeticGivesTheWorkedExamples) {
  struct Case {
    std::int64_t count, frequency;
    std::uint64_t ms;
  };
  // First row: 123456789012 / 10000000 is 12345 s, remainder 6789012, which gives 678 ms.
  // Fractions are cut, so 3579544 ticks give 999. In the last row the expected value wraps modulo
  // 2^64.
  const Case cases[] = {
      {123456789012, 10000000, 12345678},
      {3579544, 3579545, 999},
      {7159090, 3579545, 2000},
      {0, 3579545, 0},
      // Products count x 1000 would overflow; the split does not.
      {INT64_MAX, 10000000, 922337203685477u},
      {INT64_MAX, 1, static_cast<std::uint64_t>(INT64_MAX) * 1000u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CounterToMilliseconds(c.count, c.frequency), c.ms) << c.count;
  }
}

TEST(ClockTest, FrequencyIsReadOnceAndCounterEveryTime) {
  fake::Reset();
  // The frequency is kept across tests in the process, so an earlier one must be dropped first.
  ForgetCounterFrequencyForTesting();
  fake::SetFrequency(10000000);
  fake::SetCounter(123456789012);
  EXPECT_EQ(NowMilliseconds(), 12345678u);
  fake::SetFrequency(1);  // ignored from now on
  // 10000 ticks more, which is 1 ms at the remembered 10000000 per second.
  fake::SetCounter(123456799012);
  EXPECT_EQ(NowMilliseconds(), 12345679u);
  EXPECT_EQ(fake::CountOf("QueryPerformanceFrequency"), 1u);
  EXPECT_EQ(fake::CountOf("QueryPerformanceCounter"), 2u);
}

TEST(ClockTest, FrequencyZeroFallsBackToTheSteadyClockAndAsksAgain) {
  fake::Reset();
  ForgetCounterFrequencyForTesting();
  fake::SetFrequency(0);
  // The steady clock's value is unknown here, so only its order can be checked.
  const std::uint64_t first = NowMilliseconds();
  const std::uint64_t second = NowMilliseconds();
  EXPECT_GE(second, first);
  EXPECT_EQ(fake::CountOf("QueryPerformanceFrequency"), 2u);
  // A failing frequency call leaves 0 too.
  ForgetCounterFrequencyForTesting();
  fake::SetFrequency(1000);
  // Calls count from Reset and two were made above, so the third is the next one.
  fake::FailCall("QueryPerformanceFrequency", 3);
  NowMilliseconds();
  fake::SetCounter(5000);
  EXPECT_EQ(NowMilliseconds(), 5000u);
  // A failing counter call reads 0.
  fake::FailCall("QueryPerformanceCounter", 2);
  // This is only the second counter call: the fallback readings above made none.
  EXPECT_EQ(NowMilliseconds(), 0u);
  ForgetCounterFrequencyForTesting();
}

}  // namespace
