// How large a device's back buffer is made, and when a pass makes the device
// anew for a larger one.
#ifndef VUROZIZI3R_MODEL_BACK_BUFFER_GROWTH_H_
#define VUROZIZI3R_MODEL_BACK_BUFFER_GROWTH_H_

#include <cstdint>

#include "platform/platform.h"

namespace quillon {
namespace av {

struct BufferExtent {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The back buffer covers the virtual screen (every monitor) and at least
// the client area, so that a resize within the desktop never needs a new
// device. A client area beyond the desktop gets one rounded up to a
// multiple of kBackBufferStep (so that dragging an edge does not remake it
// on every pixel); neither goes past the device's largest texture. Without
// a desktop size from the platform it is kFallbackBackBufferSize square.
constexpr std::uint32_t kBackBufferStep = 1024;
constexpr std::uint32_t kFallbackBackBufferSize = 4096;

// One axis: the desktop's extent, or the client's rounded up to a whole step
// where that is larger (a client extent of 0 or less asks for the desktop's
// alone), at most `largest`.
std::uint32_t BackBufferExtent(int desktop, LONG client, std::uint32_t largest);

// Whether a pass over `client` must make the device anew with a larger back
// buffer than `current`: the client area is wider or taller, the device
// could make a larger one (`largest`), and `growth_allowed` (no larger one
// was refused lately). A pass asks this once; the pass on the new device
// does not ask again.
bool NeedsLargerBackBuffer(const RECT& client, BufferExtent current,
                           BufferExtent largest, bool growth_allowed);

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_MODEL_BACK_BUFFER_GROWTH_H_
