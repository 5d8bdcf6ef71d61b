/*
 * Repacks a tightly packed I420 picture into a YV12 picture that has its own pitch. The plane
 * positions on both sides are worked out first, then the kernels copy luma, V and U in the order
 * they lie in the target. One streaming choice, made from the whole picture's size, holds for
 * every copy.
 */
#include "pixels/yv12_copy.h"

#include <cassert>
#include <cstddef>

#include "layout/i420.h"
#include "pixels/kernels.h"

namespace quillon {
namespace av {

void CopyI420ToYv12(const std::uint8_t* source, std::int32_t width,
                    std::int32_t height, const Yv12Picture& target) {
  assert(width >= 0 && height >= 0 && width % 2 == 0 && height % 2 == 0);
  assert(target.pitch >= width);
  if (width == 0 || height == 0) return;
  const I420Planes in = I420PlanesOf(static_cast<std::size_t>(width),
                                     static_cast<std::size_t>(height));
  // For a pitch of 64 and 48 rows, V starts at byte 3072 and U 768 bytes after it.
  const Yv12Planes out = PlanesOf(target, in.height);
  const bool streaming = in.bytes > kStreamingCopyBytes;
  const PixelKernels& kernels = Kernels();

  const PlaneTarget luma{out.y, static_cast<std::ptrdiff_t>(out.pitch)};
  kernels.copy_plane(source, static_cast<std::ptrdiff_t>(in.width), &luma, 1,
                     in.width, in.height, streaming);
  // YV12 holds V before U; I420 holds U first.
  const std::uint8_t* source_u = source + in.u_offset;
  const std::uint8_t* source_v = source + in.v_offset;
  // With an odd pitch of 5, chroma rows start at 0, 2, 5 and 7, which no single step describes, so
  // each row is placed on its own.
  if (out.pitch % 2 == 0) {
    const auto step = static_cast<std::ptrdiff_t>(out.pitch / 2);
    const PlaneTarget v{out.v, step};
    const PlaneTarget u{out.u, step};
    const auto source_step = static_cast<std::ptrdiff_t>(in.chroma_width);
    kernels.copy_plane(source_v, source_step, &v, 1, in.chroma_width,
                       in.chroma_height, streaming);
    kernels.copy_plane(source_u, source_step, &u, 1, in.chroma_width,
                       in.chroma_height, streaming);
  } else {
    for (std::size_t r = 0; r < in.chroma_height; ++r) {
      kernels.copy_bytes(out.ChromaRow(out.v, r),
                         source_v + r * in.chroma_width, in.chroma_width,
                         streaming);
    }
    for (std::size_t r = 0; r < in.chroma_height; ++r) {
      kernels.copy_bytes(out.ChromaRow(out.u, r),
                         source_u + r * in.chroma_width, in.chroma_width,
                         streaming);
    }
  }
  // Comes after the last plane, so one call finishes all the streamed copies.
  if (streaming) kernels.finish_streaming();
}

}  // namespace av
}  // namespace quillon
