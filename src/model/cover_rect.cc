#include "model/cover_rect.h"

#include <algorithm>

namespace quillon {
namespace av {

bool ComputeCoverSourceRect(std::int32_t area_width, std::int32_t area_height,
                            std::uint32_t picture_width,
                            std::uint32_t picture_height, RECT* source) {
  if (area_width <= 0 || area_height <= 0 || picture_width == 0 ||
      picture_height == 0) {
    return false;
  }
  const std::uint64_t a_w = static_cast<std::uint32_t>(area_width);
  const std::uint64_t a_h = static_cast<std::uint32_t>(area_height);
  const std::uint64_t p_w = picture_width;
  const std::uint64_t p_h = picture_height;
  std::uint64_t width = p_w;
  std::uint64_t height = p_h;
  // Products of two 32-bit values fit in 64 bits; rounded to nearest.
  if (a_w * p_h > a_h * p_w) {
    // The area is wider than the picture: all of its width, part of its
    // height.
    height = std::clamp<std::uint64_t>((a_h * p_w * 2 + a_w) / (2 * a_w), 1, p_h);
  } else if (a_w * p_h < a_h * p_w) {
    width = std::clamp<std::uint64_t>((a_w * p_h * 2 + a_h) / (2 * a_h), 1, p_w);
  }
  const std::uint64_t left = (p_w - width) / 2;
  const std::uint64_t top = (p_h - height) / 2;
  *source = RECT{static_cast<LONG>(left), static_cast<LONG>(top),
                 static_cast<LONG>(left + width), static_cast<LONG>(top + height)};
  return true;
}

}  // namespace av
}  // namespace quillon
