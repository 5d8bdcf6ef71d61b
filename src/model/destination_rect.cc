// Placeholder until destination rectangles land.
#include "model/destination_rect.h"
namespace quillon { namespace av {
RECT ComputeDestinationRect(const Subview&, const RECT&) { return RECT{0, 0, 0, 0}; }
}}
