// The textbook YUV to RGB equations the C interface's shader path must
// follow (vz_set_subview_color), written out per standard and range as the
// standards give them, independent of the library's own derivation.
#ifndef VUROZIZI3R_TESTS_WINE_YUV_REFERENCE_H_
#define VUROZIZI3R_TESTS_WINE_YUV_REFERENCE_H_

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "host_support.h"
#include "vurozizi3r/vurozizi3r_c.h"

namespace wine_host {

// R = s (Y - y0) + rv V', G = s (Y - y0) - gu U' - gv V', B = s (Y - y0) + bu U',
// with U' = U - 128 and V' = V - 128.
struct YuvEquations {
  double s, y0, rv, gu, gv, bu;
};

// VZ_MATRIX_AUTO as the header gives it: BT.709 for a picture, as sent, at
// least 1280 wide or more than 576 high; BT.601 below.
inline std::int32_t ResolvedMatrix(std::int32_t matrix, int width, int height) {
  if (matrix != VZ_MATRIX_AUTO) return matrix;
  return width >= 1280 || height > 576 ? VZ_MATRIX_BT709 : VZ_MATRIX_BT601;
}

inline YuvEquations EquationsOf(std::int32_t resolved_matrix, std::int32_t range) {
  const bool full = range == VZ_RANGE_FULL;
  if (resolved_matrix == VZ_MATRIX_BT709) {
    return full ? YuvEquations{1.0, 0.0, 1.5748, 0.187324, 0.468124, 1.8556}
                : YuvEquations{1.164383, 16.0, 1.792741, 0.213249, 0.532909, 2.112402};
  }
  return full ? YuvEquations{1.0, 0.0, 1.402, 0.344136, 0.714136, 1.772}
              : YuvEquations{1.164383, 16.0, 1.596027, 0.391762, 0.812968, 2.017232};
}

// R, G, B unclamped and unrounded.
inline void YuvToRgb(const YuvEquations& e, double y, double u, double v, double rgb[3]) {
  const double luma = e.s * (y - e.y0);
  u -= 128.0;
  v -= 128.0;
  rgb[0] = luma + e.rv * v;
  rgb[1] = luma - e.gu * u - e.gv * v;
  rgb[2] = luma + e.bu * u;
}

inline int ClampToByte(double value) {
  return static_cast<int>(std::lround(std::min(255.0, std::max(0.0, value))));
}

inline Rgb Converted(Yuv colour, std::int32_t resolved_matrix, std::int32_t range) {
  double rgb[3];
  YuvToRgb(EquationsOf(resolved_matrix, range), colour.y, colour.u, colour.v, rgb);
  return {ClampToByte(rgb[0]), ClampToByte(rgb[1]), ClampToByte(rgb[2])};
}

}  // namespace wine_host

#endif  // VUROZIZI3R_TESTS_WINE_YUV_REFERENCE_H_
