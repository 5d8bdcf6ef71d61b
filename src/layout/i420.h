// The layout of a tightly packed I420 picture, below both the model and the
// pixel kernels: its size rule (in 64-bit arithmetic, so that no 32-bit size
// can overflow it) and where its planes lie.
#ifndef VUROZIZI3R_LAYOUT_I420_H_
#define VUROZIZI3R_LAYOUT_I420_H_

#include <cstddef>
#include <cstdint>

namespace quillon {
namespace av {

// Bytes of a tightly packed I420 picture, for non-negative sizes: W x H luma
// plus two chroma planes of (W/2) x (H/2). At most 2^62 + 2^61 for 32-bit
// sizes.
constexpr std::uint64_t I420Bytes(std::uint64_t width, std::uint64_t height) {
  return width * height + 2 * ((width / 2) * (height / 2));
}

// The planes of a tightly packed I420 picture of width x height (even
// sizes): Y, then U, then V, each chroma plane (width/2) x (height/2).
struct I420Planes {
  std::size_t width, height;                // luma
  std::size_t chroma_width, chroma_height;  // half of each
  std::size_t u_offset, v_offset;
  std::size_t bytes;  // I420Bytes
};

// For a picture that fits in memory (its bytes fit in size_t).
constexpr I420Planes I420PlanesOf(std::size_t width, std::size_t height) {
  const std::size_t chroma = (width / 2) * (height / 2);
  return {width,          height,         width / 2,
          height / 2,     width * height, width * height + chroma,
          static_cast<std::size_t>(I420Bytes(width, height))};
}

// A picture that every copy of the frame path can handle without reading or
// writing past a buffer: positive even sizes and at least a whole I420
// picture in `size_in_bytes`.
constexpr bool IsWholeI420(std::int32_t width, std::int32_t height,
                           std::uint64_t size_in_bytes) {
  return width > 0 && height > 0 && width % 2 == 0 && height % 2 == 0 &&
         I420Bytes(static_cast<std::uint64_t>(width),
                   static_cast<std::uint64_t>(height)) <= size_in_bytes;
}

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_LAYOUT_I420_H_
