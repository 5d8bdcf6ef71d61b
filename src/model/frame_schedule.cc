#include "model/frame_schedule.h"

#include <algorithm>

namespace quillon {
namespace av {

bool FrameSchedule::Due(std::uint64_t now_ms) {
  const std::uint64_t before_ms = last_reading_ms_;
  last_reading_ms_ = now_ms;
  if (!anchored_) return true;
  const bool below_before =
      now_ms < before_ms && before_ms - now_ms > kStepBackToleranceMs;
  const bool below_slot =
      now_ms < slot_ms_ && slot_ms_ - now_ms > kStepBackToleranceMs;
  if (below_before || below_slot) FollowStepBack(before_ms, now_ms);
  return now_ms >= slot_ms_ && now_ms - slot_ms_ >= kIntervalMs;
}

void FrameSchedule::FollowStepBack(std::uint64_t before_ms,
                                   std::uint64_t now_ms) {
  // The reading before was past the slot (by less than an interval, or a
  // pass would have moved it) or at most the tolerance below it; the slot
  // takes the same place relative to this reading. The time between the two
  // readings is not known and counts as none, so no pass comes early.
  if (before_ms >= slot_ms_) {
    const std::uint64_t past = std::min(before_ms - slot_ms_, kIntervalMs);
    // A counter that started again below `past` waits until it reads `past`.
    slot_ms_ = now_ms >= past ? now_ms - past : 0;
  } else {
    slot_ms_ = now_ms + std::min(slot_ms_ - before_ms, kStepBackToleranceMs);
  }
}

std::uint64_t FrameSchedule::MillisecondsUntilDue(std::uint64_t now_ms) const {
  if (!anchored_) return 0;
  if (now_ms < slot_ms_) return kIntervalMs;
  const std::uint64_t since_slot = now_ms - slot_ms_;
  return since_slot >= kIntervalMs ? 0 : kIntervalMs - since_slot;
}

void FrameSchedule::PassRan(std::uint64_t now_ms) {
  last_compose_ms_ = now_ms;
  last_reading_ms_ = now_ms;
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
