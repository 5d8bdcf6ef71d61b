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
// A reading below the slot means the clock stepped back (another core's
// counter, a counter that started again): it is never due. Within
// kStepBackToleranceMs the slot stays, so readings that alternate between two
// counters a little apart pace like one; further back the schedule anchors
// its slot at the reading, and the next pass is one interval on.
class FrameSchedule {
 public:
  static constexpr std::uint64_t kIntervalMs = 33;
  static constexpr std::uint64_t kAllowanceMs = 12;
  static constexpr std::uint64_t kStepBackToleranceMs = 1000;

  // Whether a pass is due at `now_ms`; re-anchors on a large step back.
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
  std::uint64_t last_compose_ms_ = 0;
  std::uint64_t slot_ms_ = 0;
  bool anchored_ = false;  // false until the first pass: the first is due
};

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_MODEL_FRAME_SCHEDULE_H_
