// The pixel shaders that convert YUV to RGB: ps_2_0 bytecode, each array
// beside the assembly text it was made from (yuv_shaders.cc).
//
// Both sample every plane at one texture coordinate set, t0.xy, and write
// oC0 = (R, G, B, 1). I420: s0 = Y, s1 = U, s2 = V, three L8 textures. NV12:
// s0 = Y (L8), s1 = the interleaved U, V bytes as A8L8, whose L (the first
// byte in memory) is U and A is V.
//
// Constants, set with SetPixelShaderConstantF(0, constants, 4):
//   c0      = (Y offset, U offset, V offset, unused), added to the samples,
//             which are in 0..1 (byte / 255)
//   c1..c3  = the rows of the matrix M taking Y, U, V to R, G, B (w unused)
// so that rgb = M * (yuv + c0). c4 = (0, 0, 0, 1) is defined in the shaders.
// BT.601 studio range, for example: c0 = (-16, -128, -128, 0) / 255,
// c1 = (1.164, 0, 1.596), c2 = (1.164, -0.392, -0.813), c3 = (1.164, 2.017, 0).
//
// The arrays are generated from i420_to_rgb.psh and nv12_to_rgb.psh by the
// project's assembler (tools/shader_assembler): after changing a text, build
// the target regenerate_shaders of the native preset. A unit test assembles
// the texts again and fails while they and the arrays disagree.
#ifndef VUROZIZI3R_D3D_SHADERS_YUV_SHADERS_H_
#define VUROZIZI3R_D3D_SHADERS_YUV_SHADERS_H_

#include <cstddef>

#include "vurozizi3r/platform_types.h"

namespace quillon {
namespace av {

// Each shader's tokens, its token count (the end token included) and the
// text of its .psh file.
extern const DWORD kI420ToRgbShader[];
extern const std::size_t kI420ToRgbShaderTokens;
extern const char kI420ToRgbShaderText[];

extern const DWORD kNv12ToRgbShader[];
extern const std::size_t kNv12ToRgbShaderTokens;
extern const char kNv12ToRgbShaderText[];

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_D3D_SHADERS_YUV_SHADERS_H_
