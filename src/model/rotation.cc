// Interim plain implementation; the blocked kernels replace it.
#include "model/rotation.h"

#include <cstddef>
#include <cstring>

namespace quillon {
namespace av {
namespace {

void Plane(int mode, const std::uint8_t* in, std::size_t w, std::size_t h, std::uint8_t* out) {
  for (std::size_t y = 0; y < (mode == 2 ? h : w); ++y) {
    for (std::size_t x = 0; x < (mode == 2 ? w : h); ++x) {
      if (mode == 1) out[y * h + x] = in[(h - 1 - x) * w + y];
      if (mode == 2) out[y * w + x] = in[(h - 1 - y) * w + x];
      if (mode == 3) out[y * h + x] = in[x * w + (w - 1 - y)];
    }
  }
}

void Planes(int mode, const std::uint8_t* s, std::int32_t width, std::int32_t height, std::uint8_t* d) {
  const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
  Plane(mode, s, w, h, d);
  Plane(mode, s + w * h, w / 2, h / 2, d + w * h);
  Plane(mode, s + w * h + (w / 2) * (h / 2), w / 2, h / 2, d + w * h + (w / 2) * (h / 2));
}

}  // namespace

void RotateI420Clockwise(const std::uint8_t* s, std::int32_t w, std::int32_t h, std::uint8_t* d) { Planes(1, s, w, h, d); }
void FlipI420Vertically(const std::uint8_t* s, std::int32_t w, std::int32_t h, std::uint8_t* d) { Planes(2, s, w, h, d); }
void RotateI420CounterClockwise(const std::uint8_t* s, std::int32_t w, std::int32_t h, std::uint8_t* d) { Planes(3, s, w, h, d); }

PictureSize ApplyRotation(std::uint32_t rotation, const std::uint8_t* source, std::uint32_t data_size,
                          std::int32_t width, std::int32_t height, std::uint8_t* destination) {
  if (width <= 0 || height <= 0 || width % 2 || height % 2) return {0, 0};
  const std::uint64_t need = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 3 / 2;
  if (data_size < need) return {0, 0};
  const std::uint32_t w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);
  switch (rotation) {
    case kRotate0: std::memcpy(destination, source, data_size); return {w, h};
    case kRotateClockwise: RotateI420Clockwise(source, width, height, destination); return {h, w};
    case kFlipVertically: FlipI420Vertically(source, width, height, destination); return {w, h};
    case kRotateCounterClockwise: RotateI420CounterClockwise(source, width, height, destination); return {h, w};
    default: return {0, 0};
  }
}

}  // namespace av
}  // namespace quillon
