// Frames as decoders give them (rows at a stride, NV12) packed into the
// contiguous I420 picture that the view takes, in one pass over the bytes.
#ifndef VUROZIZI3R_C_API_PLANE_PACKING_H_
#define VUROZIZI3R_C_API_PLANE_PACKING_H_

#include <cstddef>
#include <cstdint>

namespace quillon {
namespace av {

// The planes of one picture: pointers and strides in bytes. I420 uses all
// three; NV12 uses the first two (Y, interleaved UV).
struct PlaneSet {
  const std::uint8_t* planes[3];
  std::int32_t strides[3];
};

// True when the I420 planes already are one packed picture: strides of
// width, width/2, width/2 and each plane directly after the one before.
bool IsPackedI420(const PlaneSet& source, std::int32_t width,
                  std::int32_t height);

// Writes width x height I420 (even sizes, strides at least the row widths)
// into `destination`, which holds width * height * 3/2 bytes.
void PackI420(const PlaneSet& source, std::uint8_t* destination,
              std::int32_t width, std::int32_t height);
void PackNv12(const PlaneSet& source, std::uint8_t* destination,
              std::int32_t width, std::int32_t height);

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_C_API_PLANE_PACKING_H_
