/*
 * Places a sub-view by choosing its area and, for Fit, taking equal margins off two opposite
 * sides. The arithmetic runs on unsigned 32-bit values, whose wraparound is defined, and returns
 * to signed only when the RECT is built. The shorter overload passes the recorded surface size as
 * the picture's.
 */
#include "model/destination_rect.h"

#include <cstdint>

namespace quillon {
namespace av {
namespace {

// Two's-complement conversion of a wrapped unsigned value back to 32-bit
// signed, without relying on implementation-defined narrowing.
std::int32_t ToSigned(std::uint32_t value) {
  // In the upper half the complement fits a signed value: for 0xFFFFFFFE it is 1, giving -1 - 1 =
  // -2.
  return value <= 0x7FFFFFFFu
             ? static_cast<std::int32_t>(value)
             : -static_cast<std::int32_t>(~value) - 1;
}

std::uint32_t ToUnsigned(std::int32_t value) {
  return static_cast<std::uint32_t>(value);
}

}  // namespace

RECT ComputeDestinationRect(const Subview& subview, const RECT& client_rect) {
  return ComputeDestinationRect(subview, client_rect, subview.surface_width,
                                subview.surface_height);
}

RECT ComputeDestinationRect(const Subview& subview, const RECT& client_rect,
                            std::uint32_t picture_width,
                            std::uint32_t picture_height) {
  std::uint32_t left = 0;
  std::uint32_t top = 0;
  std::uint32_t area_width = 0;
  std::uint32_t area_height = 0;
  if (subview.layout.full_view) {
    left = ToUnsigned(client_rect.left);
    top = ToUnsigned(client_rect.top);
    // The unsigned difference holds for a negative left too: from -10 to 20 it wraps to 30.
    area_width = ToUnsigned(client_rect.right) - left;
    area_height = ToUnsigned(client_rect.bottom) - top;
  } else {
    left = ToUnsigned(subview.layout.x);
    top = ToUnsigned(subview.layout.y);
    area_width = subview.layout.width;
    area_height = subview.layout.height;
  }

  std::uint32_t margin_x = 0;
  std::uint32_t margin_y = 0;
  if (subview.layout.render_mode == RenderMode::Fit) {
    // Ratios compared in floating point (IEEE: x/0 is infinity, 0/0 NaN);
    // only the margins are integers. Each division below is reached only
    // when its divisor is non-zero.
    const double area_ratio =
        static_cast<double>(area_width) / static_cast<double>(area_height);
    const double surface_ratio = static_cast<double>(picture_width) /
                                 static_cast<double>(picture_height);
    // Equal ratios and NaN fail both comparisons, so the margins stay 0 and Fit fills the area.
    if (area_ratio < surface_ratio) {
      const std::uint32_t fitted_height =
          (picture_height * area_width) / picture_width;
      // A 1920 x 1080 picture in 800 x 600 is fitted to 450 rows, leaving margins of 75. With 601
      // rows the shift drops the odd one, and the picture gets 451.
      margin_y = (area_height - fitted_height) >> 1;
    } else if (area_ratio > surface_ratio) {
      const std::uint32_t fitted_width =
          (picture_width * area_height) / picture_height;
      margin_x = (area_width - fitted_width) >> 1;
    }
  } else if (subview.layout.render_mode != RenderMode::Fill) {
    return RECT{0, 0, 0, 0};
  }
  return RECT{ToSigned(left + margin_x), ToSigned(top + margin_y),
              ToSigned(left + area_width - margin_x),
              ToSigned(top + area_height - margin_y)};
}

RECT ComputeAreaRect(const Subview& subview, const RECT& client_rect) {
  // Agrees with Fill, where left + (right - left) comes back to right even after wrapping.
  if (subview.layout.full_view) return client_rect;
  const std::uint32_t left = ToUnsigned(subview.layout.x);
  const std::uint32_t top = ToUnsigned(subview.layout.y);
  return RECT{subview.layout.x, subview.layout.y,
              ToSigned(left + subview.layout.width),
              ToSigned(top + subview.layout.height)};
}

}  // namespace av
}  // namespace quillon
