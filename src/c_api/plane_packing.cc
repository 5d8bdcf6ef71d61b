/*
 * Turns a picture's separate planes into one contiguous I420 block: Y, then U, then V, with no
 * gaps between rows. A caller can first ask whether the planes already lie that way and skip the
 * copy. Both packers find U and V from the size alone and copy luma alike; they differ in chroma,
 * which is either copied plane by plane or split from interleaved pairs row by row.
 */
#include "c_api/plane_packing.h"

#include "c_api/nv12_deinterleave.h"
#include "layout/i420.h"
#include "pixels/kernels.h"

namespace quillon {
namespace av {
namespace {

// Widens each factor before multiplying, so the product is formed in size_t rather than in 32-bit
// int.
std::size_t Bytes(std::int32_t width, std::int32_t height) {
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

// A plane of rows one stride apart into rows one width apart, with the
// chosen set's row copy.
void CopyPlane(const PixelKernels& kernels, const std::uint8_t* source,
               std::int32_t source_stride, std::uint8_t* destination,
               std::int32_t width, std::int32_t height, bool streaming) {
  const PlaneTarget target{destination, width};
  kernels.copy_plane(source, source_stride, &target, 1,
                     static_cast<std::size_t>(width),
                     static_cast<std::size_t>(height), streaming);
}

// Pictures too large for the caches go around them, as in the view's copies.
bool Streaming(std::int32_t width, std::int32_t height) {
  // Judged on the whole picture, so its small chroma planes are copied the same way as its luma.
  return I420Bytes(static_cast<std::uint64_t>(width),
                   static_cast<std::uint64_t>(height)) > kStreamingCopyBytes;
}

}  // namespace

bool IsPackedI420(const PlaneSet& source, std::int32_t width,
                  std::int32_t height) {
  const std::int32_t chroma_width = width / 2;
  if (source.strides[0] != width || source.strides[1] != chroma_width ||
      source.strides[2] != chroma_width) {
    return false;
  }
  // Compared as integers, since the planes may belong to unrelated buffers. For 4x2, U must start
  // 8 bytes after Y and V 2 bytes after U; a plane lying before its predecessor wraps to a huge
  // difference and fails.
  const auto y = reinterpret_cast<std::uintptr_t>(source.planes[0]);
  const auto u = reinterpret_cast<std::uintptr_t>(source.planes[1]);
  const auto v = reinterpret_cast<std::uintptr_t>(source.planes[2]);
  return u - y == Bytes(width, height) &&
         v - u == Bytes(chroma_width, height / 2);
}

void PackI420(const PlaneSet& source, std::uint8_t* destination,
              std::int32_t width, std::int32_t height) {
  const PixelKernels& kernels = Kernels();
  const bool streaming = Streaming(width, height);
  const std::int32_t chroma_width = width / 2;
  const std::int32_t chroma_height = height / 2;
  std::uint8_t* u = destination + Bytes(width, height);
  std::uint8_t* v = u + Bytes(chroma_width, chroma_height);
  CopyPlane(kernels, source.planes[0], source.strides[0], destination, width,
            height, streaming);
  CopyPlane(kernels, source.planes[1], source.strides[1], u, chroma_width,
            chroma_height, streaming);
  CopyPlane(kernels, source.planes[2], source.strides[2], v, chroma_width,
            chroma_height, streaming);
  // Once, after the last plane: all three copies may have streamed.
  if (streaming) kernels.finish_streaming();
}

void PackNv12(const PlaneSet& source, std::uint8_t* destination,
              std::int32_t width, std::int32_t height) {
  const PixelKernels& kernels = Kernels();
  const DeinterleaveRowFunction deinterleave_row = ChosenDeinterleaveRow();
  const bool streaming = Streaming(width, height);
  const std::int32_t chroma_width = width / 2;
  const std::int32_t chroma_height = height / 2;
  std::uint8_t* u = destination + Bytes(width, height);
  std::uint8_t* v = u + Bytes(chroma_width, chroma_height);
  CopyPlane(kernels, source.planes[0], source.strides[0], destination, width,
            height, streaming);
  // Only luma is streamed, so streaming ends here, before the chroma rows are split by a kernel
  // that takes no streaming flag.
  if (streaming) kernels.finish_streaming();
  for (std::int32_t row = 0; row < chroma_height; ++row) {
    // The source advances by its own stride, U and V by the packed chroma width; planes[2] is
    // never read, so it may be null.
    deinterleave_row(source.planes[1] +
                        static_cast<std::size_t>(source.strides[1]) * row,
                    u + Bytes(chroma_width, row), v + Bytes(chroma_width, row),
                    static_cast<std::size_t>(chroma_width));
  }
}

}  // namespace av
}  // namespace quillon
