/* The C interface as a C host of the package uses it: vurozizi3r::c, one
 * view on the consumer's window, keys with a zero byte, listing into a small
 * buffer, strided I420 and NV12 frames, a refresh, and the codes of bad
 * input. Written in C99; reports through the consumer's ConsumerCheck. */
#include <stdlib.h>
#include <string.h>

#include <vurozizi3r/vurozizi3r_c.h>

/* Defined on the C++ side of the program; the two functions are how this C file and the host's
   main call each other. */
int ConsumerCheck(int passed, const char* what);
void CInterfaceChecks(void* window);

#define WIDTH 64
#define HEIGHT 48
/* Makes each row longer than the picture: the stride is 64 + 16 = 80 bytes, so a reader that
   ignores strides would take padding for pixels. */
#define PADDING 16

void CInterfaceChecks(void* window) {
  /* There is no terminator, so sizeof gives 7: "guest", the zero byte and the 'c'. The calls pass
     that length because strlen would stop at 5. */
  static const char kGuest[] = {'g', 'u', 'e', 's', 't', '\0', 'c'};
  /* The last value is the drawing order. The camera has 2 and the guest 1, so the guest comes
     first at index 0 although it is set second. */
  const vz_layout camera = {VZ_RENDER_FIT, 0, 16, 24, 320, 180, 2};
  const vz_layout guest = {VZ_RENDER_FILL, 0, 400, 200, 200, 120, 1};
  const int stride = WIDTH + PADDING;
  uint8_t* y = (uint8_t*)malloc((size_t)stride * HEIGHT);
  /* 80 * 24 = 1920 bytes: 24 interleaved NV12 rows, or the U and V planes of I420 side by side in
     the same rows. */
  uint8_t* uv = (uint8_t*)malloc((size_t)stride * HEIGHT / 2);
  vz_view* view = NULL;
  vz_frame frame;
  char key[16];
  uint32_t count = 0, length = 0;
  int32_t type = 0, has = 0;
  vz_layout got;

  if (!ConsumerCheck(y != NULL && uv != NULL, "C: memory for the planes")) return;
  memset(y, 0x80, (size_t)stride * HEIGHT);
  memset(uv, 0x60, (size_t)stride * HEIGHT / 2);

  ConsumerCheck(vz_version() == VZ_MAKE_VERSION(VZ_VERSION_MAJOR, VZ_VERSION_MINOR,
                                                VZ_VERSION_PATCH),
                "C: vz_version is the header's");
  ConsumerCheck(vz_check_d3d() == 1, "C: vz_check_d3d answers 1");
  if (!ConsumerCheck(vz_create(&view) == VZ_OK && view != NULL, "C: vz_create")) {
    return;
  }
  ConsumerCheck(vz_attach_window(view, NULL) == VZ_ERROR_NO_WINDOW,
                "C: attaching no window answers VZ_ERROR_NO_WINDOW");
  ConsumerCheck(vz_attach_window(view, window) == VZ_OK, "C: vz_attach_window");
  ConsumerCheck(vz_set_subview(view, "camera", 6, 1, &camera, 0) == VZ_OK &&
                    vz_set_subview(view, kGuest, sizeof kGuest, 1, &guest, 0) == VZ_OK,
                "C: two sub-views set, one key with a zero byte");
  /* Length 5 ends just before the zero byte, so a match here would mean that keys are treated as C
     strings. */
  ConsumerCheck(vz_has_subview(view, kGuest, 5, 1, &has) == VZ_OK && has == 0,
                "C: the key cut at its zero byte names no sub-view");
  ConsumerCheck(vz_subview_count(view, &count) == VZ_OK && count == 2,
                "C: vz_subview_count is 2");
  /* The key needs 7 bytes. The length is written even on this failure, which tells a caller how
     large a buffer to bring. */
  ConsumerCheck(vz_get_subview(view, 0, key, 4, &length, &type, &got) ==
                        VZ_ERROR_BUFFER_TOO_SMALL &&
                    length == sizeof kGuest,
                "C: a 4-byte buffer is too small and the length comes back");
  ConsumerCheck(vz_get_subview(view, 0, key, sizeof key, &length, &type, &got) == VZ_OK &&
                    length == sizeof kGuest && memcmp(key, kGuest, length) == 0 &&
                    type == 1 && got.x == 400 && got.z_order == 1,
                "C: sub-view 0 in drawing order is the guest, key and layout");

  memset(&frame, 0, sizeof frame);
  frame.format = VZ_FORMAT_NV12;
  frame.width = WIDTH;
  frame.height = HEIGHT;
  frame.planes[0] = y;
  frame.planes[1] = uv;
  frame.strides[0] = stride;
  frame.strides[1] = stride;
  ConsumerCheck(vz_draw_frame(view, "camera", 6, 1, &frame) == VZ_OK,
                "C: a strided NV12 frame is taken");
  frame.format = VZ_FORMAT_I420;
  /* U fills bytes 0 to 31 of each 80-byte row and V bytes 40 to 71, so both planes use the full
     stride without overlapping. */
  frame.planes[2] = uv + stride / 2;
  frame.strides[1] = stride;
  frame.strides[2] = stride;
  frame.rotation = VZ_ROTATE_90;
  ConsumerCheck(vz_draw_frame(view, kGuest, sizeof kGuest, 1, &frame) == VZ_OK,
                "C: a strided I420 frame, a quarter turn, is taken");
  /* 62 bytes cannot hold a 64-pixel luma row; the chroma strides stay valid. */
  frame.strides[0] = WIDTH - 2;
  ConsumerCheck(vz_draw_frame(view, kGuest, sizeof kGuest, 1, &frame) ==
                    VZ_ERROR_BAD_STRIDE,
                "C: a stride below the width answers VZ_ERROR_BAD_STRIDE");
  ConsumerCheck(vz_draw_frame(view, "nobody", 6, 1, &frame) != VZ_OK,
                "C: a frame for no sub-view is refused");
  ConsumerCheck(vz_refresh(view) == VZ_OK, "C: vz_refresh");
  ConsumerCheck(vz_remove_subview(view, "camera", 6, 1, 1) == VZ_OK &&
                    vz_subview_count(view, &count) == VZ_OK && count == 1,
                "C: vz_remove_subview with refresh");
  /* The planes are released only after the view is gone. */
  vz_destroy(view);
  free(y);
  free(uv);
}
