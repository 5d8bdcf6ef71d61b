/* vurozizi3r C interface: live video drawn into a window with Direct3D 9,
 * for hosts built with any compiler or written in any language.
 *
 * This header is C99 and C++ alike. Everything crossing it is a fixed-width
 * integer, a pointer or a plain struct; every function is extern "C", named
 * vz_..., and uses the C calling convention (__cdecl, written out as VZ_CALL).
 * The functions live in vurozizi3r_c.dll (import libraries: libvurozizi3r_c.dll.a
 * for GNU linkers, vurozizi3r_c.lib for the Visual C++ linker), which carries
 * the whole renderer and its C++ runtime inside it: it needs no other DLL of
 * the project, and nothing of its C++ runtime reaches the host. Its memory is
 * allocated and freed inside the DLL.
 *
 * Usage:
 *
 *   vz_view* view = NULL;
 *   if (!vz_check_d3d()) { ... use another renderer ... }
 *   if (vz_create(&view) != VZ_OK) { ... out of memory ... }
 *   vz_attach_window(view, hwnd);
 *   vz_layout layout = {VZ_RENDER_FIT, 0, 0, 0, 640, 360, 1};
 *   vz_set_subview(view, "alice", 5, 1, &layout, 1);
 *   vz_frame frame = {0};                  for every decoded frame:
 *   frame.format = VZ_FORMAT_NV12;
 *   frame.width = 640; frame.height = 480;
 *   frame.planes[0] = y; frame.strides[0] = y_stride;
 *   frame.planes[1] = uv; frame.strides[1] = uv_stride;
 *   vz_draw_frame(view, "alice", 5, 1, &frame);
 *   int32_t next_ms;                       after each frame and on WM_TIMER
 *   vz_result polled = vz_poll(view, &next_ms);
 *   if ((polled == VZ_OK || polled == VZ_ERROR_NO_DEVICE) && next_ms >= 0)
 *     SetTimer(hwnd, 1, next_ms, NULL);    (else KillTimer(hwnd, 1))
 *   ...
 *   vz_refresh(view);                      on WM_PAINT, after a resize
 *   vz_destroy(view);
 *
 * Sub-views: a view draws the last picture of each of its sub-views into one
 * window. A sub-view is named by a key: bytes given as pointer and length
 * (compared by length and bytes; case-sensitive; a zero byte counts like any
 * other, no terminator is read) together with a 32-bit source type. A key of
 * length 0 names no sub-view. Sub-views are drawn in ascending z_order (ties
 * keep the order they were given in): a later one covers an earlier one.
 *
 * Passes: a pass clears the window's client area to the background colour,
 * stretches every sub-view's last picture into its rectangle and presents.
 * Passes run on the calling thread: on the frame path's schedule (at most
 * one per 33 ms, inside vz_draw_frame and vz_poll), inside vz_refresh, and
 * inside the sub-view operations whose refresh argument is non-zero. A
 * picture not yet shown by a pass shows with the next one; a host that
 * calls vz_poll after every frame and again when it says sees the last frame
 * of a burst or of a paused stream within 33 ms, with no thread in the
 * library. Nothing is drawn and no Direct3D object exists until the first
 * frame or refresh; the device is made then for the window attached at that
 * moment, never for a null or destroyed window. A device that drew and must
 * be reset is made anew at once, on the call that finds it so (unless another
 * view's try failed within the wait in force, or it is the second device in
 * a row to fail within a second of being made: then it waits). A device that
 * cannot be made, or fails before it presents, is tried again 1 s later,
 * then every 2 s for 20 s, then after doubling waits up to 30 s (never
 * sooner than ten times what the failed try took), at once after
 * vz_attach_window or vz_release_resources. A failing platform is one fact
 * for the whole process: all views share that wait and only one tries at a
 * time, so a gallery of views costs the host no more than one; once a try
 * makes a device every view makes its own at its next call. Between tries a
 * call costs a clock read. Frames are kept meanwhile and shown by the first
 * pass once a device draws.
 *
 * Cost: a view's back buffer covers the virtual screen (every monitor; at
 * least the client area), 4 bytes a pixel: 8 MiB for one 1920 x 1080
 * monitor. Each sub-view adds a YV12 surface and a kept frame of 1.5 bytes a
 * pixel of its picture each. A window larger than the desktop gets a larger
 * back buffer (rounded up to 1024, within the device's largest texture); it
 * is given back with the next device (vz_release_resources, or a device
 * made anew).
 *
 * Results: every function that can fail answers a vz_result: VZ_OK (0) or
 * one of the VZ_ERROR_ codes below. A call that answers an argument error
 * changed nothing. Nothing is thrown across this interface and nothing is
 * logged; a view whose call ran out of memory stays whole and usable.
 *
 * Threads: the library starts no thread. Its only locks guard what the views
 * of a process share: the device tries (see Passes), held for a moment, and
 * the one Direct3D object, held while it is made. Calls on one view must
 * come one at a time (from one thread, or serialised by the host); the
 * device is made without multithreading protection, so making the calls on
 * the thread that owns the window is simplest. Different views may be used
 * from different threads. vz_check_d3d, vz_version and vz_result_text may be
 * called from any thread at any time.
 *
 * Ownership: a vz_view is the host's from vz_create until vz_destroy. Keys,
 * layouts, frames and plane bytes stay the host's: they are read during the
 * call only, and the view keeps no pointer to them.
 */
