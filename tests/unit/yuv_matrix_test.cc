// The shader path's colour: the matrix a picture gets, the constants, and the
// colours they give for known YUV values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "model/yuv_matrix.h"

namespace {

using quillon::av::ResolveMatrix;
using quillon::av::ShaderConstants;
using quillon::av::YuvMatrix;
using quillon::av::YuvRange;
using quillon::av::YuvToRgbConstants;

// Auto picks BT.709 from a width of 1280 or a height above 576; either is enough. The rows sit on
// both sides of each limit in even sizes: 1278 and 1280 wide, 576 and 578 high.
TEST(YuvMatrixTest, AutoIsBt709FromHdSizesOn) {
  struct Case {
    std::uint32_t width, height;
    YuvMatrix resolved;
  };
  const Case cases[] = {
      {640, 480, YuvMatrix::kBt601},   {720, 576, YuvMatrix::kBt601},
      {720, 578, YuvMatrix::kBt709},   {1278, 576, YuvMatrix::kBt601},
      {1280, 2, YuvMatrix::kBt709},    {1920, 1080, YuvMatrix::kBt709},
      {480, 640, YuvMatrix::kBt709},   // a portrait phone stream, as sent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    EXPECT_EQ(ResolveMatrix(YuvMatrix::kAuto, c.width, c.height), c.resolved);
    // A matrix that is asked for by name is kept whatever the size.
    EXPECT_EQ(ResolveMatrix(YuvMatrix::kBt601, c.width, c.height), YuvMatrix::kBt601);
    EXPECT_EQ(ResolveMatrix(YuvMatrix::kBt709, c.width, c.height), YuvMatrix::kBt709);
  }
}

// What the shaders compute from the constants, in bytes rounded as the
// render target stores them.
int Channel(const ShaderConstants& k, int row, int y, int u, int v) {
  // Row 0 holds the offsets added to Y, U and V; rows 1 to 3 hold the weights for red, green and
  // blue.
  const double yuv[3] = {y / 255.0 + k.c[0][0], u / 255.0 + k.c[0][1], v / 255.0 + k.c[0][2]};
  const double value = k.c[row][0] * yuv[0] + k.c[row][1] * yuv[1] + k.c[row][2] * yuv[2];
  // The clamp comes before the rounding. The red bar's green is about 75.7 + 14.9 - 91.1 = -0.5
  // and ends as 0, while its red, 75.7 + 178.8 = 254.4, rounds to 254.
  return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

// Against the published coefficients (Rec. 601 and 709, studio and full
// swing) and colours the formulas give.
TEST(YuvMatrixTest, TheConstantsGiveTheStandardsColours) {
  struct Case {
    const char* name;
    YuvMatrix matrix;
    YuvRange range;
    double y_scale, rv, gu, gv, bu;
    int y, u, v, r, g, b;
  };
  // Limited range stretches 219 luma steps to 255, hence 255 / 219 = 1.164383, and chroma by 255 /
  // 224: 1.402 becomes 1.596027. Full range uses the plain coefficients.
  const Case cases[] = {
      {"601 limited, red bar", YuvMatrix::kBt601, YuvRange::kLimited, 1.164383, 1.596027,
       -0.391762, -0.812968, 2.017232, 81, 90, 240, 254, 0, 0},
      {"601 limited, black", YuvMatrix::kBt601, YuvRange::kLimited, 1.164383, 1.596027,
       -0.391762, -0.812968, 2.017232, 16, 128, 128, 0, 0, 0},
      {"601 limited, white", YuvMatrix::kBt601, YuvRange::kLimited, 1.164383, 1.596027,
       -0.391762, -0.812968, 2.017232, 235, 128, 128, 255, 255, 255},
      {"709 limited, green", YuvMatrix::kBt709, YuvRange::kLimited, 1.164383, 1.792741,
       -0.213249, -0.532909, 2.112402, 173, 42, 26, 0, 255, 1},
      {"601 full, grey", YuvMatrix::kBt601, YuvRange::kFull, 1.0, 1.402, -0.344136,
       -0.714136, 1.772, 128, 128, 128, 128, 128, 128},
      {"709 full, blue", YuvMatrix::kBt709, YuvRange::kFull, 1.0, 1.5748, -0.187324,
       -0.468124, 1.8556, 18, 255, 116, 0, 0, 254},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ShaderConstants k = YuvToRgbConstants(c.matrix, c.range);
    // The table gives at most six decimals, so the tolerance has to allow for their rounding.
    constexpr double kClose = 5e-6;
    EXPECT_NEAR(k.c[1][0], c.y_scale, kClose);
    EXPECT_NEAR(k.c[1][1], 0.0, kClose);
    EXPECT_NEAR(k.c[1][2], c.rv, kClose);
    EXPECT_NEAR(k.c[2][1], c.gu, kClose);
    EXPECT_NEAR(k.c[2][2], c.gv, kClose);
    EXPECT_NEAR(k.c[3][1], c.bu, kClose);
    EXPECT_NEAR(k.c[3][2], 0.0, kClose);
    // The chroma centre is 128 in both ranges. The luma offset is not compared by itself; the
    // limited rows test it through black, 16 to 0, and white, 235 to 255.
    EXPECT_NEAR(k.c[0][1], -128.0 / 255.0, kClose);
    // The colours also cover the luma weights of green and blue, which have no comparison of their
    // own above.
    EXPECT_EQ(Channel(k, 1, c.y, c.u, c.v), c.r);
    EXPECT_EQ(Channel(k, 2, c.y, c.u, c.v), c.g);
    EXPECT_EQ(Channel(k, 3, c.y, c.u, c.v), c.b);
  }
}

}  // namespace
