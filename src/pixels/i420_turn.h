// The turns of a tightly packed I420 picture, plane by plane through the
// dispatched kernels: into a packed buffer and, in the same pass, into a YV12
// picture (the frame path's retained buffer and surface).
#ifndef VUROZIZI3R_PIXELS_I420_TURN_H_
#define VUROZIZI3R_PIXELS_I420_TURN_H_

#include <cstdint>

#include "pixels/yv12_copy.h"

namespace quillon {
namespace av {

// What happens to the picture, in the order of the rotation codes 0 to 3.
enum class Turn : std::uint32_t {
  kNone = 0,
  kClockwise = 1,
  kFlip = 2,  // rows in reverse order, each row as it was
  kCounterClockwise = 3,
};

constexpr bool SwapsSides(Turn turn) {
  return turn == Turn::kClockwise || turn == Turn::kCounterClockwise;
}

// How a quarter turn that also goes to a surface walks each plane (see
// i420_turn.cc); kChosen lets TurnI420 choose by the picture's size and the
// surface's pitch.
enum class TurnWalk { kChosen, kTiles, kStrips, kTwoSteps };

// From now on every such turn takes `walk`; for benchmarks and tests that
// compare the walks. Call it while no pixel work runs.
void ForceTurnWalkForTesting(TurnWalk walk);

// Writes the width x height I420 picture at `source` into `destination`,
// packed, turned by `turn` and then, with `mirror`, mirrored left to right;
// exactly I420Bytes(width, height) bytes are read and written. With a
// `surface` (a YV12 picture of the output size) the same picture also goes
// there, in the same pass. Kernel walks are chosen by the picture's size and
// the surface's pitch.
//
// Preconditions, asserted in debug builds (the frame path's front door
// checks the frame; ApplyRotation checks its own arguments): width and
// height positive and even; both buffers hold the picture and do not
// overlap; the surface's bits are non-null, its pitch even and at least the
// output width.
void TurnI420(Turn turn, bool mirror, const std::uint8_t* source,
              std::int32_t width, std::int32_t height,
              std::uint8_t* destination, const Yv12Picture* surface);

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_PIXELS_I420_TURN_H_
