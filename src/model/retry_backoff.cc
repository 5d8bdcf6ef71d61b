#include "model/retry_backoff.h"

#include <algorithm>

namespace quillon {
namespace av {

bool RetryBackoff::MayTry(std::uint64_t now_ms) {
  if (delay_ms_ == 0) return true;
  if (now_ms < failed_at_ms_) failed_at_ms_ = now_ms;
  return now_ms - failed_at_ms_ >= delay_ms_;
}

void RetryBackoff::Failed(std::uint64_t now_ms, std::uint64_t cost_ms) {
  const bool first = step_ms_ == 0 || now_ms < first_failed_at_ms_;
  if (first) {
    first_failed_at_ms_ = now_ms;
    step_ms_ = kFirstDelayMs;
  } else if (now_ms - first_failed_at_ms_ < patient_ms_) {
    step_ms_ = kShortDelayMs;
  } else {
    step_ms_ = std::min(2 * step_ms_, kLongestDelayMs);
  }
  // The first failure is often a moment's (a mode change under way): its
  // retry comes after the first step whatever the try cost.
  const std::uint64_t for_cost =
      first ? 0 : std::min(cost_ms, kLongestDelayMs / kCostShare) * kCostShare;
  delay_ms_ = std::max(step_ms_, for_cost);
  failed_at_ms_ = now_ms;
}

}  // namespace av
}  // namespace quillon
