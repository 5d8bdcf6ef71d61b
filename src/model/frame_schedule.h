// FrameSchedule: when the frame path may run a composition pass.
#ifndef VUROZIZI3R_MODEL_FRAME_SCHEDULE_H_
#define VUROZIZI3R_MODEL_FRAME_SCHEDULE_H_

#include <cstdint>

namespace quillon {
namespace av {

// Passes keep to slots one interval apart: a pass is due one interval after
// the slot of the last pass. An on-time pass takes the next slot; one that
// comes more than the allowance late takes "now less the allowance", so a
// frame that arrives a few milliseconds early after it is still composed and
// a stream that paused does not get a burst. Slots only move forward, so in
// any 1000 ms of readings at most 31 passes run.
//
// A reading at most kStepBackToleranceMs below the reading before it and the
// slot is another core's counter, a little behind: it is not due and the
// slot stays, so readings that alternate between two such counters pace like
// one. Further back the clock stepped back (a counter that started again, a
// clock set back): the slot moves back with the readings, to the place
// relative to this reading that it had relative to the reading before, so
// the next pass is due within one interval of the reading, when it would
// have been without the step (less the time between the two readings, which
// is not known). A step within the tolerance delays a pass by at most that.
class FrameSchedule {
 public:
  static constexpr std::uint64_t kIntervalMs = 33;
  static constexpr std::uint64_t kAllowanceMs = 12;
  // Half an interval: a step back within it adds at most that to the wait,
  // so passes stay within two intervals for frames up to 17 ms apart.
  static constexpr std::uint64_t kStepBackToleranceMs = 16;

  // Whether a pass is due at `now_ms`; moves the slot back on a step back
  // past the tolerance.
  bool Due(std::uint64_t now_ms);
  // Milliseconds from `now_ms` until a pass is due (0 when due now, at most
  // kIntervalMs); a reading below the slot answers kIntervalMs.
  std::uint64_t MillisecondsUntilDue(std::uint64_t now_ms) const;
  // Records a frame-path pass that ran for the reading `now_ms` (taken just
  // before it, for which Due answered true).
  void PassRan(std::uint64_t now_ms);

  // The reading taken before the last frame-path pass; 0 before the first.
  std::uint64_t last_compose_ms() const { return last_compose_ms_; }
  std::uint64_t slot_ms() const { return slot_ms_; }

 private:
  // Moves the slot back after the clock stepped from `before_ms` back to
  // `now_ms`, more than the tolerance below it or below the slot.
  void FollowStepBack(std::uint64_t before_ms, std::uint64_t now_ms);

  std::uint64_t last_compose_ms_ = 0;
  std::uint64_t slot_ms_ = 0;
  std::uint64_t last_reading_ms_ = 0;  // the reading before, for a step back
  bool anchored_ = false;  // false until the first pass: the first is due
};

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_MODEL_FRAME_SCHEDULE_H_
