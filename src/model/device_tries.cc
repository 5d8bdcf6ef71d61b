/*
 * Judges device losses and rations attempts to make a device. A successful Begin claims the only
 * try, and Ended or Abandoned must follow, since trying_ refuses other callers even with try_now.
 * The mutex guards the claim, open_ and the backoff together.
 */
#include "model/device_tries.h"

namespace quillon {
namespace av {

DeviceLoss ClassifyDeviceLoss(bool presented, std::uint64_t age_ms,
                              std::uint32_t quick_losses_before) {
  if (!presented) return DeviceLoss{false, quick_losses_before};
  if (age_ms >= DeviceLoss::kLastedMs) return DeviceLoss{true, 0};
  // The count stops at its maximum, as wrapping to 0 would pass the test below.
  const std::uint32_t quick = quick_losses_before == UINT32_MAX
                                  ? quick_losses_before
                                  : quick_losses_before + 1;
  // The first quick loss in a row answers true, the second false.
  return DeviceLoss{quick < 2, quick};
}

bool DeviceTries::Begin(std::uint64_t now_ms, bool try_now) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (trying_) return false;
  if (!try_now && !open_ && !backoff_.MayTry(now_ms)) return false;
  trying_ = true;
  return true;
}

void DeviceTries::Ended(bool made, std::uint64_t now_ms, std::uint64_t cost_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  trying_ = false;
  if (made) {
    // With a delay still standing, success leaves the backoff alone; open_ lets Begin skip it
    // until a failure or StartOver.
    open_ = backoff_.delay_ms() != 0;
    return;
  }
  open_ = false;
  backoff_.Failed(now_ms, cost_ms);
}

void DeviceTries::Abandoned() {
  std::lock_guard<std::mutex> lock(mutex_);
  // An abandoned try counts as neither success nor failure.
  trying_ = false;
}

void DeviceTries::DeviceFailed(std::uint64_t now_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  open_ = false;
  backoff_.Failed(now_ms);
}

void DeviceTries::Presented() { StartOver(); }

void DeviceTries::StartOver() {
  std::lock_guard<std::mutex> lock(mutex_);
  // trying_ is left alone, so a try under way keeps its claim.
  backoff_.Reset();
  open_ = false;
}

std::uint64_t DeviceTries::delay_ms() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return backoff_.delay_ms();
}

bool DeviceTries::trying() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return trying_;
}

void DeviceTries::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  backoff_.Reset();
  trying_ = false;
  open_ = false;
}

DeviceTries& ProcessDeviceTries() {
  // Never destroyed: a host's own static objects may use their views after
  // this library's statics are gone.
  static DeviceTries* tries = new DeviceTries();
  return *tries;
}

void ForgetDeviceTriesForTesting() { ProcessDeviceTries().Reset(); }

}  // namespace av
}  // namespace quillon
