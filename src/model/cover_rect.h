// Cover: the part of a picture that, stretched onto a whole area, shows the
// picture at its own aspect ratio, cropped evenly on the sides that overflow.
#ifndef VUROZIZI3R_MODEL_COVER_RECT_H_
#define VUROZIZI3R_MODEL_COVER_RECT_H_

#include <cstdint>

#include "platform/platform.h"

namespace quillon {
namespace av {

// The source rectangle, in picture pixels, whose stretch onto an area of
// area_width x area_height covers it with the picture scaled to the smallest
// size that covers the area, centred. Exact integer arithmetic; the rectangle
// lies inside the picture and is never empty. False, leaving `source` alone,
// when the area or the picture is empty.
bool ComputeCoverSourceRect(std::int32_t area_width, std::int32_t area_height,
                            std::uint32_t picture_width,
                            std::uint32_t picture_height, RECT* source);

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_MODEL_COVER_RECT_H_
