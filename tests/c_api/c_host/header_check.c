/* vurozizi3r_c.h as a strict C99 compiler reads it: every type and function
 * named once, so a C++ construct or a missing declaration fails the build. */
#include <vurozizi3r/vurozizi3r_c.h>

typedef char layout_is_28_bytes[sizeof(vz_layout) == 28 ? 1 : -1];

int header_check(void* window) {
  vz_view* view = 0;
  vz_layout layout = {VZ_RENDER_FILL, 0, 0, 0, 16, 16, 0};
  vz_frame frame = {VZ_FORMAT_NV12, 16, 16, VZ_ROTATE_0, {0, 0, 0}, {16, 16, 0}};
  char key[8];
  uint32_t length = 0, count = 0;
  int32_t type = 0, has = 0;
  vz_result result = vz_create(&view);
  (void)sizeof(layout_is_28_bytes);
  result |= vz_attach_window(view, window);
  result |= vz_set_background_color(view, 0xFF000000u);
  result |= vz_set_subview(view, "k", 1, 0, &layout, 1);
  result |= vz_has_subview(view, "k", 1, 0, &has);
  result |= vz_subview_count(view, &count);
  result |= vz_get_subview(view, 0, key, sizeof key, &length, &type, &layout);
  result |= vz_draw_frame(view, "k", 1, 0, &frame);
  result |= vz_refresh(view);
  result |= vz_remove_subview(view, "k", 1, 0, 0);
  result |= vz_remove_all_subviews(view, 0);
  result |= vz_release_resources(view);
  vz_destroy(view);
  return (int)result + (int)vz_check_d3d() + (int)vz_version() +
         (vz_result_text(VZ_OK) != 0);
}
