// RetryBackoff: when something that failed (making a device, a larger back
// buffer) may be tried again.
#ifndef VUROZIZI3R_MODEL_RETRY_BACKOFF_H_
#define VUROZIZI3R_MODEL_RETRY_BACKOFF_H_

#include <cstdint>

namespace quillon {
namespace av {

// After a first failure the next try waits kFirstDelayMs; while failures have
// gone on for less than `patient_ms` (kPatientMs unless told) every further
// one waits kShortDelayMs (an outage of a few seconds ends with a picture
// soon after it), then the wait doubles up to kLongestDelayMs. From the
// second failure on, a try that took long waits at least kCostShare times
// what it took, so tries never fill more than about a tenth of the time.
// Reset starts over (it worked, or the host released everything). A reading
// below the time of the failure starts the wait again from that reading.
class RetryBackoff {
 public:
  static constexpr std::uint64_t kFirstDelayMs = 1000;
  static constexpr std::uint64_t kShortDelayMs = 2000;
  static constexpr std::uint64_t kPatientMs = 20000;
  static constexpr std::uint64_t kLongestDelayMs = 30000;
  static constexpr std::uint64_t kCostShare = 10;

  RetryBackoff() = default;
  explicit RetryBackoff(std::uint64_t patient_ms) : patient_ms_(patient_ms) {}

  // Whether a try is allowed at `now_ms`.
  bool MayTry(std::uint64_t now_ms);
  // A try failed at `now_ms` after taking `cost_ms`: the next waits longer.
  void Failed(std::uint64_t now_ms, std::uint64_t cost_ms = 0);
  void Reset() { *this = RetryBackoff(patient_ms_); }

  // The delay in force; 0 while nothing has failed since the last reset.
  std::uint64_t delay_ms() const { return delay_ms_; }

 private:
  std::uint64_t patient_ms_ = kPatientMs;
  std::uint64_t failed_at_ms_ = 0;
  std::uint64_t first_failed_at_ms_ = 0;
  std::uint64_t step_ms_ = 0;   // the delay before the cost is counted
  std::uint64_t delay_ms_ = 0;  // the step, or more for a costly try
};

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_MODEL_RETRY_BACKOFF_H_
