// Cover: the part of a picture that, stretched onto a whole area, shows the
// picture at its own aspect ratio, as large as needed to leave no bars.
#ifndef VUROZIZI3R_MODEL_COVER_RECT_H_
#define VUROZIZI3R_MODEL_COVER_RECT_H_

#include <cstdint>

#include "platform/platform.h"

namespace quillon {
namespace av {

// The source rectangle, in picture pixels, whose stretch onto an area of
// area_width x area_height shows the picture scaled (aspect kept) to the
// smallest size covering the area, centred, the overflow cropped. The
// cropped side keeps the truncated quotient of the exact size, at least one
// pixel; when the pixels cut off are odd in number the picture keeps the
// extra one, so both cut edges are equally wide. Equal aspect ratios give
// the whole picture. The area's sides are 64-bit, as a RECT's right - left
// can reach 2^32 - 1. Exact 64-bit integer arithmetic; the rectangle lies
// inside the picture and is never empty. False, writing nothing, for an area
// or picture of no pixels, an area side longer than 2^32 - 1, a picture
// wider or taller than a RECT can hold, or a null `source`.
bool ComputeCoverSourceRect(std::int64_t area_width, std::int64_t area_height,
                            std::uint32_t picture_width,
                            std::uint32_t picture_height, RECT* source);

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_MODEL_COVER_RECT_H_
