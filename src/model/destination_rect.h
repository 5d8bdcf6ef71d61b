// Where a sub-view is drawn: its destination rectangle in client coordinates.
#ifndef VUROZIZI3R_MODEL_DESTINATION_RECT_H_
#define VUROZIZI3R_MODEL_DESTINATION_RECT_H_

#include "model/subview.h"
#include "platform/platform.h"

namespace quillon {
namespace av {

// The area is the client rectangle (full_view) or the sub-view's own
// rectangle. Fill answers the area; Fit the largest centred rectangle of the
// surface's aspect ratio inside it (the odd leftover pixel goes to the
// picture); any other render mode the empty rectangle. Coordinates wrap
// around in 32 bits; nothing is clipped.
RECT ComputeDestinationRect(const Subview& subview, const RECT& client_rect);
// The same for a picture of picture_width x picture_height (a crop of the
// sub-view's picture).
RECT ComputeDestinationRect(const Subview& subview, const RECT& client_rect,
                            std::uint32_t picture_width,
                            std::uint32_t picture_height);

// The sub-view's area: what ComputeDestinationRect answers for Fill.
RECT ComputeAreaRect(const Subview& subview, const RECT& client_rect);

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_MODEL_DESTINATION_RECT_H_