#ifndef VUROZIZI3R_VUROZIZI3R_C_H_
#define VUROZIZI3R_VUROZIZI3R_C_H_

#include <stdint.h>  /* NOLINT(modernize-deprecated-headers): C99 */

/* The calling convention of every function: cdecl (the default of C on
 * 32-bit Windows; on x64 there is one convention and it means nothing). */
#if defined(_WIN32) && (defined(_M_IX86) || defined(__i386__))
#define VZ_CALL __cdecl
#else
#define VZ_CALL
#endif

#if defined(_WIN32)
#if defined(VUROZIZI3R_C_BUILDING)
#define VZ_API __declspec(dllexport)
#else
#define VZ_API __declspec(dllimport)
#endif
#elif defined(VUROZIZI3R_C_BUILDING)
#define VZ_API __attribute__((visibility("default")))
#else
#define VZ_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The version of the library that this header describes; vz_version()
 * answers the one of the DLL actually loaded.
 *
 * Compatibility: 1.1 adds vz_get_stats, vz_get_subview_stats, vz_poll,
 * VZ_RENDER_COVER and VZ_MIRROR, each marked "1.1" below, and changes no
 * function, type or value of 1.0. A host built against 1.0 works unchanged
 * with a 1.1 library; what it may notice is what 1.0 did not accept (render
 * mode 3, which 1.0 stored and never drew, now draws as cover; a rotation
 * with VZ_MIRROR, which 1.0 refused, is taken) and that a frame answered
 * VZ_ERROR_NO_DEVICE is no longer lost (see that code). A host
 * built against 1.1 that may meet a 1.0 library checks
 * vz_version() >= VZ_MAKE_VERSION(1, 1, 0) before using anything of 1.1:
 * linked with the import library it does not load with a 1.0 DLL (whose
 * export table lacks the new functions); through GetProcAddress the new
 * names answer null. Records that later versions may lengthen (vz_stats,
 * vz_subview_stats) begin with their size, set by the host.
 *
 * 1.2 adds the shader path (vz_set_draw_path), the colour a sub-view is
 * converted with (vz_set_subview_color), vz_snapshot, VZ_ERROR_BAD_VALUE and
 * vz_stats.draw_path, each marked "1.2" below, and changes no function or
 * value of 1.1. What a 1.1 host may notice: where the device can, pictures
 * are now drawn by the library's own pixel shader (turned, mirrored and
 * scaled on the GPU, converted with BT.601 or BT.709 as the picture's size
 * says, limited range) instead of the driver's YV12 conversion, and a view
 * now draws where Direct3D 9 refuses the YV12 conversion; vz_check_d3d
 * answers 1 there. A host that wants the 1.1 drawing calls
 * vz_set_draw_path(view, VZ_PATH_SURFACE). A 40-byte vz_stats is served as
 * before.
 *
 * 1.3 adds what a call client draws with and over its video, in the same
 * pass and in either path: overlays (vz_set_overlay), a tile's border,
 * rounded corners and placeholder (vz_tile_style, vz_set_subview_style), a
 * crop of the picture (vz_set_subview_crop) and vz_clear_picture, each
 * marked "1.3" below. Nothing of 1.2 changes. */
#define VZ_VERSION_MAJOR 1
#define VZ_VERSION_MINOR 3
#define VZ_VERSION_PATCH 0
#define VZ_MAKE_VERSION(major, minor, patch) \
  (((uint32_t)(major) << 16) | ((uint32_t)(minor) << 8) | (uint32_t)(patch))

