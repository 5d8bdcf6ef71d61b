// What a view and each of its sub-views counted: frames taken and shown,
// passes, devices. Counts wrap at 2^32; the ordinals of pictures do not.
#ifndef VUROZIZI3R_MODEL_VIEW_STATS_H_
#define VUROZIZI3R_MODEL_VIEW_STATS_H_

#include <cstdint>

namespace quillon {
namespace av {

struct ViewStats {
  std::uint32_t frames_taken = 0;    // frames that became a last picture
  std::uint32_t frames_dropped = 0;  // frames past the checks not kept
  // Last pictures replaced by a newer frame before any pass showed them.
  std::uint32_t frames_replaced_unshown = 0;
  std::uint32_t passes = 0;           // passes that presented
  std::uint32_t presents_failed = 0;  // passes whose Present failed
  std::uint32_t devices_made = 0;
  std::uint32_t device_failures = 0;  // failed creations and rebuilds
  std::uint32_t surfaces_busy = 0;    // refused locks
  // The clock in ms as read before the last pass that presented (wraps).
  std::uint32_t last_present_ms = 0;
};

struct SubviewStats {
  // Frames that became this sub-view's last picture; the newest one's
  // ordinal. Ordinals are 64-bit, so that none wraps to 0 (no picture).
  std::uint64_t frames_taken = 0;
  std::uint32_t frames_shown = 0;  // taken frames that a pass presented
  std::uint32_t frames_replaced_unshown = 0;
  // Ordinal (counted in frames_taken) of the last frame a pass presented;
  // 0 for none.
  std::uint64_t last_shown_frame = 0;
};

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_MODEL_VIEW_STATS_H_
