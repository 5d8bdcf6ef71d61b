#include "model/frame_schedule.h"

namespace quillon {
namespace av {

bool FrameSchedule::Due(std::uint64_t now_ms) {
  if (!anchored_) return true;
  if (now_ms < slot_ms_) {
    if (slot_ms_ - now_ms > kStepBackToleranceMs) slot_ms_ = now_ms;
    return false;
  }
  return now_ms - slot_ms_ >= kIntervalMs;
}

std::uint64_t FrameSchedule::MillisecondsUntilDue(std::uint64_t now_ms) const {
  if (!anchored_) return 0;
  if (now_ms < slot_ms_) return kIntervalMs;
  const std::uint64_t since_slot = now_ms - slot_ms_;
  return since_slot >= kIntervalMs ? 0 : kIntervalMs - since_slot;
}

void FrameSchedule::PassRan(std::uint64_t now_ms) {
  last_compose_ms_ = now_ms;
  // Due answered true: the reading is at least one interval past the slot.
  if (anchored_ && now_ms - slot_ms_ - kIntervalMs <= kAllowanceMs) {
    slot_ms_ += kIntervalMs;
    return;
  }
  // The first pass, or one that fell more than the allowance behind.
  anchored_ = true;
  slot_ms_ = now_ms >= kAllowanceMs ? now_ms - kAllowanceMs : 0;
}

}  // namespace av
}  // namespace quillon