/* The result of every function that can fail. 32-bit; the values are fixed. */
typedef int32_t vz_result;
enum {
  VZ_OK = 0,
  /* A null view, out-pointer, layout or frame pointer; or a key pointer that
   * is null with a length above 0. */
  VZ_ERROR_NULL_ARGUMENT = 1,
  /* The key's length is 0: it names no sub-view. */
  VZ_ERROR_EMPTY_KEY = 2,
  /* No sub-view has this key (vz_draw_frame, vz_get_subview_stats). */
  VZ_ERROR_NO_SUCH_SUBVIEW = 3,
  /* vz_draw_frame: width or height not positive, or odd. vz_get_stats,
   * vz_get_subview_stats: a struct_size below 4. */
  VZ_ERROR_BAD_SIZE = 4,
  /* vz_draw_frame: a plane pointer that the format uses is null. */
  VZ_ERROR_NULL_PLANE = 5,
  /* vz_draw_frame: a stride below the row's width in bytes. */
  VZ_ERROR_BAD_STRIDE = 6,
  /* vz_draw_frame: a rotation other than the four VZ_ROTATE_ codes, each
   * alone or with VZ_MIRROR: any other bit set. */
  VZ_ERROR_BAD_ROTATION = 7,
  /* vz_draw_frame: a format other than VZ_FORMAT_I420 and VZ_FORMAT_NV12. */
  VZ_ERROR_BAD_FORMAT = 8,
  /* The picture is larger than the view takes (its packed I420 size is
   * above 4 GiB - 1, or above what one buffer of the process may hold), or
   * a key is longer than a string of the process may be. Nothing changed. */
  VZ_ERROR_TOO_LARGE = 9,
  /* Memory ran out inside the call. What the call changes stays unchanged
   * (a sub-view not added, a frame not taken: the sub-view keeps its last
   * picture); only a pass that ran out of memory after its change (a
   * refresh argument) leaves the change made and draws on a later call. */
  VZ_ERROR_OUT_OF_MEMORY = 10,
  /* The call was carried out, but the view has no Direct3D device that can
   * draw now, so nothing was drawn: no window was attached when the device
   * was to be made, Direct3D 9 failed, the device is lost, or it was just
   * made anew in place of one that had to be thrown away. A frame given to
   * vz_draw_frame is still kept as its sub-view's last picture, and the
   * first pass once a device draws again shows it. The view tries again by
   * itself (see Passes above); at once on the next drawing call after
   * vz_attach_window; and from scratch after vz_release_resources. */
  VZ_ERROR_NO_DEVICE = 11,
  /* vz_attach_window: the handle is null or names no existing window. A
   * drawing call: the window attached has been destroyed; nothing was drawn
   * and the view let its device go. Attach another window: the kept
   * pictures show there. */
  VZ_ERROR_NO_WINDOW = 12,
  /* vz_get_subview: the index is at or past the count. */
  VZ_ERROR_BAD_INDEX = 13,
  /* vz_get_subview: the key does not fit in the caller's buffer;
   * *key_length receives the length it needs. */
  VZ_ERROR_BUFFER_TOO_SMALL = 14,
  /* Something the library did not expect failed inside the call. */
  VZ_ERROR_INTERNAL = 15,
  /* 1.2: an enumerated argument outside its values (vz_set_draw_path,
   * vz_set_subview_color). Nothing changed. */
  VZ_ERROR_BAD_VALUE = 16
};

/* 1.2: how a view draws (vz_set_draw_path, vz_stats.draw_path). */
enum {
  /* The default: the shader path where the device can, else the surface
   * path. */
  VZ_PATH_AUTO = 0,
  /* The planes go into L8 (NV12: L8 and A8L8) textures and the library's
   * ps_2_0 pixel shader turns, mirrors, scales and converts them on the GPU
   * with the sub-view's matrix and range (vz_set_subview_color). Needs pixel
   * shader 2.0 and dynamic L8 and A8L8 textures. */
  VZ_PATH_SHADER = 1,
  /* YV12 offscreen surfaces converted by StretchRect, as vurozizi3r.dll
   * draws: turned and mirrored on the CPU, converted with whatever matrix
   * and range the driver uses. Needs the YV12 conversion. */
  VZ_PATH_SURFACE = 2
};

/* 1.2: the YUV to RGB matrix and range of a sub-view's pictures
 * (vz_set_subview_color). */
enum {
  /* BT.709 for a picture, as sent, at least 1280 wide or more than 576
   * high; BT.601 below. */
  VZ_MATRIX_AUTO = 0,
  VZ_MATRIX_BT601 = 1,
  VZ_MATRIX_BT709 = 2
};
enum {
  VZ_RANGE_LIMITED = 0, /* the default: Y 16 to 235, U and V 16 to 240 */
  VZ_RANGE_FULL = 1     /* every byte value, as JPEG */
};

/* How a sub-view's picture fills its area (vz_layout.render_mode). Any other
 * value is stored and answered back, but the sub-view is never drawn. */
enum {
  VZ_RENDER_FILL = 1, /* stretched to the area exactly */
  VZ_RENDER_FIT = 2,  /* the largest centred rectangle of the picture's
                         aspect ratio; the rest shows the background */
  VZ_RENDER_COVER = 3 /* 1.1: the picture scaled, keeping its aspect ratio,
                         to the smallest size that covers the whole area,
                         centred; what overflows is cropped, equally on both
                         sides, so nothing is drawn outside the area (a 4:3
                         picture in a 16:9 tile loses a band above and
                         below) */
};

/* Pixel formats of vz_frame.format. */
enum {
  /* Three planes: Y (width x height), then U and V (width/2 x height/2). */
  VZ_FORMAT_I420 = 0,
  /* Two planes: Y (width x height), then interleaved U,V pairs
   * (width/2 pairs per row, height/2 rows), as hardware decoders give. */
  VZ_FORMAT_NV12 = 1
};

/* Rotations of vz_frame.rotation, applied while the frame is taken. */
enum {
  VZ_ROTATE_0 = 0,       /* as sent */
  VZ_ROTATE_90 = 1,      /* a quarter turn clockwise (width, height swap) */
  VZ_ROTATE_FLIP = 2,    /* a vertical flip: rows in reverse order */
  VZ_ROTATE_270 = 3,     /* a quarter turn counter-clockwise */
  /* 1.1: OR-ed into one of the four codes above: after the turn the picture
   * is mirrored left to right, as a self-view is shown.
   * VZ_ROTATE_FLIP | VZ_MIRROR is a half turn; VZ_ROTATE_0 | VZ_MIRROR the
   * mirror alone. No other bit may be set. */
  VZ_MIRROR = 0x100
};

