#include "model/cover_rect.h"

#include <cstdint>

namespace quillon {
namespace av {
namespace {

struct Span {
  std::int32_t begin;
  std::int32_t end;
};

// The part kept of a side `full` pixels long of which numerator /
// denominator pixels show: the truncated quotient, at least 1, centred by
// cutting the same amount from both ends (the picture keeps an odd pixel).

Span Centred(std::uint64_t full, std::uint64_t numerator,
             std::uint64_t denominator) {
  std::uint64_t kept = numerator / denominator;
  if (kept == 0) kept = 1;
  const std::uint64_t cut = (full - kept) >> 1;
  return Span{static_cast<std::int32_t>(cut),
              static_cast<std::int32_t>(full - cut)};
}

}  // namespace

bool ComputeCoverSourceRect(std::int64_t area_width, std::int64_t area_height,
                            std::uint32_t picture_width,
                            std::uint32_t picture_height, RECT* source) {
  constexpr std::uint32_t kLargest = 0x7FFFFFFFu;  // what a RECT holds
  constexpr std::int64_t kLongestSide = 0xFFFFFFFF;  // a RECT's widest span
  if (source == nullptr || area_width <= 0 || area_height <= 0 ||
      area_width > kLongestSide || area_height > kLongestSide ||
      picture_width == 0 || picture_height == 0 ||
      picture_width > kLargest || picture_height > kLargest) {
    return false;
  }
  const auto aw = static_cast<std::uint64_t>(area_width);
  const auto ah = static_cast<std::uint64_t>(area_height);
  const std::uint64_t pw = picture_width;
  const std::uint64_t ph = picture_height;
  // Area sides are below 2^32 and picture sides below 2^31, so the products
  // are below 2^63 and exact.
  const std::uint64_t area_by_picture_height = aw * ph;
  const std::uint64_t picture_by_area_height = pw * ah;
  const auto full_width = static_cast<std::int32_t>(pw);
  const auto full_height = static_cast<std::int32_t>(ph);
  if (area_by_picture_height > picture_by_area_height) {
    // The area is relatively wider: the picture's width fills it, rows are
    // cut above and below. ah * pw / aw < ph here.
    const Span rows = Centred(ph, picture_by_area_height, aw);
    *source = RECT{0, rows.begin, full_width, rows.end};
  } else if (area_by_picture_height < picture_by_area_height) {
    // Relatively taller: the height fills it, columns are cut at the sides.
    const Span columns = Centred(pw, area_by_picture_height, ah);
    *source = RECT{columns.begin, 0, columns.end, full_height};
  } else {
    *source = RECT{0, 0, full_width, full_height};
  }
  return true;
}

}  // namespace av
}  // namespace quillon
