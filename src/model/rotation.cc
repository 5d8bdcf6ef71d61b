#include "model/rotation.h"

#include <algorithm>
#include <cstddef>

#include "model/i420.h"
#include "pixels/kernels.h"

namespace quillon {
namespace av {
namespace {

// The three planes of a tightly packed I420 buffer.
struct Planes {
  std::size_t width;         // luma
  std::size_t height;
  std::size_t chroma_width;  // width / 2
  std::size_t chroma_height;
  std::size_t u_offset;
  std::size_t v_offset;
  std::size_t bytes;  // the whole picture
  bool streaming;  // too large to stay in cache
};

Planes PlanesOf(std::int32_t width, std::int32_t height) {
  Planes p{};
  p.width = static_cast<std::size_t>(width);
  p.height = static_cast<std::size_t>(height);
  p.chroma_width = p.width / 2;
  p.chroma_height = p.height / 2;
  p.u_offset = p.width * p.height;
  p.v_offset = p.u_offset + p.chroma_width * p.chroma_height;
  p.bytes = p.v_offset + p.chroma_width * p.chroma_height;
  p.streaming = p.bytes > kStreamingCopyBytes;
  return p;
}

// One plane of the output (rows packed) and, when the picture also goes to a
// surface, the same plane there, its rows `surface_step` apart.
struct PlaneOut {
  std::uint8_t* bits;
  std::uint8_t* surface_bits;  // null: the output alone
  std::ptrdiff_t surface_step;
};

// Source columns per strip of a quarter turn that also goes to a surface:
// the strip's output rows (64 x the plane's height) stay in the second-level
// cache between the transpose and their copy into the surface. Storing every
// transposed block into both at once measured slower than the two steps it
// replaces (twice the rows written per block); 32- and 128-column strips
// measured no better than 64.
constexpr std::size_t kStripColumns = 64;

// Writes one w x h input plane turned by `code` (1 to 3, or 0 as a plane
// copy) into the output and, when given, the surface.
void TurnPlane(const PixelKernels& kernels, std::uint32_t code,
               const std::uint8_t* in, std::size_t w, std::size_t h,
               const PlaneOut& out, bool streaming) {
  if (w == 0 || h == 0) return;
  const auto step = static_cast<std::ptrdiff_t>(w);
  if (code == kRotate0 || code == kFlipVertically) {
    // Flip: output row r is input row h-1-r.
    const PlaneTarget targets[2] = {{out.bits, step},
                                    {out.surface_bits, out.surface_step}};
    const std::size_t count = out.surface_bits != nullptr ? 2 : 1;
    if (code == kFlipVertically) {
      kernels.copy_plane(in + (h - 1) * w, -step, targets, count, w, h,
                         streaming);
    } else {
      kernels.copy_plane(in, step, targets, count, w, h, streaming);
    }
    return;
  }
  // Clockwise: output row y is input column y read from the bottom up, a
  // transpose of the plane read from its last row to its first.
  // Counter-clockwise: output row y is input column w-1-y read top down, a
  // transpose written from the output's last row to its first.
  const bool clockwise = code == kRotateClockwise;
  const std::uint8_t* source = clockwise ? in + (h - 1) * w : in;
  const std::ptrdiff_t source_step = clockwise ? -step : step;
  const auto out_step = static_cast<std::ptrdiff_t>(h);
  // Output row of source column c.
  const auto row_of = [&](std::size_t c) { return clockwise ? c : w - 1 - c; };
  const std::ptrdiff_t direction = clockwise ? 1 : -1;
  if (out.surface_bits == nullptr) {
    const PlaneTarget target{out.bits + row_of(0) * h, direction * out_step};
    kernels.transpose_plane(source, source_step, target, w, h, streaming);
    return;
  }
  for (std::size_t strip = 0; strip < w; strip += kStripColumns) {
    // The last strip is moved back to end at w (its overlap is written again
    // with the same bytes), so no strip is narrower than a block.
    const std::size_t columns = w < kStripColumns ? w : kStripColumns;
    const std::size_t c = strip + columns <= w ? strip : w - columns;
    const PlaneTarget target{out.bits + row_of(c) * h, direction * out_step};
    kernels.transpose_plane(source + c, source_step, target, columns, h,
                            streaming);
    const std::size_t first_row = clockwise ? c : w - c - columns;
    const PlaneTarget surface{
        out.surface_bits + static_cast<std::ptrdiff_t>(first_row) * out.surface_step,
        out.surface_step};
    kernels.copy_plane(out.bits + first_row * h, out_step, &surface, 1, h,
                       columns, streaming);
  }
}

// Codes 0 to 3 on Y, then U, then V; every plane keeps its offset, only its
// row length changes. With `surface`, each plane also goes to the YV12
// picture's plane (V before U, at half the pitch, which is even).
void TurnPicture(std::uint32_t code, const std::uint8_t* source,
                 std::int32_t width, std::int32_t height,
                 std::uint8_t* destination, const Yv12Picture* surface) {
  if (width <= 0 || height <= 0) return;
  const Planes p = PlanesOf(width, height);
  const PixelKernels& kernels = Kernels();
  const bool turned = code == kRotateClockwise || code == kRotateCounterClockwise;
  PlaneOut y{destination + 0, nullptr, 0};
  PlaneOut u{destination + p.u_offset, nullptr, 0};
  PlaneOut v{destination + p.v_offset, nullptr, 0};
  if (surface != nullptr) {
    const std::size_t pitch = static_cast<std::size_t>(surface->pitch);
    const std::size_t rows = turned ? p.width : p.height;
    y.surface_bits = surface->bits;
    y.surface_step = static_cast<std::ptrdiff_t>(pitch);
    v.surface_bits = surface->bits + pitch * rows;
    v.surface_step = static_cast<std::ptrdiff_t>(pitch / 2);
    u.surface_bits = v.surface_bits + (pitch * rows) / 4;
    u.surface_step = v.surface_step;
  }
  TurnPlane(kernels, code, source, p.width, p.height, y, p.streaming);
  TurnPlane(kernels, code, source + p.u_offset, p.chroma_width,
            p.chroma_height, u, p.streaming);
  TurnPlane(kernels, code, source + p.v_offset, p.chroma_width,
            p.chroma_height, v, p.streaming);
  if (p.streaming) kernels.finish_streaming();
}

// Both buffers present and a whole picture of bytes.
bool IsSafeI420(const std::uint8_t* source, std::uint32_t data_size,
                std::int32_t width, std::int32_t height,
                const std::uint8_t* destination) {
  return source != nullptr && destination != nullptr &&
         IsWholeI420(width, height, data_size);
}

// Code 0's copy of all data_size bytes, surplus included.
void CopyAll(const std::uint8_t* source, std::uint32_t data_size,
             std::uint8_t* destination) {
  const PixelKernels& kernels = Kernels();
  const bool streaming = data_size > kStreamingCopyBytes;
  kernels.copy_bytes(destination, source, data_size, streaming);
  if (streaming) kernels.finish_streaming();
}

}  // namespace

void RotateI420Clockwise(const std::uint8_t* source, std::int32_t width,
                         std::int32_t height, std::uint8_t* destination) {
  TurnPicture(kRotateClockwise, source, width, height, destination, nullptr);
}

void FlipI420Vertically(const std::uint8_t* source, std::int32_t width,
                        std::int32_t height, std::uint8_t* destination) {
  TurnPicture(kFlipVertically, source, width, height, destination, nullptr);
}

void RotateI420CounterClockwise(const std::uint8_t* source,
                                std::int32_t width, std::int32_t height,
                                std::uint8_t* destination) {
  TurnPicture(kRotateCounterClockwise, source, width, height, destination,
              nullptr);
}

PictureSize RotatedSize(std::uint32_t rotation, const std::uint8_t* source,
                        std::uint32_t data_size, std::int32_t width,
                        std::int32_t height, const std::uint8_t* destination) {
  if (rotation > kRotateCounterClockwise) return {0, 0};
  if (!IsSafeI420(source, data_size, width, height, destination)) {
    return {0, 0};
  }
  const std::uint32_t w = static_cast<std::uint32_t>(width);
  const std::uint32_t h = static_cast<std::uint32_t>(height);
  const bool turned = rotation == kRotateClockwise ||
                      rotation == kRotateCounterClockwise;
  return turned ? PictureSize{h, w} : PictureSize{w, h};
}

PictureSize ApplyRotation(std::uint32_t rotation, const std::uint8_t* source,
                          std::uint32_t data_size, std::int32_t width,
                          std::int32_t height, std::uint8_t* destination) {
  const PictureSize size =
      RotatedSize(rotation, source, data_size, width, height, destination);
  if (size.width == 0) return size;
  if (rotation == kRotate0) {
    CopyAll(source, data_size, destination);
  } else {
    TurnPicture(rotation, source, width, height, destination, nullptr);
  }
  return size;
}

PictureSize ApplyRotationAndCopyToYv12(std::uint32_t rotation,
                                       const std::uint8_t* source,
                                       std::uint32_t data_size,
                                       std::int32_t width, std::int32_t height,
                                       std::uint8_t* destination,
                                       const Yv12Picture& surface) {
  const PictureSize size =
      RotatedSize(rotation, source, data_size, width, height, destination);
  if (size.width == 0) return size;
  const auto out_width = static_cast<std::int32_t>(size.width);
  if (surface.bits == nullptr || surface.pitch < out_width) {
    // The surface takes nothing, as CopyI420ToYv12 would.
    return ApplyRotation(rotation, source, data_size, width, height,
                         destination);
  }
  if (surface.pitch % 2 != 0) {
    // Chroma rows of an odd pitch are not a whole step apart: two passes.
    ApplyRotation(rotation, source, data_size, width, height, destination);
    CopyI420ToYv12(destination, out_width,
                   static_cast<std::int32_t>(size.height), surface);
    return size;
  }
  TurnPicture(rotation, source, width, height, destination, &surface);
  if (rotation == kRotate0) {
    // The surplus beyond the picture goes to the retained buffer only.
    const std::size_t picture = PlanesOf(width, height).bytes;
    CopyAll(source + picture, data_size - static_cast<std::uint32_t>(picture),
            destination + picture);
  }
  return size;
}

namespace {

void MirrorRows(std::uint8_t* plane, std::size_t width, std::size_t height) {
  for (std::size_t row = 0; row < height; ++row) {
    std::uint8_t* line = plane + row * width;
    std::reverse(line, line + width);
  }
}

}  // namespace

PictureSize ApplyRotation(std::uint32_t rotation, const std::uint8_t* source,
                          std::uint32_t data_size, std::int32_t width,
                          std::int32_t height, std::uint8_t* destination,
                          bool mirror) {
  if (!mirror) {
    return ApplyRotation(rotation, source, data_size, width, height,
                         destination);
  }
  const PictureSize size =
      RotatedSize(rotation, source, data_size, width, height, destination);
  if (size.width == 0) return size;
  if (rotation == kRotate0) {
    CopyAll(source, static_cast<std::uint32_t>(PlanesOf(width, height).bytes),
            destination);
  } else {
    TurnPicture(rotation, source, width, height, destination, nullptr);
  }
  const std::size_t w = size.width;
  const std::size_t h = size.height;
  MirrorRows(destination, w, h);
  MirrorRows(destination + w * h, w / 2, h / 2);
  MirrorRows(destination + w * h + (w / 2) * (h / 2), w / 2, h / 2);
  return size;
}

PictureSize ApplyRotationAndCopyToYv12(std::uint32_t rotation,
                                       const std::uint8_t* source,
                                       std::uint32_t data_size,
                                       std::int32_t width, std::int32_t height,
                                       std::uint8_t* destination,
                                       const Yv12Picture& surface,
                                       bool mirror) {
  if (!mirror) {
    return ApplyRotationAndCopyToYv12(rotation, source, data_size, width,
                                      height, destination, surface);
  }
  const PictureSize size = ApplyRotation(rotation, source, data_size, width,
                                         height, destination, true);
  if (size.width != 0) {
    CopyI420ToYv12(destination, static_cast<std::int32_t>(size.width),
                   static_cast<std::int32_t>(size.height), surface);
  }
  return size;
}

}  // namespace av
}  // namespace quillon