/* Where and how one sub-view is drawn, in pixels of the window's client
 * coordinates. 28 bytes, no padding. */
typedef struct vz_layout {
  int32_t render_mode; /* VZ_RENDER_FILL, VZ_RENDER_FIT, or any other value */
  int32_t full_view;   /* non-zero: cover the whole client area instead of
                          x, y, width, height; at most one sub-view of a view
                          has it (setting it clears it on every other one).
                          Answered back as 0 or 1. */
  int32_t x;           /* left edge */
  int32_t y;           /* top edge */
  uint32_t width;
  uint32_t height;
  uint32_t z_order;    /* drawing order, ascending: higher lies on top */
} vz_layout;

/* One decoded frame, described by plane pointers and strides. */
typedef struct vz_frame {
  int32_t format;            /* VZ_FORMAT_I420 or VZ_FORMAT_NV12 */
  int32_t width;             /* picture size as sent, before rotation: */
  int32_t height;            /* both positive and even */
  int32_t rotation;          /* a VZ_ROTATE_ code, possibly | VZ_MIRROR */
  /* I420: Y, U, V. NV12: Y, UV; planes[2] is not read. */
  const uint8_t* planes[3];
  /* Bytes from the start of one row of a plane to the start of the next.
   * I420: strides[0] >= width, strides[1] and strides[2] >= width / 2.
   * NV12: strides[0] >= width, strides[1] >= width (a UV row is width bytes);
   * strides[2] is not read. Each plane must hold its rows at that stride:
   * (rows - 1) * stride + row width bytes. */
  int32_t strides[3];
} vz_frame;

/* 1.1: what a view did since vz_create (vz_get_stats). Every count is
 * 32-bit and wraps around; none is reset by vz_release_resources. The host
 * sets struct_size to the size of the record it knows (sizeof(vz_stats)
 * with this header); the library writes only that many bytes, so a later
 * version may add fields at the end. 44 bytes (1.1: 40), no padding. */
typedef struct vz_stats {
  uint32_t struct_size;   /* set by the host; never changed by the call */
  uint32_t frames_taken;  /* frames that became a sub-view's last picture */
  uint32_t frames_dropped; /* frames past the argument checks that were not
                              kept (the memory for their copy ran out) */
  uint32_t frames_replaced_unshown; /* last pictures replaced by a newer frame
                                       before any pass showed them */
  uint32_t passes;          /* passes that presented (on the frame path,
                               in vz_poll, and refreshes) */
  uint32_t presents_failed; /* passes whose Present failed */
  uint32_t devices_made;    /* Direct3D devices made (the first, rebuilds) */
  uint32_t device_failures; /* failed creations and rebuilds */
  uint32_t surfaces_busy;   /* surface locks that Direct3D refused */
  uint32_t last_present_ms; /* the view's clock in milliseconds, as read
                               before the last pass that presented (0 for
                               none); wraps after 49.7 days */
  uint32_t draw_path;       /* 1.2: 0 while the view has no device, else
                               VZ_PATH_SHADER or VZ_PATH_SURFACE: the path
                               its device draws with */
} vz_stats;

/* 1.1: what one sub-view got and showed (vz_get_subview_stats), counted
 * from when its key was added (vz_set_subview of a new key; removing it
 * ends its counts, and a later vz_set_subview of the same key starts from 0).
 * struct_size as for vz_stats. 20 bytes, no padding. */
typedef struct vz_subview_stats {
  uint32_t struct_size;     /* set by the host; never changed by the call */
  uint32_t frames_taken;    /* frames that became its last picture */
  uint32_t frames_shown;    /* of those, the ones a pass presented */
  uint32_t frames_replaced_unshown; /* replaced by a newer frame before any
                                       pass showed them */
  uint32_t last_shown_frame; /* the ordinal, counted in frames_taken, of the
                                last frame a pass presented; 0 for none */
} vz_subview_stats;

/* An opaque view: the sub-views of one window and their last pictures. */
typedef struct vz_view vz_view;

/* The version of the loaded library, as VZ_MAKE_VERSION(major, minor, patch).
 * A host built against this header works with any library of the same major
 * version whose minor version is at least VZ_VERSION_MINOR (and with 1.0 if
 * it uses nothing of 1.1: see VZ_VERSION_MINOR). */
VZ_API uint32_t VZ_CALL vz_version(void);

/* Whether Direct3D 9 on this machine can convert YV12 to the format of the
 * current display mode on the default adapter's hardware device, that is,
 * whether this renderer works here: 1 if so, 0 if not. Needs no view or
 * window. A success is remembered for the life of the process; a failure is
 * checked again on the next call. */
VZ_API int32_t VZ_CALL vz_check_d3d(void);

/* A short English name of a result code, such as "VZ_ERROR_BAD_STRIDE"; a
 * static string, never null ("unknown result" for other values). */
VZ_API const char* VZ_CALL vz_result_text(vz_result result);

