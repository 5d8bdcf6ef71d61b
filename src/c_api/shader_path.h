// The shader path: each sub-view's planes in dynamic textures of the
// picture's size as sent, filled through DISCARD locks in the pass that
// keeps the picture, and one quad per sub-view whose texture coordinates
// turn, mirror, crop and clip it, converted to RGB by a ps_2_0 shader with
// the sub-view's matrix and range.
#ifndef VUROZIZI3R_C_API_SHADER_PATH_H_
#define VUROZIZI3R_C_API_SHADER_PATH_H_

#include <memory>

#include "d3d/draw_path.h"

namespace quillon {
namespace av {

std::unique_ptr<DrawPath> MakeShaderPath();

// Whether the default adapter can draw through the shader path: Direct3D 9,
// ps_2_0, dynamic L8 and A8L8 textures of any size.
bool ShaderPathAvailable();

// The texture coordinates (u, v), in the picture as sent, of the point
// (s, t) of the picture drawn (turned by `turn`, then mirrored), all in
// [0, 1] from the top-left.
struct TexturePoint {
  double u;
  double v;
};
TexturePoint PointOfTurnedPicture(std::uint32_t turn, bool mirror, double s,
                                  double t);

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_C_API_SHADER_PATH_H_
