// The retry back-off and the process's device tries, on a set clock.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "model/device_tries.h"
#include "model/retry_backoff.h"

namespace {

using quillon::av::ClassifyDeviceLoss;
using quillon::av::DeviceLoss;
using quillon::av::DeviceTries;
using quillon::av::RetryBackoff;

// The waits between tries when every try fails at once, polled every 100 ms.
std::vector<std::uint64_t> Waits(std::uint64_t cost_ms, std::uint64_t until_ms) {
  RetryBackoff backoff;
  std::vector<std::uint64_t> tries;
  for (std::uint64_t ms = 10000; ms <= until_ms; ms += 100) {
    if (!backoff.MayTry(ms)) continue;
    tries.push_back(ms);
    backoff.Failed(ms + cost_ms, cost_ms);
    ms += cost_ms;
  }
  std::vector<std::uint64_t> waits;
  for (std::size_t i = 1; i < tries.size(); ++i) waits.push_back(tries[i] - tries[i - 1]);
  return waits;
}

TEST(RetryBackoffTest, OneSecondThenTwoForTwentySecondsThenDoublingToThirty) {
  EXPECT_TRUE(RetryBackoff().MayTry(0)) << "nothing has failed";
  EXPECT_EQ(Waits(0, 120000),
            (std::vector<std::uint64_t>{1000, 2000, 2000, 2000, 2000, 2000, 2000, 2000,
                                        2000, 2000, 2000, 4000, 8000, 16000, 30000,
                                        30000}));
}

// From the second failure on, a try that takes long waits ten times its
// cost, so that tries fill at most about a tenth of the time; never more
// than the longest wait. The first retry comes after 1 s whatever the cost.
TEST(RetryBackoffTest, ACostlyTryWaitsTenTimesItsCost) {
  struct Case {
    std::uint64_t cost_ms;
    std::uint64_t first_wait;   // from the start of one try to the next
    std::uint64_t second_wait;
  };
  const Case cases[] = {
      {0, 1000, 2000},
      {100, 1100, 2100},     // the step rules: 1 s, then 2 s after the try
      {250, 1250, 2750},     // 2.5 s after the second try of 250 ms
      {400, 1400, 4400},
      {5000, 6000, 35000},   // at most the longest wait after the try
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cost_ms);
    const std::vector<std::uint64_t> waits = Waits(c.cost_ms, 90000);
    ASSERT_GE(waits.size(), 2u);
    EXPECT_EQ(waits[0], c.first_wait);
    EXPECT_EQ(waits[1], c.second_wait);
  }
}

TEST(RetryBackoffTest, AReadingBelowTheFailureStartsTheWaitAgainFromIt) {
  RetryBackoff backoff;
  backoff.Failed(90000);
  EXPECT_FALSE(backoff.MayTry(500)) << "the clock stepped back";
  EXPECT_FALSE(backoff.MayTry(1499));
  EXPECT_TRUE(backoff.MayTry(1500)) << "one delay after that reading";
  backoff.Failed(1500);
  EXPECT_EQ(backoff.delay_ms(), 1000u) << "a failure before the first one starts over";
  backoff.Reset();
  EXPECT_EQ(backoff.delay_ms(), 0u);
  EXPECT_TRUE(backoff.MayTry(0));
}

// What a device thrown away counts as: "lasted" means it presented, not that
// time passed.
TEST(DeviceLossRuleTest, ADeviceThatPresentedIsRebuiltAtOnceExceptInARunOfQuickLosses) {
  struct Case {
    const char* name;
    bool presented;
    std::uint64_t age_ms;
    std::uint32_t quick_before;
    bool rebuild_now;
    std::uint32_t quick_after;
  };
  const Case cases[] = {
      {"presented, lost in its first second", true, 200, 0, true, 1},
      {"presented, lost after a second", true, 1000, 0, true, 0},
      {"presented, lasted, after a run", true, 5000, 7, true, 0},
      {"never presented, young", false, 10, 0, false, 0},
      {"never presented, old", false, 60000, 0, false, 0},
      {"never presented keeps the run", false, 10, 3, false, 3},
      {"second quick loss in a row", true, 999, 1, false, 2},
      {"further quick losses", true, 0, 5, false, 6},
      {"the count stops at its largest", true, 0, UINT32_MAX, false, UINT32_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DeviceLoss loss = ClassifyDeviceLoss(c.presented, c.age_ms, c.quick_before);
    EXPECT_EQ(loss.rebuild_now, c.rebuild_now);
    EXPECT_EQ(loss.quick_losses, c.quick_after);
  }
}

TEST(DeviceTriesTest, OneTryAtATimeAndOneWaitForAll) {
  DeviceTries tries;
  ASSERT_TRUE(tries.Begin(1000, false));
  EXPECT_FALSE(tries.Begin(1000, false)) << "a try is under way";
  EXPECT_FALSE(tries.Begin(1000, true)) << "not even a view told to try now";
  tries.Ended(false, 1200, 200);
  EXPECT_EQ(tries.delay_ms(), 1000u);
  EXPECT_FALSE(tries.Begin(2199, false)) << "every view waits";
  EXPECT_TRUE(tries.Begin(2000, true)) << "a view told to try now passes over the wait";
  tries.Ended(false, 2000, 300);
  EXPECT_EQ(tries.delay_ms(), 3000u) << "ten times the second try's 300 ms";
  EXPECT_FALSE(tries.Begin(4999, false));
  ASSERT_TRUE(tries.Begin(5000, false));
  tries.Ended(true, 5100, 100);
  // Once one try made a device, every view may make its own at once...
  EXPECT_TRUE(tries.Begin(5100, false));
  tries.Ended(true, 5150, 50);
  EXPECT_TRUE(tries.Begin(5150, false));
  tries.Ended(true, 5200, 50);
  // ...until a device fails before presenting: the wait goes on from there.
  tries.DeviceFailed(5300);
  EXPECT_FALSE(tries.Begin(5400, false));
  EXPECT_TRUE(tries.Begin(7300, false));
  tries.Ended(true, 7300, 0);
  tries.Presented();
  EXPECT_EQ(tries.delay_ms(), 0u) << "a device that presented starts the wait over";
  tries.DeviceFailed(7000);
  EXPECT_EQ(tries.delay_ms(), 1000u);
}

// Views on several threads: never two tries at once, and every try ends.
TEST(DeviceTriesTest, ThreadsNeverTryTogether) {
  DeviceTries tries;
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  std::atomic<int> made{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (std::uint64_t i = 0; i < 20000; ++i) {
        const std::uint64_t now = i;
        if (!tries.Begin(now, (i + static_cast<std::uint64_t>(t)) % 7 == 0)) continue;
        const int now_inside = ++inside;
        int seen = most.load();
        while (now_inside > seen && !most.compare_exchange_weak(seen, now_inside)) {
        }
        --inside;
        const bool success = i % 3 == 0;
        if (success) ++made;
        tries.Ended(success, now, 0);
        if (success && i % 5 == 0) tries.Presented();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(most.load(), 1);
  EXPECT_GT(made.load(), 0);
  EXPECT_FALSE(tries.trying());
}

}  // namespace