/* Makes a new view: no window, no sub-views, opaque black background
 * (0xFF000000), no Direct3D object yet.
 *   out_view: receives the view, or null when the call fails.
 *   Result: VZ_OK; VZ_ERROR_NULL_ARGUMENT; VZ_ERROR_OUT_OF_MEMORY. */
VZ_API vz_result VZ_CALL vz_create(vz_view** out_view);

/* Ends a view's life: releases its Direct3D objects and frees its memory.
 * The pointer is invalid afterwards. A null view is ignored. */
VZ_API void VZ_CALL vz_destroy(vz_view* view);

/* Stores the window that the view draws into.
 *   window: a window handle (HWND), or null.
 *   Result: VZ_OK when it names an existing window; VZ_ERROR_NO_WINDOW for a
 *   null or dead handle, and then the view keeps no window;
 *   VZ_ERROR_NULL_ARGUMENT for a null view.
 * A view that could not make a device tries again at once on its next
 * drawing call. Another window than the one attached before moves the view
 * to it: the device made for the old one is let go, and the next drawing
 * call makes one for the new window and shows every kept picture there. A
 * resize needs nothing but a refresh. */
VZ_API vz_result VZ_CALL vz_attach_window(vz_view* view, void* window);

/* Gives back every Direct3D object (surfaces, device, Direct3D object).
 * Sub-views, their layouts and last pictures, the window and the colour stay;
 * the next frame or refresh makes a new device and shows every last picture.
 * A view that could not make a device (VZ_ERROR_NO_DEVICE) tries again on
 * its next drawing call. Result: VZ_OK; VZ_ERROR_NULL_ARGUMENT. */
VZ_API vz_result VZ_CALL vz_release_resources(vz_view* view);

/* Stores the colour of every later clear (what no sub-view covers).
 *   argb: alpha in the top byte, then red, green, blue; stored as given.
 * Draws nothing by itself. Result: VZ_OK; VZ_ERROR_NULL_ARGUMENT. */
VZ_API vz_result VZ_CALL vz_set_background_color(vz_view* view, uint32_t argb);

/* Adds the sub-view of this key, or changes the layout of the existing one
 * (which keeps its last picture, so it moves at once on a refresh).
 *   key, key_length, source_type: the key; the bytes are copied.
 *   layout: read during the call only.
 *   refresh: non-zero runs a pass before the call returns.
 * Result: VZ_OK; VZ_ERROR_NULL_ARGUMENT (view, layout, or a null key with a
 * length); VZ_ERROR_EMPTY_KEY (nothing done, no pass); VZ_ERROR_TOO_LARGE;
 * VZ_ERROR_OUT_OF_MEMORY (the sub-view is not set; or, with refresh, it is
 * set and the pass could not run); VZ_ERROR_NO_DEVICE (refresh asked: the
 * sub-view is set, but nothing could be drawn). */
VZ_API vz_result VZ_CALL vz_set_subview(vz_view* view, const char* key,
                                        uint32_t key_length,
                                        int32_t source_type,
                                        const vz_layout* layout,
                                        int32_t refresh);

/* Removes the sub-view of this key with its last picture, if there is one;
 * the others keep their order. Removing a key that no sub-view has is not an
 * error.
 *   refresh: non-zero runs a pass before the call returns.
 * Result: VZ_OK; VZ_ERROR_NULL_ARGUMENT; VZ_ERROR_EMPTY_KEY (nothing done);
 * VZ_ERROR_TOO_LARGE; VZ_ERROR_OUT_OF_MEMORY; VZ_ERROR_NO_DEVICE (refresh
 * asked). */
VZ_API vz_result VZ_CALL vz_remove_subview(vz_view* view, const char* key,
                                           uint32_t key_length,
                                           int32_t source_type,
                                           int32_t refresh);

/* Removes every sub-view; with refresh non-zero a pass then shows the
 * background alone. Result: VZ_OK; VZ_ERROR_NULL_ARGUMENT;
 * VZ_ERROR_NO_DEVICE (refresh asked). */
VZ_API vz_result VZ_CALL vz_remove_all_subviews(vz_view* view,
                                                int32_t refresh);

/* Whether a sub-view of this key exists.
 *   has: receives 1 or 0 (0 for a key of length 0, which is not an error).
 * Result: VZ_OK; VZ_ERROR_NULL_ARGUMENT; VZ_ERROR_TOO_LARGE;
 * VZ_ERROR_OUT_OF_MEMORY (nothing written). */
VZ_API vz_result VZ_CALL vz_has_subview(vz_view* view, const char* key,
                                        uint32_t key_length,
                                        int32_t source_type, int32_t* has);

/* The number of sub-views.
 *   count: receives it. Result: VZ_OK; VZ_ERROR_NULL_ARGUMENT. */
VZ_API vz_result VZ_CALL vz_subview_count(vz_view* view, uint32_t* count);

