/*
 * Cuts a stretch down to the part that lands on the back buffer, one axis at a time. The entry
 * function first turns away the cases that need no clipping, so the axis helper divides by a
 * positive length. The caller's struct is written only after those checks.
 */
#include "model/back_buffer_clip.h"

#include <algorithm>

namespace quillon {
namespace av {
namespace {

// Clips [begin, end) to [0, size) and maps the kept part onto [0, extent) of
// the source, rounding outward and keeping at least one source pixel.
void ClipAxis(std::int64_t begin, std::int64_t end, std::int64_t size,
              std::int64_t extent, LONG* clipped_begin, LONG* clipped_end,
              LONG* source_begin, LONG* source_end) {
  const std::int64_t kept_begin = std::max<std::int64_t>(begin, 0);
  const std::int64_t kept_end = std::min<std::int64_t>(end, size);
  const std::int64_t length = end - begin;
  std::int64_t from = (kept_begin - begin) * extent / length;
  // The start rounds down and the end rounds up: -50 to 150 in a buffer of 100, from 101 source
  // pixels, gives 5050 / 200 = 25 and (15150 + 199) / 200 = 76.
  std::int64_t to = ((kept_end - begin) * extent + length - 1) / length;
  to = std::min(to, extent);
  if (to <= from) {
    if (to < extent) {
      to = from + 1;
    } else {
      from = to - 1;
    }
  }
  *clipped_begin = static_cast<LONG>(kept_begin);
  *clipped_end = static_cast<LONG>(kept_end);
  *source_begin = static_cast<LONG>(from);
  *source_end = static_cast<LONG>(to);
}

}  // namespace

bool ClipToBackBuffer(const RECT& destination, std::uint32_t surface_width,
                      std::uint32_t surface_height, std::int32_t width,
                      std::int32_t height, ClippedStretch* clipped) {
  // Widened to 64 bits so that differences of extreme LONG edges cannot overflow.
  const std::int64_t left = destination.left;
  const std::int64_t top = destination.top;
  const std::int64_t right = destination.right;
  const std::int64_t bottom = destination.bottom;
  if (right <= left || bottom <= top) return false;
  if (surface_width == 0 || surface_height == 0) return false;
  if (left >= 0 && top >= 0 && right <= width && bottom <= height) return false;
  // Edges are half-open, so a destination that only touches the buffer, such as right == 0, does
  // not overlap it.
  if (right <= 0 || bottom <= 0 || left >= width || top >= height) return false;
  ClipAxis(left, right, width, surface_width, &clipped->destination.left,
           &clipped->destination.right, &clipped->source.left,
           &clipped->source.right);
  ClipAxis(top, bottom, height, surface_height, &clipped->destination.top,
           &clipped->destination.bottom, &clipped->source.top,
           &clipped->source.bottom);
  return true;
}

}  // namespace av
}  // namespace quillon
