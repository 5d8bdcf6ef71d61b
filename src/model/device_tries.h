// DeviceTries: one back-off for making devices, shared by every view of the
// process, and the rule for what a device thrown away counts as.
#ifndef VUROZIZI3R_MODEL_DEVICE_TRIES_H_
#define VUROZIZI3R_MODEL_DEVICE_TRIES_H_

#include <cstdint>
#include <mutex>

#include "model/retry_backoff.h"

namespace quillon {
namespace av {

// A device thrown away (it must be reset, or its driver failed inside).
// One that presented and lasted kLastedMs is made anew at once; so is the
// first of a run of devices that each presented but failed sooner. One that
// never presented, and every further one of such a run, counts as a failed
// creation: the next waits for the back-off.
struct DeviceLoss {
  static constexpr std::uint64_t kLastedMs = 1000;

  bool rebuild_now;
  // Devices in a row that presented and failed before they lasted.
  std::uint32_t quick_losses;
};
DeviceLoss ClassifyDeviceLoss(bool presented, std::uint64_t age_ms,
                              std::uint32_t quick_losses_before);

// A failing platform is a fact of the process, not of one view: one try at
// a time for all views (a view that finds a try under way does not try),
// one back-off interval, and once a try has made a device every view may
// make its own at its next call. Safe to call from any thread; the lock is
// held only to read and write the state, never during a try.
class DeviceTries {
 public:
  // Whether the caller may try now; `try_now` passes over the wait (the host
  // attached a window or released everything), not over a try under way. True makes the caller's try the one
  // under way until it calls Ended.
  bool Begin(std::uint64_t now_ms, bool try_now);
  // The try under way ended at `now_ms` after `cost_ms`; `made`: a device.
  void Ended(bool made, std::uint64_t now_ms, std::uint64_t cost_ms);
  // The try under way ended before it asked the platform for anything.
  void Abandoned();
  // A device made earlier counts as a failed creation (see DeviceLoss).
  void DeviceFailed(std::uint64_t now_ms);
  // A device presented and holds: the platform works, the wait starts over.
  void Presented();

  // The host released everything: the wait starts over (a try under way
  // stays the one under way).
  void StartOver();

  std::uint64_t delay_ms() const;
  bool trying() const;
  void Reset();

 private:
  mutable std::mutex mutex_;
  RetryBackoff backoff_;
  bool trying_ = false;
  bool open_ = false;  // a try made a device since the last failure
};

// The process's one instance.
DeviceTries& ProcessDeviceTries();
// Resets it, as in a new process (the tests' new platform).
void ForgetDeviceTriesForTesting();

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_MODEL_DEVICE_TRIES_H_