/* Reads the sub-view at a position in drawing order (from 0), so a host can
 * list them: for index 0 to count - 1.
 *   key_buffer, key_buffer_size: the caller's buffer for the key's bytes; a
 *   zero byte is written after them when there is room (the key itself may
 *   hold zero bytes: use *key_length). key_buffer may be null when
 *   key_buffer_size is 0, to ask for the length.
 *   key_length: receives the key's length (whatever the result, once the
 *   index is good).
 *   source_type, layout: receive the sub-view's source type and layout.
 * Result: VZ_OK; VZ_ERROR_NULL_ARGUMENT (view, key_length, source_type or
 * layout null; key_buffer null with a size); VZ_ERROR_BAD_INDEX (nothing
 * written); VZ_ERROR_BUFFER_TOO_SMALL (only *key_length written: call again
 * with at least that many bytes); VZ_ERROR_OUT_OF_MEMORY (nothing written). */
VZ_API vz_result VZ_CALL vz_get_subview(vz_view* view, uint32_t index,
                                        char* key_buffer,
                                        uint32_t key_buffer_size,
                                        uint32_t* key_length,
                                        int32_t* source_type,
                                        vz_layout* layout);

/* Takes one decoded frame for the sub-view of its key: the picture, turned by
 * frame->rotation, becomes the sub-view's last picture, is uploaded to its
 * surface at once and is shown by the next pass; when the frame path's
 * schedule allows (at least 33 ms since the last pass that a frame or
 * vz_poll ran), this call runs one. Call vz_poll after it, so that a frame
 * that came too soon for a pass is shown as soon as one is allowed.
 *   key, key_length, source_type: the sub-view's key.
 *   frame: the planes, read during the call only. I420 planes that are
 *   already one contiguous packed picture (strides width, width/2, width/2,
 *   U right after Y, V right after U) are read in place; any other layout is
 *   packed first into a buffer that the view keeps for its next frames (it
 *   grows when a larger picture comes and is otherwise reused).
 * Result, in the order checked: VZ_ERROR_NULL_ARGUMENT; VZ_ERROR_EMPTY_KEY;
 * VZ_ERROR_BAD_FORMAT; VZ_ERROR_BAD_SIZE; VZ_ERROR_BAD_ROTATION;
 * VZ_ERROR_NULL_PLANE; VZ_ERROR_BAD_STRIDE; VZ_ERROR_TOO_LARGE;
 * VZ_ERROR_NO_SUCH_SUBVIEW (none of these touch the view or Direct3D);
 * VZ_ERROR_OUT_OF_MEMORY (the packing buffer or the sub-view's own copy
 * could not grow: the frame is not kept, and counts in frames_dropped);
 * VZ_ERROR_NO_DEVICE (kept, but nothing could be drawn now: see that code);
 * VZ_OK: the frame was kept and a pass will show it (this call's, a later
 * frame's, vz_poll's or a refresh). A surface that Direct3D answered busy is
 * filled by the next pass; that is not reported (it counts in
 * surfaces_busy). */
VZ_API vz_result VZ_CALL vz_draw_frame(vz_view* view, const char* key,
                                       uint32_t key_length,
                                       int32_t source_type,
                                       const vz_frame* frame);

/* Runs a pass now: paints every sub-view's last picture. For WM_PAINT, a
 * resize, or a stream that paused or ended (its last frame may not have been
 * shown yet; vz_poll shows it too, on the frame path's schedule).
 * Changes nothing in the view.
 * Result: VZ_OK; VZ_ERROR_NULL_ARGUMENT; VZ_ERROR_OUT_OF_MEMORY;
 * VZ_ERROR_NO_DEVICE. */
VZ_API vz_result VZ_CALL vz_refresh(vz_view* view);

/* 1.1: Paces a stream without a thread. When a picture taken since the last
 * pass has not been shown yet and the frame path's schedule allows a pass
 * now, runs that pass (it counts as the frame path's: the next frame's pass
 * keeps to the same 33 ms schedule); otherwise does nothing.
 *   next_ms: receives -1 when no picture waits (every one taken has been
 *   shown, or there is none); otherwise the milliseconds, 0 to 33, until
 *   calling again is useful. Call it after each vz_draw_frame and from a
 *   timer set to *next_ms (SetTimer; stop the timer at -1): the last frame
 *   of a burst, or of a stream that paused, is then shown within 33 ms.
 * Result: VZ_OK; VZ_ERROR_NULL_ARGUMENT (nothing run or written);
 * VZ_ERROR_OUT_OF_MEMORY (the pass could not run; *next_ms receives 33);
 * VZ_ERROR_NO_DEVICE (a picture waits but nothing could be drawn now;
 * *next_ms written: keep calling, the view makes its device again by
 * itself). A new device's presents count as shown only once the thread's
 * message loop has run since it was made (or it has presented for 100 ms;
 * Wine loses them before): until then vz_poll answers at most 33 and its passes
 * present again, so the first picture of every new device reaches the
 * window of a host that follows vz_poll. */
VZ_API vz_result VZ_CALL vz_poll(vz_view* view, int32_t* next_ms);

/* 1.1: Reads the view's counts (vz_stats) into *stats: the first
 * stats->struct_size bytes of the record, struct_size itself left as the
 * host set it; a struct_size above sizeof(vz_stats) of the library's own
 * version leaves the bytes past its fields untouched. Draws nothing and
 * makes no Direct3D call.
 * Result: VZ_OK; VZ_ERROR_NULL_ARGUMENT (view or stats null);
 * VZ_ERROR_BAD_SIZE (struct_size below 4). Nothing is written on an
 * error. */
