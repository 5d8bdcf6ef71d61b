/*
 * Turns a picture's size into a concrete matrix, then derives the shader's offsets and rows from
 * two luma weights and the range, keeping no state between calls.
 */
#include "model/yuv_matrix.h"

namespace quillon {
namespace av {

YuvMatrix ResolveMatrix(YuvMatrix matrix, std::uint32_t width, std::uint32_t height) {
  if (matrix != YuvMatrix::kAuto) return matrix;
  // Either side alone is enough: 640 x 640 gets BT.709.
  return width >= 1280 || height > 576 ? YuvMatrix::kBt709 : YuvMatrix::kBt601;
}

ShaderConstants YuvToRgbConstants(YuvMatrix matrix, YuvRange range) {
  // The luma weights of red and blue; green's is what is left.
  const bool bt709 = matrix == YuvMatrix::kBt709;
  const double kr = bt709 ? 0.2126 : 0.299;
  const double kb = bt709 ? 0.0722 : 0.114;
  const double kg = 1.0 - kr - kb;
  const bool full = range == YuvRange::kFull;
  const double y_scale = full ? 1.0 : 255.0 / 219.0;
  const double c_scale = full ? 1.0 : 255.0 / 224.0;
  const double y_offset = full ? 0.0 : -16.0 / 255.0;
  // Neutral chroma is byte 128 in both ranges, so this offset ignores `full`.
  const double c_offset = -128.0 / 255.0;
  const double rv = 2.0 * (1.0 - kr) * c_scale;
  const double bu = 2.0 * (1.0 - kb) * c_scale;
  // Green follows from Y = kr R + kg G + kb B, so grey (U and V zero after the offsets) gives
  // equal R, G and B.
  const double gu = -bu * kb / kg;
  const double gv = -rv * kr / kg;
  const double rows[4][4] = {{y_offset, c_offset, c_offset, 0.0},
                             {y_scale, 0.0, rv, 0.0},
                             {y_scale, gu, gv, 0.0},
                             {y_scale, bu, 0.0, 0.0}};
  ShaderConstants constants{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) constants.c[i][j] = static_cast<float>(rows[i][j]);
  }
  return constants;
}

}  // namespace av
}  // namespace quillon
