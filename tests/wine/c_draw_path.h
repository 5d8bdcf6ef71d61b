// The draw path of the Wine hosts that draw through the C interface
// (vurozizi3r_c.dll): VUROZIZI3R_TEST_DRAW_PATH=shader, surface or auto makes
// every view they make draw with that path (vz_set_draw_path right after
// vz_create), so that one host's scenes run in either path; unset, a view
// keeps its default, VZ_PATH_AUTO. The hosts check vz_stats.draw_path where
// they read the counts.
#ifndef VUROZIZI3R_TESTS_WINE_C_DRAW_PATH_H_
#define VUROZIZI3R_TESTS_WINE_C_DRAW_PATH_H_

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "scene.h"
#include "vurozizi3r/vurozizi3r_c.h"
#include "yuv_reference.h"

namespace wine_host {

struct DrawPathRequest {
  bool given = false;  // false: the view's default
  std::int32_t path = VZ_PATH_AUTO;
  const char* name = "the default";
  bool valid = true;
};

inline DrawPathRequest RequestedDrawPath() {
  DrawPathRequest request;
  const char* value = std::getenv("VUROZIZI3R_TEST_DRAW_PATH");
  if (value == nullptr || *value == '\0') return request;
  request.given = true;
  request.name = value;
  if (std::strcmp(value, "shader") == 0) {
    request.path = VZ_PATH_SHADER;
  } else if (std::strcmp(value, "surface") == 0) {
    request.path = VZ_PATH_SURFACE;
  } else if (std::strcmp(value, "auto") == 0) {
    request.path = VZ_PATH_AUTO;
  } else {
    request.valid = false;
  }
  return request;
}

// Right after vz_create: the path asked for, if any. A value the hosts do
// not know fails the scene.
inline void ApplyDrawPath(Scene& s, vz_view* view) {
  static const DrawPathRequest request = RequestedDrawPath();
  if (!request.valid) {
    s.Fail(std::string("VUROZIZI3R_TEST_DRAW_PATH=") + request.name +
           " is neither shader, surface nor auto");
    return;
  }
  if (!request.given || view == nullptr) return;
  const vz_result result = vz_set_draw_path(view, request.path);
  if (result != VZ_OK) {
    s.Fail(std::string("vz_set_draw_path answered ") + vz_result_text(result));
  }
}

// The vz_stats.draw_path a view that drew must report: the path asked for;
// AUTO (and the default) is the shader path on Wine's Direct3D 9, which has
// pixel shader 2.0 and dynamic L8 and A8L8 textures.
// A scene that sets its views to the surface path whatever was asked (the
// galleries of a 32-bit host) says so here.
inline bool& SurfacePathForced() {
  static bool forced = false;
  return forced;
}

inline std::uint32_t ExpectedDrawPath() {
  return RequestedDrawPath().path == VZ_PATH_SURFACE || SurfacePathForced()
             ? VZ_PATH_SURFACE
             : VZ_PATH_SHADER;
}

// What a sub-view of the default colour (VZ_MATRIX_AUTO, VZ_RANGE_LIMITED)
// shows a picture of `colour`, width x height as sent, as in the path asked
// for: the textbook equations in the shader path, Wine's YV12 conversion in
// the surface path.
inline Rgb ShownThroughCInterface(Yuv colour, int width, int height) {
  if (ExpectedDrawPath() == VZ_PATH_SURFACE) return ShownAs(colour);
  return Converted(colour, ResolvedMatrix(VZ_MATRIX_AUTO, width, height),
                   VZ_RANGE_LIMITED);
}

inline std::uint32_t DrawPathOf(vz_view* view) {
  vz_stats stats{};
  stats.struct_size = sizeof stats;
  return vz_get_stats(view, &stats) == VZ_OK ? stats.draw_path : 0;
}

// Checks the draw path of views that drew; `where` names them in the note
// and the failure. Answers how many had another path.
inline int CheckDrawPaths(Scene& s, vz_view* const* views, std::size_t count,
                          const std::string& where) {
  const std::uint32_t expected = ExpectedDrawPath();
  int wrong = 0;
  std::uint32_t first_wrong = expected;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t path = DrawPathOf(views[i]);
    if (path != expected) {
      if (wrong == 0) first_wrong = path;
      ++wrong;
    }
  }
  s.Note(where + ": draw path " + std::to_string(wrong == 0 ? expected : first_wrong) +
         " (asked for: " + RequestedDrawPath().name + ")");
  if (wrong != 0) {
    s.Fail(where + ": " + std::to_string(wrong) + " of " + std::to_string(count) +
           " views report draw path " + std::to_string(first_wrong) + ", expected " +
           std::to_string(expected));
  }
  return wrong;
}

inline int CheckDrawPath(Scene& s, vz_view* view, const std::string& where) {
  return CheckDrawPaths(s, &view, 1, where);
}

}  // namespace wine_host

#endif  // VUROZIZI3R_TESTS_WINE_C_DRAW_PATH_H_
