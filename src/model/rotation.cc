// Placeholder until the rotation kernels land.
#include "model/rotation.h"
namespace quillon { namespace av {
PictureSize ApplyRotation(std::uint32_t, const std::uint8_t*, std::uint32_t, std::int32_t, std::int32_t, std::uint8_t*) { return {0, 0}; }
}}