VZ_API vz_result VZ_CALL vz_get_stats(vz_view* view, vz_stats* stats);

/* 1.1: Reads the counts of the sub-view of this key (vz_subview_stats) into
 * *stats, by the same struct_size rule as vz_get_stats. Draws nothing.
 *   key, key_length, source_type: the sub-view's key.
 * Result, in the order checked: VZ_ERROR_NULL_ARGUMENT (view or stats null,
 * or a null key with a length); VZ_ERROR_BAD_SIZE (struct_size below 4);
 * VZ_ERROR_EMPTY_KEY; VZ_ERROR_TOO_LARGE; VZ_ERROR_OUT_OF_MEMORY;
 * VZ_ERROR_NO_SUCH_SUBVIEW; VZ_OK. Nothing is written on an error. */
VZ_API vz_result VZ_CALL vz_get_subview_stats(vz_view* view, const char* key,
                                              uint32_t key_length,
                                              int32_t source_type,
                                              vz_subview_stats* stats);

/* 1.2: Chooses how the view draws: VZ_PATH_AUTO (the default),
 * VZ_PATH_SHADER or VZ_PATH_SURFACE (see those values). A change makes the
 * view's device anew at its next drawing call, which tries at once whatever
 * the view's wait (as after vz_attach_window); the kept pictures stay and
 * show in the new path. Whichever path is asked for, where the device
 * cannot do it the view has no device and the drawing calls answer
 * VZ_ERROR_NO_DEVICE. Draws nothing itself.
 * Result: VZ_OK; VZ_ERROR_NULL_ARGUMENT; VZ_ERROR_BAD_VALUE (any other
 * value; nothing changed). */
VZ_API vz_result VZ_CALL vz_set_draw_path(vz_view* view, int32_t path);

/* 1.2: The matrix (VZ_MATRIX_) and range (VZ_RANGE_) that the sub-view's
 * pictures are converted to RGB with, now and for later frames, until the
 * sub-view is removed (a new sub-view has VZ_MATRIX_AUTO, VZ_RANGE_LIMITED).
 * The shader path honours them exactly; the surface path keeps them but
 * converts as the driver does (Wine: BT.601 without the limited range's
 * expansion, Y 16 showing as 17, 15, 17, whatever they say). Draws nothing: the next pass shows the change.
 * Result, in the order checked: VZ_ERROR_NULL_ARGUMENT; VZ_ERROR_EMPTY_KEY;
 * VZ_ERROR_BAD_VALUE; VZ_ERROR_TOO_LARGE; VZ_ERROR_OUT_OF_MEMORY;
 * VZ_ERROR_NO_SUCH_SUBVIEW; VZ_OK. */
VZ_API vz_result VZ_CALL vz_set_subview_color(vz_view* view, const char* key,
                                              uint32_t key_length,
                                              int32_t source_type,
                                              int32_t matrix, int32_t range);

/* 1.2: The view composed as a pass would present it now (the sub-views'
 * last pictures over the background), read back without presenting: the
 * window does not change, and nothing counts as shown. Writes the client
 * area's top-left width x height pixels, 4 bytes each in memory order B, G,
 * R, 255, rows top-down, stride bytes apart. For thumbnails and bug
 * reports. Either path.
 * Result, in the order checked: VZ_ERROR_NULL_ARGUMENT (view or pixels
 * null); VZ_ERROR_BAD_STRIDE (below 4 * width); VZ_ERROR_BAD_SIZE (width or
 * height 0, or past the client area); VZ_ERROR_NO_WINDOW (the window
 * attached was destroyed); VZ_ERROR_NO_DEVICE (no window attached, or
 * nothing could be composed: the buffer is left as it was); VZ_ERROR_OUT_OF_MEMORY; VZ_OK. */
VZ_API vz_result VZ_CALL vz_snapshot(vz_view* view, void* pixels,
                                     int32_t stride, uint32_t width,
                                     uint32_t height);

/* 1.3: Sets a picture of the host's own over a sub-view's picture, or over
 * the whole view: width x height pixels of 4 bytes each in memory order B,
 * G, R, A, alpha premultiplied (each colour byte already multiplied by
 * alpha / 255), rows top-down, `stride` bytes apart. The pixels are copied:
 * the host's buffer is not kept.
 *   key, key_length, source_type: the sub-view it is drawn over, at (x, y)
 *   from the top-left of the sub-view's area (its rectangle, or the client
 *   area for a full view), moving with the sub-view; a NULL key (length 0)
 *   places it over the whole view, above every sub-view, at (x, y) from the
 *   client area's top-left.
 *   overlay_id: a sub-view's overlays are drawn in ascending ids (the view's
 *   likewise); one with the id of an existing one replaces it. bgra NULL
 *   removes the overlay of that id (none: nothing changes). Removing a
 *   sub-view removes its overlays.
 *   refresh: non-zero runs a pass now.
 * Drawn 1:1, blended over what lies below, clipped to the client area; over
 * a sub-view with a picture, a placeholder or neither alike.
 * Result, in the order checked: VZ_ERROR_NULL_ARGUMENT (view null; a key
 * pointer that is null with a length); VZ_ERROR_BAD_SIZE (width or height 0
 * with pixels given); VZ_ERROR_BAD_STRIDE (below 4 * width);
 * VZ_ERROR_TOO_LARGE (its bytes past what one buffer may hold);
 * VZ_ERROR_OUT_OF_MEMORY (nothing changed); VZ_ERROR_NO_SUCH_SUBVIEW; VZ_OK,
 * or with refresh what vz_refresh answers. */
