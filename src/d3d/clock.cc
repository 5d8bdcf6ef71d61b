#include "d3d/clock.h"

#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/platform.h"

namespace quillon {
namespace av {
namespace {

// Shared by every view; racing first reads store the same value.
std::atomic<LONGLONG> counter_frequency{0};

}  // namespace

std::uint64_t NowMilliseconds() {
  LONGLONG frequency = counter_frequency.load(std::memory_order_relaxed);
  if (frequency == 0) {
    LARGE_INTEGER read{};
    QueryPerformanceFrequency(&read);
    frequency = read.QuadPart;
    counter_frequency.store(frequency, std::memory_order_relaxed);
  }
  if (frequency <= 0) {
    const auto since_epoch = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch)
            .count());
  }
  LARGE_INTEGER count{};
  QueryPerformanceCounter(&count);
  return CounterToMilliseconds(count.QuadPart, frequency);
}

std::uint64_t CounterToMilliseconds(std::int64_t count, std::int64_t frequency) {
  const std::int64_t q = count / frequency;
  const std::int64_t r = count - q * frequency;
  // |r| < frequency; only a frequency beyond 9e15 counts per second could
  // overflow r x 1000, and then its millisecond part is taken by division.
  constexpr std::int64_t kMaxScalable = INT64_MAX / 1000;
  const std::int64_t part = (r <= kMaxScalable && r >= -kMaxScalable)
                                ? (r * 1000) / frequency
                                : r / (frequency / 1000);
  // Wraps modulo 2^64 like the readings it is compared with.
  return static_cast<std::uint64_t>(q) * 1000u + static_cast<std::uint64_t>(part);
}

void ForgetCounterFrequencyForTesting() {
  counter_frequency.store(0, std::memory_order_relaxed);
}

}  // namespace av
}  // namespace quillon
