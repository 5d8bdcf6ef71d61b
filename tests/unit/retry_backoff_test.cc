// The retry back-off on a set clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "model/retry_backoff.h"

namespace {

using quillon::av::RetryBackoff;

TEST(RetryBackoffTest, TheWaitDoublesFromOneSecondToThirty) {
  RetryBackoff backoff;
  EXPECT_TRUE(backoff.MayTry(0)) << "nothing has failed";
  std::vector<std::uint64_t> tries;
  for (std::uint64_t ms = 10000; ms <= 140000; ms += 100) {
    if (!backoff.MayTry(ms)) continue;
    tries.push_back(ms);
    backoff.Failed(ms);
  }
  std::vector<std::uint64_t> waits;
  for (std::size_t i = 1; i < tries.size(); ++i) waits.push_back(tries[i] - tries[i - 1]);
  EXPECT_EQ(waits, (std::vector<std::uint64_t>{1000, 2000, 4000, 8000, 16000, 30000,
                                               30000, 30000}));
}

TEST(RetryBackoffTest, TryNowAllowsOneTryWhateverTheDelay) {
  RetryBackoff backoff;
  backoff.Failed(1000);
  backoff.Failed(2000);  // 2 s now
  EXPECT_FALSE(backoff.MayTry(2500));
  backoff.TryNow();
  EXPECT_TRUE(backoff.MayTry(2500));
  backoff.Failed(2500);
  EXPECT_FALSE(backoff.MayTry(2600)) << "once";
  EXPECT_EQ(backoff.delay_ms(), 4000u) << "and the failure still counts";
}

// Only a device that kept working for a second starts the wait over; a
// success that does not last (a driver that fails the next test) keeps the
// doubling going.
TEST(RetryBackoffTest, OnlyASuccessThatLastedResets) {
  struct Case {
    std::uint64_t made_ms;
    std::uint64_t still_working_ms;
    std::uint64_t delay_after;
  };
  const Case cases[] = {
      {5000, 5000, 2000},  // tested right after it was made
      {5000, 5999, 2000},
      {5000, 6000, 0},     // lasted a second
      {5000, 4000, 2000},  // a reading below the making counts as no time
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.still_working_ms);
    RetryBackoff backoff;
    backoff.Failed(1000);
    backoff.Failed(2000);
    backoff.Succeeded(c.made_ms);
    EXPECT_EQ(backoff.Lasted(c.still_working_ms), c.delay_after == 0);
    backoff.StillWorking(c.still_working_ms);
    EXPECT_EQ(backoff.delay_ms(), c.delay_after);
  }
}

TEST(RetryBackoffTest, AReadingBelowTheFailureStartsTheWaitAgainFromIt) {
  RetryBackoff backoff;
  backoff.Failed(90000);
  EXPECT_FALSE(backoff.MayTry(500)) << "the clock stepped back";
  EXPECT_FALSE(backoff.MayTry(1499));
  EXPECT_TRUE(backoff.MayTry(1500)) << "one delay after that reading";
  backoff.Reset();
  EXPECT_EQ(backoff.delay_ms(), 0u);
  EXPECT_TRUE(backoff.MayTry(0));
}

}  // namespace
