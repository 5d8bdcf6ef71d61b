// The YUV to RGB conversion the shader path applies: which matrix a picture
// gets, and the pixel shader constants that carry it.
#ifndef VUROZIZI3R_MODEL_YUV_MATRIX_H_
#define VUROZIZI3R_MODEL_YUV_MATRIX_H_

#include <cstdint>

namespace quillon {
namespace av {

enum class YuvMatrix : std::int32_t { kAuto = 0, kBt601 = 1, kBt709 = 2 };
enum class YuvRange : std::int32_t { kLimited = 0, kFull = 1 };

// kAuto: BT.709 for a picture (as sent) at least 1280 wide or more than 576
// high, BT.601 below; the others as they are.
YuvMatrix ResolveMatrix(YuvMatrix matrix, std::uint32_t width, std::uint32_t height);

// The shaders' constants c0 to c3 (src/d3d/shaders/yuv_shaders.h): c0 the
// offsets added to the sampled Y, U and V (each in [0, 1], the byte / 255),
// c1 to c3 the rows giving R, G and B from them. Limited range maps Y 16 to
// 235 and chroma 16 to 240 onto the full scale; full range takes Y as it is.
// `matrix` must be resolved (kBt601 or kBt709; kAuto counts as kBt601).
struct ShaderConstants {
  float c[4][4];
};
ShaderConstants YuvToRgbConstants(YuvMatrix matrix, YuvRange range);

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_MODEL_YUV_MATRIX_H_
