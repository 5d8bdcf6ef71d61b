/*
 * Sizes one back-buffer axis at a time and tells a pass when the device must be remade for a
 * larger buffer. Both decisions respect `largest`, so a buffer already at that limit never asks
 * for growth.
 */
#include "model/back_buffer_growth.h"

#include <algorithm>

namespace quillon {
namespace av {
namespace {

// Whether `extent` client pixels need more than `current` (at most
// `largest`) and it could be larger.
bool CanCoverMore(LONG extent, std::uint32_t current, std::uint32_t largest) {
  // The sign test comes first: a negative extent cast to unsigned would look enormous.
  return extent > 0 && static_cast<std::uint32_t>(extent) > current &&
         current < largest;
}

}  // namespace

std::uint32_t BackBufferExtent(int desktop, LONG client, std::uint32_t largest) {
  std::uint64_t extent = desktop > 0 ? static_cast<std::uint64_t>(desktop)
                                     : kFallbackBackBufferSize;
  if (client > 0 && static_cast<std::uint64_t>(client) > extent) {
    constexpr std::uint64_t kStep = kBackBufferStep;
    // A client of 5000 gives 6023 / 1024 = 5 steps, so 5120.
    extent = (static_cast<std::uint64_t>(client) + kStep - 1) / kStep * kStep;
  }
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(extent, largest));
}

bool NeedsLargerBackBuffer(const RECT& client, BufferExtent current,
                           BufferExtent largest, bool growth_allowed) {
  const bool wider = CanCoverMore(client.right, current.width, largest.width);
  const bool taller = CanCoverMore(client.bottom, current.height, largest.height);
  return (wider || taller) && growth_allowed;
}

}  // namespace av
}  // namespace quillon
