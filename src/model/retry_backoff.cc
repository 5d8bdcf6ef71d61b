/*
 * Paces retries by a delay that grows with failures and clears after a lasting success.
 */
#include "model/retry_backoff.h"

#include <algorithm>

namespace quillon {
namespace av {

bool RetryBackoff::MayTry(std::uint64_t now_ms) {
  // Asking does not use up try_now_; a failure or a reset clears it.
  if (delay_ms_ == 0 || try_now_) return true;
  if (now_ms < failed_at_ms_) failed_at_ms_ = now_ms;
  return now_ms - failed_at_ms_ >= delay_ms_;
}

void RetryBackoff::Failed(std::uint64_t now_ms) {
  failed_at_ms_ = now_ms;
  // Successive waits are 1000, 2000, 4000, 8000, 16000, then 30000 ms, because 32000 is capped.
  delay_ms_ = delay_ms_ == 0 ? kFirstDelayMs
                             : std::min(2 * delay_ms_, kLongestDelayMs);
  try_now_ = false;
}

bool RetryBackoff::Lasted(std::uint64_t now_ms) const {
  return now_ms >= succeeded_at_ms_ && now_ms - succeeded_at_ms_ >= kLastedMs;
}

void RetryBackoff::StillWorking(std::uint64_t now_ms) {
  if (delay_ms_ != 0 && Lasted(now_ms)) Reset();
}

}  // namespace av
}  // namespace quillon