VZ_API vz_result VZ_CALL vz_set_overlay(vz_view* view, const char* key,
                                        uint32_t key_length,
                                        int32_t source_type,
                                        uint32_t overlay_id,
                                        const uint8_t* bgra, int32_t stride,
                                        uint32_t width, uint32_t height,
                                        int32_t x, int32_t y,
                                        int32_t refresh);

/* 1.3: how a sub-view's tile is drawn (vz_set_subview_style). Colours are
 * 0xAARRGGBB, not premultiplied, blended over what lies below; alpha 0 draws
 * nothing. A new sub-view has every field 0. struct_size as for vz_stats.
 * 20 bytes, no padding. */
typedef struct vz_tile_style {
  uint32_t struct_size;      /* set by the host */
  uint32_t border_argb;      /* the border's colour */
  uint32_t border_width;     /* pixels inside the edge of the rectangle the
                                picture is drawn in (Fit's, else the area;
                                the area while there is no picture); 0: none */
  uint32_t corner_radius;    /* the picture (or placeholder), its border
                                and its overlays clipped to that rectangle
                                with corners of this radius (at most half
                                of either side), anti-aliased over what lies
                                below; 0: square corners, and the overlays
                                may reach past the tile (within the client
                                area). A corner reaching past the client
                                area stays square */
  uint32_t placeholder_argb; /* fills the area while the sub-view has no
                                picture (before its first frame, after
                                vz_clear_picture); alpha 0: the background
                                shows */
} vz_tile_style;

/* 1.3: Sets the sub-view's tile style, for now and later passes; refresh
 * non-zero runs a pass now. A struct_size below 8 is refused; fields past
 * struct_size keep their values.
 * Result, in the order checked: VZ_ERROR_NULL_ARGUMENT; VZ_ERROR_BAD_SIZE
 * (struct_size below 8); VZ_ERROR_EMPTY_KEY; VZ_ERROR_TOO_LARGE;
 * VZ_ERROR_OUT_OF_MEMORY; VZ_ERROR_NO_SUCH_SUBVIEW; VZ_OK, or with refresh
 * what vz_refresh answers. */
VZ_API vz_result VZ_CALL vz_set_subview_style(vz_view* view, const char* key,
                                              uint32_t key_length,
                                              int32_t source_type,
                                              const vz_tile_style* style,
                                              int32_t refresh);

/* 1.3: Shows only the rectangle (x, y, width, height) of the sub-view's
 * pictures, in the picture's pixels after its rotation (and mirror); Fill,
 * Fit or cover then apply to that rectangle. All zero: the whole picture
 * (the default). A rectangle reaching past a picture is clipped to it; one
 * wholly outside it shows the whole picture. Zoom is a crop. Scaled, the
 * pixels along a crop's edge inside the picture take in up to half a pixel
 * of what lies beside it (the filter reads across the edge; cover crops
 * alike). Draws nothing: the next pass shows it.
 * Result, in the order checked: VZ_ERROR_NULL_ARGUMENT; VZ_ERROR_EMPTY_KEY;
 * VZ_ERROR_BAD_SIZE (width or height 0 but not all four, or a side past
 * 2^31 - 1); VZ_ERROR_TOO_LARGE; VZ_ERROR_OUT_OF_MEMORY;
 * VZ_ERROR_NO_SUCH_SUBVIEW; VZ_OK. */
VZ_API vz_result VZ_CALL vz_set_subview_crop(vz_view* view, const char* key,
                                             uint32_t key_length,
                                             int32_t source_type, uint32_t x,
                                             uint32_t y, uint32_t width,
                                             uint32_t height);

/* 1.3: Forgets the sub-view's last picture (a participant who turned the
 * camera off): its placeholder shows, or the background. Frames given later
 * are taken as usual. Its counts stay. refresh non-zero runs a pass now.
 * Result, in the order checked: VZ_ERROR_NULL_ARGUMENT; VZ_ERROR_EMPTY_KEY;
 * VZ_ERROR_TOO_LARGE; VZ_ERROR_OUT_OF_MEMORY; VZ_ERROR_NO_SUCH_SUBVIEW;
 * VZ_OK, or with refresh what vz_refresh answers. */
VZ_API vz_result VZ_CALL vz_clear_picture(vz_view* view, const char* key,
                                          uint32_t key_length,
                                          int32_t source_type,
                                          int32_t refresh);

#ifdef __cplusplus
}  /* extern "C" */
#endif

#endif  /* VUROZIZI3R_VUROZIZI3R_C_H_ */
