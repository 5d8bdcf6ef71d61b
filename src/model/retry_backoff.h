// RetryBackoff: when a view that failed to get a device may try again.
#ifndef VUROZIZI3R_MODEL_RETRY_BACKOFF_H_
#define VUROZIZI3R_MODEL_RETRY_BACKOFF_H_

#include <cstdint>

namespace quillon {
namespace av {

// After a failure the next try waits kFirstDelayMs, doubling with every
// further failure up to kLongestDelayMs. A success that lasted (a device that
// kept answering that it can draw for kLastedMs) resets it; so does Reset
// (the host released everything); TryNow (a window was attached) allows one
// try whatever the delay. A reading below the time of the failure starts the
// wait again from that reading.
class RetryBackoff {
 public:
  static constexpr std::uint64_t kFirstDelayMs = 1000;
  static constexpr std::uint64_t kLongestDelayMs = 30000;
  static constexpr std::uint64_t kLastedMs = 1000;

  // Whether a try is allowed at `now_ms`.
  bool MayTry(std::uint64_t now_ms);
  // A try failed at `now_ms`: the next waits one step longer.
  void Failed(std::uint64_t now_ms);
  // A try succeeded at `now_ms` (a device was made).
  void Succeeded(std::uint64_t now_ms) { succeeded_at_ms_ = now_ms; }
  // Whether what succeeded last has lasted kLastedMs by `now_ms`.
  bool Lasted(std::uint64_t now_ms) const;
  // What succeeded still works at `now_ms`: once it has lasted, the back-off
  // starts again from nothing.
  void StillWorking(std::uint64_t now_ms);
  // The next MayTry answers true whatever the delay.
  void TryNow() { try_now_ = true; }
  void Reset() { *this = RetryBackoff(); }

  // The delay in force; 0 while nothing has failed since the last reset.
  std::uint64_t delay_ms() const { return delay_ms_; }

 private:
  std::uint64_t failed_at_ms_ = 0;
  std::uint64_t succeeded_at_ms_ = 0;
  std::uint64_t delay_ms_ = 0;
  bool try_now_ = false;
};

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_MODEL_RETRY_BACKOFF_H_
