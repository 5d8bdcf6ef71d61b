// Rotation of tightly packed I420 frames into a sub-view's retained buffer.
#ifndef VUROZIZI3R_MODEL_ROTATION_H_
#define VUROZIZI3R_MODEL_ROTATION_H_

#include <cstdint>

#include "pixels/yv12_copy.h"

namespace quillon {
namespace av {

// Rotation codes of VideoFrame::rotation.
constexpr std::uint32_t kRotate0 = 0;
constexpr std::uint32_t kRotateClockwise = 1;
constexpr std::uint32_t kFlipVertically = 2;
constexpr std::uint32_t kRotateCounterClockwise = 3;

struct PictureSize {
  std::uint32_t width;
  std::uint32_t height;
};

// Writes the frame at `source` (data_size bytes, I420 width x height) into
// `destination` (data_size bytes) turned by `rotation`, and answers the output
// size: W x H for codes 0 and 2, H x W for 1 and 3. Code 0 copies all
// data_size bytes; codes 1 to 3 write exactly W x H x 3/2 bytes. Any other
// code, a width or height that is odd, zero or negative, or a data_size below
// W x H x 3/2 writes nothing and answers 0 x 0. The buffers must not overlap.
PictureSize ApplyRotation(std::uint32_t rotation, const std::uint8_t* source,
                          std::uint32_t data_size, std::int32_t width,
                          std::int32_t height, std::uint8_t* destination);

// The output size ApplyRotation answers for these arguments, without reading
// or writing any pixel.
PictureSize RotatedSize(std::uint32_t rotation, const std::uint8_t* source,
                        std::uint32_t data_size, std::int32_t width,
                        std::int32_t height, const std::uint8_t* destination);

// ApplyRotation that also writes the turned picture into `surface`, a YV12
// picture of the output size, in the same pass: the same bytes as
// ApplyRotation followed by CopyI420ToYv12 from `destination`. Nothing is
// written to the surface when ApplyRotation would answer 0 x 0.
PictureSize ApplyRotationAndCopyToYv12(std::uint32_t rotation,
                                       const std::uint8_t* source,
                                       std::uint32_t data_size,
                                       std::int32_t width, std::int32_t height,
                                       std::uint8_t* destination,
                                       const Yv12Picture& surface);

// The same, with `mirror` true mirroring the turned picture left to right;
// then code 0 writes exactly W x H x 3/2 bytes, not all of data_size.
PictureSize ApplyRotation(std::uint32_t rotation, const std::uint8_t* source,
                          std::uint32_t data_size, std::int32_t width,
                          std::int32_t height, std::uint8_t* destination,
                          bool mirror);
PictureSize ApplyRotationAndCopyToYv12(std::uint32_t rotation,
                                       const std::uint8_t* source,
                                       std::uint32_t data_size,
                                       std::int32_t width, std::int32_t height,
                                       std::uint8_t* destination,
                                       const Yv12Picture& surface, bool mirror);

// Each reads and writes exactly width x height x 3/2 bytes; width and height
// positive and even.
void RotateI420Clockwise(const std::uint8_t* source, std::int32_t width,
                         std::int32_t height, std::uint8_t* destination);
void FlipI420Vertically(const std::uint8_t* source, std::int32_t width,
                        std::int32_t height, std::uint8_t* destination);
void RotateI420CounterClockwise(const std::uint8_t* source,
                                std::int32_t width, std::int32_t height,
                                std::uint8_t* destination);

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_MODEL_ROTATION_H_
