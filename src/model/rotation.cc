/*
 * Turns packed I420 pictures into a retained buffer and, on request, into a YV12 surface as well.
 * RotatedSize is the gate: both full versions of the apply functions call it first and stop on 0 x
 * 0, so bad arguments leave both outputs untouched. After it, an unturned, unmirrored frame is
 * copied whole, and other frames go through TurnI420. The surface variant fills both outputs in
 * one pass when the pitch allows it, and otherwise falls back to the plain variant. The overloads
 * without a mirror argument pass false on.
 */
#include "model/rotation.h"

#include <cstddef>

#include "layout/i420.h"
#include "pixels/i420_turn.h"
#include "pixels/kernels.h"

namespace quillon {
namespace av {
namespace {

// Code 0's copy of `count` bytes, the surplus beyond the picture included.
void CopyAll(const std::uint8_t* source, std::size_t count,
             std::uint8_t* destination) {
  const PixelKernels& kernels = Kernels();
  const bool streaming = count > kStreamingCopyBytes;
  kernels.copy_bytes(destination, source, count, streaming);
  // Streaming stores are weakly ordered, so they are finished here, before the caller goes on to
  // use or hand over the buffer.
  if (streaming) kernels.finish_streaming();
}

// The cast relies on Turn's values matching the rotation codes; RotatedSize tests the range before
// any code reaches it.
Turn TurnOf(std::uint32_t rotation) { return static_cast<Turn>(rotation); }

}  // namespace

// This function and the two like it go to TurnI420 without RotatedSize's checks, so the sizes and
// pointers are the caller's to get right.
void RotateI420Clockwise(const std::uint8_t* source, std::int32_t width,
                         std::int32_t height, std::uint8_t* destination) {
  TurnI420(Turn::kClockwise, false, source, width, height, destination,
           nullptr);
}

void FlipI420Vertically(const std::uint8_t* source, std::int32_t width,
                        std::int32_t height, std::uint8_t* destination) {
  TurnI420(Turn::kFlip, false, source, width, height, destination, nullptr);
}

void RotateI420CounterClockwise(const std::uint8_t* source,
                                std::int32_t width, std::int32_t height,
                                std::uint8_t* destination) {
  TurnI420(Turn::kCounterClockwise, false, source, width, height, destination,
           nullptr);
}

PictureSize RotatedSize(std::uint32_t rotation, const std::uint8_t* source,
                        std::uint32_t data_size, std::int32_t width,
                        std::int32_t height, const std::uint8_t* destination) {
  if (rotation > kRotateCounterClockwise || source == nullptr ||
      destination == nullptr || !IsWholeI420(width, height, data_size)) {
    return {0, 0};
  }
  const std::uint32_t w = static_cast<std::uint32_t>(width);
  const std::uint32_t h = static_cast<std::uint32_t>(height);
  // A 640 x 480 frame answers 480 x 640 for code 1 or 3, and 640 x 480 for code 0 or 2.
  return SwapsSides(TurnOf(rotation)) ? PictureSize{h, w} : PictureSize{w, h};
}

PictureSize ApplyRotation(std::uint32_t rotation, const std::uint8_t* source,
                          std::uint32_t data_size, std::int32_t width,
                          std::int32_t height, std::uint8_t* destination) {
  return ApplyRotation(rotation, source, data_size, width, height, destination,
                       false);
}

PictureSize ApplyRotation(std::uint32_t rotation, const std::uint8_t* source,
                          std::uint32_t data_size, std::int32_t width,
                          std::int32_t height, std::uint8_t* destination,
                          bool mirror) {
  const PictureSize size =
      RotatedSize(rotation, source, data_size, width, height, destination);
  // An accepted picture has a positive width, so zero here can only mean a refusal.
  if (size.width == 0) return size;
  // A plain copy cannot reverse rows, so a mirrored code 0 takes the turning path and leaves the
  // surplus behind.
  if (rotation == kRotate0 && !mirror) {
    CopyAll(source, data_size, destination);
  } else {
    TurnI420(TurnOf(rotation), mirror, source, width, height, destination,
             nullptr);
  }
  return size;
}

PictureSize ApplyRotationAndCopyToYv12(std::uint32_t rotation,
                                       const std::uint8_t* source,
                                       std::uint32_t data_size,
                                       std::int32_t width, std::int32_t height,
                                       std::uint8_t* destination,
                                       const Yv12Picture& surface) {
  return ApplyRotationAndCopyToYv12(rotation, source, data_size, width,
                                    height, destination, surface, false);
}

PictureSize ApplyRotationAndCopyToYv12(std::uint32_t rotation,
                                       const std::uint8_t* source,
                                       std::uint32_t data_size,
                                       std::int32_t width, std::int32_t height,
                                       std::uint8_t* destination,
                                       const Yv12Picture& surface,
                                       bool mirror) {
  const PictureSize size =
      RotatedSize(rotation, source, data_size, width, height, destination);
  if (size.width == 0) return size;
  const auto out_width = static_cast<std::int32_t>(size.width);
  // The pitch is held against the turned width: 640 x 480 under code 1 needs 480 bytes a row, not
  // 640.
  if (surface.bits == nullptr || surface.pitch < out_width) {
    // The surface takes nothing, as the upload would not.
    return ApplyRotation(rotation, source, data_size, width, height,
                         destination, mirror);
  }
  if (surface.pitch % 2 != 0) {
    // Chroma rows of an odd pitch are not a whole step apart: two passes.
    ApplyRotation(rotation, source, data_size, width, height, destination,
                  mirror);
    // Reads the turned picture back from the retained buffer, so it must follow the call that
    // fills it.
    CopyI420ToYv12(destination, out_width,
                   static_cast<std::int32_t>(size.height), surface);
    return size;
  }
  TurnI420(TurnOf(rotation), mirror, source, width, height, destination,
           &surface);
  if (rotation == kRotate0 && !mirror) {
    // The surplus beyond the picture goes to the retained buffer only.
    const auto picture = static_cast<std::size_t>(I420Bytes(
        static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)));
    // The subtraction cannot wrap, since RotatedSize refused any data_size below the picture. For
    // 640 x 480 the picture is 460800 bytes, so a data_size of 461000 copies 200 bytes from that
    // offset, and an exact size copies none.
    CopyAll(source + picture, data_size - picture, destination + picture);
  }
  return size;
}

}  // namespace av
}  // namespace quillon
