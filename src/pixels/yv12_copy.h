// The YV12 layout of a locked surface, and the upload's repacking of a
// tightly packed I420 picture into it.
#ifndef VUROZIZI3R_PIXELS_YV12_COPY_H_
#define VUROZIZI3R_PIXELS_YV12_COPY_H_

#include <cstddef>
#include <cstdint>

namespace quillon {
namespace av {

// A YV12 picture in memory: the first luma byte and the luma pitch; V then U
// follow the luma rows, at half the pitch.
struct Yv12Picture {
  std::uint8_t* bits;
  std::int32_t pitch;
};

// Where a YV12 picture `height` rows tall keeps its planes: V at pitch x
// height, U (pitch x height) / 4 bytes after V, chroma row r of either at
// (r x pitch) / 2 into its plane (so for an even pitch rows are pitch / 2
// apart; an odd pitch's chroma rows are not a whole step apart).
struct Yv12Planes {
  std::uint8_t* y;
  std::uint8_t* v;
  std::uint8_t* u;
  std::size_t pitch;
  std::uint8_t* ChromaRow(std::uint8_t* plane, std::size_t row) const {
    return plane + (row * pitch) / 2;
  }
};

inline Yv12Planes PlanesOf(const Yv12Picture& picture, std::size_t height) {
  const auto pitch = static_cast<std::size_t>(picture.pitch);
  std::uint8_t* v = picture.bits + pitch * height;
  return {picture.bits, v, v + (pitch * height) / 4, pitch};
}

// Copies the I420 picture at `source` (width x height) into `target`: the
// luma rows, then V, then U, each chroma row r at ChromaRow(r). Bytes of a
// row beyond its used part are never written. A size of 0 copies nothing.
// Preconditions, asserted in debug builds (UploadI420 checks what the
// device and the caller give it): width and height even and not negative,
// the pitch at least the width, and both buffers whole.
void CopyI420ToYv12(const std::uint8_t* source, std::int32_t width,
                    std::int32_t height, const Yv12Picture& target);

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_PIXELS_YV12_COPY_H_
