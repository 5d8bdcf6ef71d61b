#include "pixels/yv12_copy.h"

#include <cstddef>

#include "pixels/kernels.h"

namespace quillon {
namespace av {

void CopyI420ToYv12(const std::uint8_t* source, std::int32_t width,
                    std::int32_t height, const Yv12Picture& target) {
  if (width <= 0 || height <= 0 || target.pitch < width) return;
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t h = static_cast<std::size_t>(height);
  const std::size_t pitch = static_cast<std::size_t>(target.pitch);
  const std::size_t chroma_rows = h / 2;
  const std::size_t chroma_width = w / 2;
  const bool streaming = w * h + 2 * (chroma_width * chroma_rows) >
                         kStreamingCopyBytes;
  const PixelKernels& kernels = Kernels();

  const PlaneTarget luma{target.bits, static_cast<std::ptrdiff_t>(pitch)};
  kernels.copy_plane(source, static_cast<std::ptrdiff_t>(w), &luma, 1, w, h,
                     streaming);
  if (chroma_rows != 0 && chroma_width != 0) {
    // YV12 holds V before U, both at half the luma pitch; I420 holds U first.
    const std::uint8_t* source_u = source + w * h;
    const std::uint8_t* source_v = source_u + (w * h) / 4;
    std::uint8_t* target_v = target.bits + pitch * h;
    std::uint8_t* target_u = target_v + (pitch * h) / 4;
    if (w % 2 == 0 && h % 2 == 0 && pitch % 2 == 0) {
      const PlaneTarget v{target_v, static_cast<std::ptrdiff_t>(pitch / 2)};
      const PlaneTarget u{target_u, static_cast<std::ptrdiff_t>(pitch / 2)};
      const auto step = static_cast<std::ptrdiff_t>(chroma_width);
      kernels.copy_plane(source_v, step, &v, 1, chroma_width, chroma_rows,
                         streaming);
      kernels.copy_plane(source_u, step, &u, 1, chroma_width, chroma_rows,
                         streaming);
    } else {
      // Odd sizes: rows are not a whole step apart.
      for (std::size_t r = 0; r < chroma_rows; ++r) {
        kernels.copy_bytes(target_v + (r * pitch) / 2, source_v + (r * w) / 2,
                           chroma_width, streaming);
      }
      for (std::size_t r = 0; r < chroma_rows; ++r) {
        kernels.copy_bytes(target_u + (r * pitch) / 2, source_u + (r * w) / 2,
                           chroma_width, streaming);
      }
    }
  }
  if (streaming) kernels.finish_streaming();
}

}  // namespace av
}  // namespace quillon
