/* vurozizi3r_c.h as a strict C99 compiler reads it: every type and function
 * named once, so a C++ construct or a missing declaration fails the build. */
#include <vurozizi3r/vurozizi3r_c.h>

/* An array type of size -1 does not compile, which gives C99 a compile-time assertion: seven
   four-byte fields make 28, and padding or an added field turns into an error here. */
typedef char layout_is_28_bytes[sizeof(vz_layout) == 28 ? 1 : -1];
typedef char stats_is_44_bytes[sizeof(vz_stats) == 44 ? 1 : -1];
typedef char subview_stats_is_20_bytes[sizeof(vz_subview_stats) == 20 ? 1 : -1];
/* Passes for minor version 2 and above, so a later minor version keeps compiling. */
typedef char version_is_1_2[VZ_VERSION_MINOR >= 2 ? 1 : -1];

int header_check(void* window) {
  vz_view* view = 0;
  vz_layout layout = {VZ_RENDER_FILL, 0, 0, 0, 16, 16, 0};
  vz_frame frame = {VZ_FORMAT_NV12, 16, 16, VZ_ROTATE_0, {0, 0, 0}, {16, 16, 0}};
  char key[8];
  /* Four bytes for each of 16 x 16 pixels; vz_snapshot below gets the matching row stride, 16 * 4
     = 64. */
  unsigned char pixels[16 * 16 * 4];
  uint32_t length = 0, count = 0;
  int32_t type = 0, has = 0, next_ms = 0;
  /* The first field states how large the caller's struct is; the other ten start at zero. */
  vz_stats stats = {sizeof(vz_stats), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  vz_subview_stats subview = {sizeof(vz_subview_stats), 0, 0, 0, 0};
  vz_result result = vz_create(&view);
  (void)sizeof(layout_is_28_bytes);
  (void)sizeof(stats_is_44_bytes);
  (void)sizeof(subview_stats_is_20_bytes);
  (void)sizeof(version_is_1_2);
  layout.render_mode = VZ_RENDER_COVER;
  frame.rotation = VZ_ROTATE_FLIP | VZ_MIRROR;
  result |= vz_attach_window(view, window);
  result |= vz_set_background_color(view, 0xFF000000u);
  result |= vz_set_subview(view, "k", 1, 0, &layout, 1);
  result |= vz_has_subview(view, "k", 1, 0, &has);
  result |= vz_subview_count(view, &count);
  result |= vz_get_subview(view, 0, key, sizeof key, &length, &type, &layout);
  result |= vz_draw_frame(view, "k", 1, 0, &frame);
  result |= vz_refresh(view);
  result |= vz_poll(view, &next_ms);
  result |= vz_get_stats(view, &stats);
  result |= vz_get_subview_stats(view, "k", 1, 0, &subview);
  result |= vz_set_draw_path(view, VZ_PATH_SHADER);
  result |= vz_set_subview_color(view, "k", 1, 0, VZ_MATRIX_BT709, VZ_RANGE_FULL);
  result |= vz_snapshot(view, pixels, 16 * 4, 16, 16);
  /* Names the constants that no call above uses. The & and | just make one integer expression of
     them, and its value means nothing. */
  result |= VZ_ERROR_BAD_VALUE & (VZ_PATH_AUTO | VZ_PATH_SURFACE | VZ_MATRIX_AUTO |
                                  VZ_MATRIX_BT601 | VZ_RANGE_LIMITED);
  result |= vz_remove_subview(view, "k", 1, 0, 0);
  result |= vz_remove_all_subviews(view, 0);
  result |= vz_release_resources(view);
  vz_destroy(view);
  return (int)result + (int)vz_check_d3d() + (int)vz_version() +
         (vz_result_text(VZ_OK) != 0);
}
