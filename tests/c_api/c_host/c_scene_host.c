/* A host written in C that draws through vurozizi3r_c.dll and tells the Wine
 * harness (tests/wine/run_scenes.py) line by line what the screen must show,
 * in the scene host's protocol:
 *
 *   window X Y W H | expect X Y R G B LABEL | checkpoint N NAME (then waits
 *   for the file go-N in the control folder) | note TEXT | fail MESSAGE | done
 *
 * Usage: HOST SCENE CONTROL_FOLDER | HOST --list
 * Scenes: c-interface (the 1.0 functions), cover-mirror-stats (what 1.1
 * adds: cover, mirrored codes, vz_poll and the counts).
 * VUROZIZI3R_TEST_DRAW_PATH=shader, surface or auto makes every view draw
 * with that path (vz_set_draw_path right after vz_create); unset, a view
 * keeps its default. Either way the scenes check the path in the counts.
 *
 * One source, two builds: MinGW-w64 gcc as strict C99 with <windows.h> and
 * its C runtime; and clang for the Visual C++ ABI, linked by lld-link against
 * vurozizi3r_c.lib with an entry point of its own and no C runtime at all
 * (hence no stdio or string functions here, only Win32 calls). */
#include "win32_subset.h"

#include <vurozizi3r/vurozizi3r_c.h>

#define WINDOW_X 64
#define WINDOW_Y 48
#define WINDOW_WIDTH 640
#define WINDOW_HEIGHT 360
#define BACKGROUND 0xFF604020u

#if defined(_MSC_VER)
/* Without a C runtime the compiler's own calls for block copies and fills
 * need a definition. */
void* memset(void* destination, int value, size_t count) {
  unsigned char* bytes = (unsigned char*)destination;
  while (count-- > 0) *bytes++ = (unsigned char)value;
  return destination;
}
void* memcpy(void* destination, const void* source, size_t count) {
  unsigned char* to = (unsigned char*)destination;
  const unsigned char* from = (const unsigned char*)source;
  while (count-- > 0) *to++ = *from++;
  return destination;
}
#define HOST_ABI "the Visual C++ ABI, no C runtime"
#else
#define HOST_ABI "MinGW-w64 gcc, C99"
#endif

/* --- Output -------------------------------------------------------------- */

typedef struct Text {
  char bytes[512];
  int length;
} Text;

static void Put(Text* text, const char* part) {
  while (*part != '\0' && text->length < (int)sizeof text->bytes - 2) {
    text->bytes[text->length++] = *part++;
  }
}

static void PutNumber(Text* text, long value) {
  char digits[24];
  int count = 0;
  unsigned long magnitude = value < 0 ? (unsigned long)-value : (unsigned long)value;
  if (value < 0) Put(text, "-");
  do {
    digits[count++] = (char)('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  while (count > 0 && text->length < (int)sizeof text->bytes - 2) {
    text->bytes[text->length++] = digits[--count];
  }
}

static void Emit(Text* text) {
  DWORD written = 0;
  text->bytes[text->length++] = '\n';
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text->bytes, (DWORD)text->length,
            &written, NULL);
  text->length = 0;
}

static void Say(const char* word, const char* rest) {
  Text text = {{0}, 0};
  Put(&text, word);
  Put(&text, " ");
  Put(&text, rest);
  Emit(&text);
}

static int failures = 0;

/* A result of the C interface that must be `expected`. */
static void Expect(vz_result result, vz_result expected, const char* what) {
  Text text = {{0}, 0};
  if (result == expected) return;
  ++failures;
  Put(&text, "fail ");
  Put(&text, what);
  Put(&text, ": ");
  Put(&text, vz_result_text(result));
  Put(&text, ", expected ");
  Put(&text, vz_result_text(expected));
  Emit(&text);
}

static void Check(int passed, const char* what) {
  if (passed) return;
  ++failures;
  Say("fail", what);
}

static int Same(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

/* --- The draw path --------------------------------------------------------- */

/* The path asked for by VUROZIZI3R_TEST_DRAW_PATH, or -1 for the view's
 * default (VZ_PATH_AUTO). */
static int32_t requested_path = -1;
static const char* requested_name = "the default";

/* Reads the variable; 0 for a value other than shader, surface and auto. */
static int ReadDrawPath(void) {
  char value[16];
  const DWORD length = GetEnvironmentVariableA("VUROZIZI3R_TEST_DRAW_PATH",
                                               value, sizeof value);
  if (length == 0) return 1; /* unset or empty */
  if (length >= sizeof value) return 0;
  if (Same(value, "shader")) {
    requested_path = VZ_PATH_SHADER;
    requested_name = "shader";
  } else if (Same(value, "surface")) {
    requested_path = VZ_PATH_SURFACE;
    requested_name = "surface";
  } else if (Same(value, "auto")) {
    requested_path = VZ_PATH_AUTO;
    requested_name = "auto";
  } else {
    return 0;
  }
  return 1;
}

/* Right after vz_create: the path asked for, if any. */
static void ApplyDrawPath(vz_view* view) {
  if (requested_path < 0) return;
  Expect(vz_set_draw_path(view, requested_path), VZ_OK, "vz_set_draw_path");
}

/* vz_stats.draw_path of a view that has drawn: the path asked for, where
 * AUTO (and the default) is the shader path on Wine's Direct3D 9, which has
 * pixel shader 2.0 and dynamic L8 and A8L8 textures. */
static void CheckDrawPath(uint32_t draw_path) {
  const uint32_t expected =
      requested_path == VZ_PATH_SURFACE ? VZ_PATH_SURFACE : VZ_PATH_SHADER;
  Text text = {{0}, 0};
  Put(&text, "note draw path ");
  PutNumber(&text, (long)draw_path);
  Put(&text, " (asked for: ");
  Put(&text, requested_name);
  Put(&text, ")");
  Emit(&text);
  Check(draw_path == expected,
        "vz_stats.draw_path is the path asked for (the default and auto: "
        "the shader path)");
}

/* --- Window and waiting ---------------------------------------------------- */

static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam,
                                   LPARAM lparam) {
  return DefWindowProcA(window, message, wparam, lparam);
}

static void Pump(void) {
  MSG message;
  while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

static void PumpFor(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < milliseconds) {
    Pump();
    Sleep(5);
  }
}

static HWND OpenWindow(void) {
  WNDCLASSA window_class;
  HWND window;
  memset(&window_class, 0, sizeof window_class);
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = GetModuleHandleA(NULL);
  window_class.lpszClassName = "vurozizi3r-c-host";
  RegisterClassA(&window_class);
  window = CreateWindowExA(0, window_class.lpszClassName, "vurozizi3r C host",
                           WS_POPUP | WS_VISIBLE, WINDOW_X, WINDOW_Y,
                           WINDOW_WIDTH, WINDOW_HEIGHT, NULL, NULL,
                           window_class.hInstance, NULL);
  if (window == NULL) return NULL;
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  PumpFor(100);
  return window;
}

static const char* control_folder = "";
static int checkpoints = 0;

/* Announces a checkpoint and waits, pumping, until the harness has checked
 * the screen and made the file go-N, as long as that takes: the harness ends
 * a scene that runs past its hang guard, which it stretches by the load. */
static void Checkpoint(const char* name) {
  Text text = {{0}, 0};
  Text go = {{0}, 0};
  PumpFor(150);
  ++checkpoints;
  Put(&text, "checkpoint ");
  PutNumber(&text, checkpoints);
  Put(&text, " ");
  Put(&text, name);
  Emit(&text);
  Put(&go, control_folder);
  Put(&go, "\\go-");
  PutNumber(&go, checkpoints);
  go.bytes[go.length] = '\0';
  while (GetFileAttributesA(go.bytes) == INVALID_FILE_ATTRIBUTES) {
    Pump();
    Sleep(5);
  }
}

/* --- Pictures ------------------------------------------------------------ */

typedef struct Yuv {
  int y, u, v;
} Yuv;

static const Yuv kRed = {81, 90, 240};
static const Yuv kGreen = {145, 54, 34};
static const Yuv kBlue = {41, 240, 110};
static const Yuv kYellow = {210, 16, 146};
static const Yuv kCyan = {170, 166, 16};
static const Yuv kMagenta = {106, 202, 222};

static int Clamp(int value) { return value < 0 ? 0 : value > 255 ? 255 : value; }

/* A point that must show `colour` as Wine converts YV12 (full-range BT.601). */
static void ExpectYuv(int x, int y, Yuv colour, const char* label) {
  Text text = {{0}, 0};
  const int u = colour.u - 128;
  const int v = colour.v - 128;
  Put(&text, "expect ");
  PutNumber(&text, x);
  Put(&text, " ");
  PutNumber(&text, y);
  Put(&text, " ");
  PutNumber(&text, Clamp(colour.y + 1402 * v / 1000));
  Put(&text, " ");
  PutNumber(&text, Clamp(colour.y - (344 * u + 714 * v) / 1000));
  Put(&text, " ");
  PutNumber(&text, Clamp(colour.y + 1772 * u / 1000));
  Put(&text, " ");
  Put(&text, label);
  Emit(&text);
}

static void ExpectBackground(int x, int y, const char* label) {
  Text text = {{0}, 0};
  Put(&text, "expect ");
  PutNumber(&text, x);
  Put(&text, " ");
  PutNumber(&text, y);
  Put(&text, " ");
  PutNumber(&text, (long)((BACKGROUND >> 16) & 0xFF));
  Put(&text, " ");
  PutNumber(&text, (long)((BACKGROUND >> 8) & 0xFF));
  Put(&text, " ");
  PutNumber(&text, (long)(BACKGROUND & 0xFF));
  Put(&text, " ");
  Put(&text, label);
  Emit(&text);
}

static uint8_t* Allocate(size_t bytes) {
  uint8_t* memory = (uint8_t*)HeapAlloc(GetProcessHeap(), 0, bytes);
  if (memory != NULL) memset(memory, 0xEE, bytes); /* padding never shows */
  return memory;
}

#define PICTURE_WIDTH 160
#define PICTURE_HEIGHT 120
#define I420_PADDING 64
#define NV12_PADDING 48

/* I420 in three planes at strides wider than the rows: red top left, green
 * top right, blue bottom left, yellow bottom right. */
static void MakeQuadrantsI420(vz_frame* frame, uint8_t* planes[3]) {
  const int w = PICTURE_WIDTH, h = PICTURE_HEIGHT;
  const int strides[3] = {w + I420_PADDING, w / 2 + I420_PADDING,
                          w / 2 + I420_PADDING};
  int plane, x, y;
  for (plane = 0; plane < 3; ++plane) {
    const int rows = plane == 0 ? h : h / 2;
    const int columns = plane == 0 ? w : w / 2;
    planes[plane] = Allocate((size_t)strides[plane] * (size_t)rows);
    if (planes[plane] == NULL) return;
    for (y = 0; y < rows; ++y) {
      for (x = 0; x < columns; ++x) {
        const int right = x >= columns / 2, bottom = y >= rows / 2;
        const Yuv* colour = bottom ? (right ? &kYellow : &kBlue)
                                   : (right ? &kGreen : &kRed);
        const int value = plane == 0 ? colour->y : plane == 1 ? colour->u : colour->v;
        planes[plane][y * strides[plane] + x] = (uint8_t)value;
      }
    }
    frame->planes[plane] = planes[plane];
    frame->strides[plane] = strides[plane];
  }
  frame->format = VZ_FORMAT_I420;
  frame->width = w;
  frame->height = h;
  frame->rotation = VZ_ROTATE_0;
}

/* NV12 at strides wider than the rows: cyan left half, magenta right half. */
static void MakeHalvesNv12(vz_frame* frame, uint8_t* planes[2]) {
  const int w = PICTURE_WIDTH, h = PICTURE_HEIGHT;
  const int stride = w + NV12_PADDING;
  int x, y;
  planes[0] = Allocate((size_t)stride * (size_t)h);
  planes[1] = Allocate((size_t)stride * (size_t)(h / 2));
  if (planes[0] == NULL || planes[1] == NULL) return;
  for (y = 0; y < h; ++y) {
    for (x = 0; x < w; ++x) {
      planes[0][y * stride + x] = (uint8_t)(x < w / 2 ? kCyan.y : kMagenta.y);
    }
  }
  for (y = 0; y < h / 2; ++y) {
    for (x = 0; x < w / 2; ++x) {
      const Yuv* colour = x < w / 4 ? &kCyan : &kMagenta;
      planes[1][y * stride + 2 * x] = (uint8_t)colour->u;
      planes[1][y * stride + 2 * x + 1] = (uint8_t)colour->v;
    }
  }
  frame->format = VZ_FORMAT_NV12;
  frame->width = w;
  frame->height = h;
  frame->rotation = VZ_ROTATE_0;
  frame->planes[0] = planes[0];
  frame->planes[1] = planes[1];
  frame->planes[2] = NULL;
  frame->strides[0] = stride;
  frame->strides[1] = stride;
  frame->strides[2] = 0;
}

/* I420 quadrants as above, inside bands of cyan FRAME_BAND columns wide at
 * the left and right edges: a cover crop of a portrait tile cuts the bands
 * off, Fill shows them and Fit leaves bars of background above and below. */
#define FRAME_BAND 20
static void MakeFramedQuadrantsI420(vz_frame* frame, uint8_t* planes[3]) {
  const int w = PICTURE_WIDTH, h = PICTURE_HEIGHT;
  int plane, x, y;
  MakeQuadrantsI420(frame, planes);
  for (plane = 0; plane < 3; ++plane) {
    const int rows = plane == 0 ? h : h / 2;
    const int columns = plane == 0 ? w : w / 2;
    const int band = plane == 0 ? FRAME_BAND : FRAME_BAND / 2;
    const int value = plane == 0 ? kCyan.y : plane == 1 ? kCyan.u : kCyan.v;
    if (planes[plane] == NULL) return;
    for (y = 0; y < rows; ++y) {
      for (x = 0; x < columns; ++x) {
        if (x < band || x >= columns - band) {
          planes[plane][y * frame->strides[plane] + x] = (uint8_t)value;
        }
      }
    }
  }
}

/* --- The scene ----------------------------------------------------------- */

/* The scene's window, named to the harness (which reads its pixels); null,
 * with a failed check, when it cannot be made. */
static HWND OpenSceneWindow(void) {
  Text text = {{0}, 0};
  HWND window = OpenWindow();
  if (window == NULL) {
    Check(0, "no window");
    return NULL;
  }
  Put(&text, "window ");
  PutNumber(&text, WINDOW_X);
  Put(&text, " ");
  PutNumber(&text, WINDOW_Y);
  Put(&text, " ");
  PutNumber(&text, WINDOW_WIDTH);
  Put(&text, " ");
  PutNumber(&text, WINDOW_HEIGHT);
  Emit(&text);
  return window;
}

static const char kLeft[] = "left";
/* The right sub-view's key holds a zero byte: "ri", 0, "ght". */
static const char kRight[] = {'r', 'i', '\0', 'g', 'h', 't'};

static void ExpectLeftQuadrants(int flipped) {
  ExpectYuv(80, 90, flipped ? kBlue : kRed, "left-top-left");
  ExpectYuv(240, 90, flipped ? kYellow : kGreen, "left-top-right");
  ExpectYuv(80, 270, flipped ? kRed : kBlue, "left-bottom-left");
  ExpectYuv(240, 270, flipped ? kGreen : kYellow, "left-bottom-right");
}

static void ExpectRightHalves(void) {
  ExpectYuv(400, 180, kCyan, "right-left-half");
  ExpectYuv(560, 180, kMagenta, "right-right-half");
}

static void ListSubviews(vz_view* view) {
  uint32_t count = 0, length = 0, i;
  int32_t type = 0;
  vz_layout layout;
  char key[8];
  int same = 1;
  Expect(vz_subview_count(view, &count), VZ_OK, "count");
  Check(count == 2, "two sub-views");
  Expect(vz_get_subview(view, 1, key, 3, &length, &type, &layout),
         VZ_ERROR_BUFFER_TOO_SMALL, "listing into 3 bytes");
  Check(length == sizeof kRight, "the length it needs");
  Expect(vz_get_subview(view, 1, key, sizeof key, &length, &type, &layout),
         VZ_OK, "listing into 8 bytes");
  for (i = 0; i < sizeof kRight; ++i) same = same && key[i] == kRight[i];
  Check(length == sizeof kRight && same && key[length] == '\0',
        "the key with its zero byte, then a terminator");
  Check(type == 2 && layout.x == 320 && layout.z_order == 1,
        "the second sub-view's source type and layout");
  Expect(vz_get_subview(view, 2, key, sizeof key, &length, &type, &layout),
         VZ_ERROR_BAD_INDEX, "listing past the end");
}

static void PlayScene(void) {
  const vz_layout left = {VZ_RENDER_FILL, 0, 0, 0, 320, 360, 0};
  const vz_layout right = {VZ_RENDER_FILL, 0, 320, 0, 320, 360, 1};
  vz_view* view = NULL;
  vz_frame quadrants, halves, bad;
  uint8_t* i420_planes[3] = {NULL, NULL, NULL};
  uint8_t* nv12_planes[2] = {NULL, NULL};
  HWND window;

  Say("note", "host built for " HOST_ABI);
  Check(vz_check_d3d() == 1, "vz_check_d3d answers 1");
  Check(vz_version() >> 16 == VZ_VERSION_MAJOR, "the header's major version");
  window = OpenSceneWindow();
  if (window == NULL) return;

  memset(&quadrants, 0, sizeof quadrants);
  memset(&halves, 0, sizeof halves);
  MakeQuadrantsI420(&quadrants, i420_planes);
  MakeHalvesNv12(&halves, nv12_planes);

  Expect(vz_create(&view), VZ_OK, "create");
  if (view == NULL) return;
  ApplyDrawPath(view);
  Expect(vz_set_background_color(view, BACKGROUND), VZ_OK, "background");
  Expect(vz_set_subview(view, kLeft, 4, 1, &left, 0), VZ_OK, "set left");
  Expect(vz_set_subview(view, kRight, sizeof kRight, 2, &right, 0), VZ_OK,
         "set right");
  /* No window yet: nothing can be drawn, and the frames are kept. */
  Expect(vz_draw_frame(view, kLeft, 4, 1, &quadrants), VZ_ERROR_NO_DEVICE,
         "draw strided I420 without a window");
  Expect(vz_draw_frame(view, kRight, sizeof kRight, 2, &halves),
         VZ_ERROR_NO_DEVICE, "draw NV12 without a window");
  Expect(vz_refresh(view), VZ_ERROR_NO_DEVICE, "refresh without a window");
  {
    /* A window destroyed after it was attached: every drawing call says so. */
    HWND gone = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 16, 16,
                                NULL, NULL, GetModuleHandleA(NULL), NULL);
    Expect(vz_attach_window(view, gone), VZ_OK, "attach a short-lived window");
    DestroyWindow(gone);
    Expect(vz_refresh(view), VZ_ERROR_NO_WINDOW, "refresh for a destroyed window");
  }
  Expect(vz_attach_window(view, window), VZ_OK, "attach");
  /* The first pass after attaching shows the pictures kept before it. */
  Expect(vz_refresh(view), VZ_OK, "refresh");
  ExpectLeftQuadrants(0);
  ExpectRightHalves();
  Checkpoint("strided-i420-and-nv12");

  quadrants.rotation = VZ_ROTATE_FLIP;
  Expect(vz_draw_frame(view, kLeft, 4, 1, &quadrants), VZ_OK, "draw flipped");
  Expect(vz_refresh(view), VZ_OK, "refresh after the flip");
  ExpectLeftQuadrants(1);
  ExpectRightHalves();
  Checkpoint("flipped");

  ListSubviews(view);
  bad = halves;
  bad.strides[1] = PICTURE_WIDTH / 2;
  Expect(vz_draw_frame(view, kRight, sizeof kRight, 2, &bad),
         VZ_ERROR_BAD_STRIDE, "an NV12 chroma stride of half the width");
  Expect(vz_draw_frame(view, kRight, 2, 2, &halves), VZ_ERROR_NO_SUCH_SUBVIEW,
         "the key cut at its zero byte");
  if (sizeof(void*) == 4) {
    /* A key longer than a 32-bit process's strings may be: the length error
     * is thrown and caught inside the DLL (each 32-bit module unwinds with
     * its own DWARF-2 unwinder) and reaches this host as a code. */
    int32_t has = 7;
    Expect(vz_has_subview(view, kLeft, 0xFFFFFFFFu, 1, &has),
           VZ_ERROR_TOO_LARGE, "a key of 4 GiB - 1 bytes");
    Check(has == 7, "nothing written for a key too long");
  }
  bad = quadrants;
  bad.width = 0;
  Expect(vz_draw_frame(view, kLeft, 4, 1, &bad), VZ_ERROR_BAD_SIZE,
         "width 0");

  Expect(vz_remove_subview(view, kLeft, 4, 1, 1), VZ_OK, "remove left");
  ExpectBackground(160, 180, "left-gone");
  ExpectRightHalves();
  Checkpoint("left-removed");

  Expect(vz_release_resources(view), VZ_OK, "release");
  Expect(vz_refresh(view), VZ_OK, "refresh after release");
  ExpectBackground(160, 180, "still-gone");
  ExpectRightHalves();
  Checkpoint("back-after-release");
  {
    vz_stats stats;
    memset(&stats, 0, sizeof stats);
    stats.struct_size = sizeof stats;
    Expect(vz_get_stats(view, &stats), VZ_OK, "vz_get_stats");
    CheckDrawPath(stats.draw_path);
  }

  vz_destroy(view);
  DestroyWindow(window);
}

/* --- Cover, mirror, vz_poll and the counts (1.1) ---------------------------- */

/* The cover tile: 240 x 360 at x 40, a 2:3 portrait area. The 4:3 picture
 * covers it at 480 x 360: 240 * 120 / 360 = 80 of its 160 columns show,
 * 40 cut at each side, so the bands are gone and the quadrants meet at
 * x = 160. Nothing is drawn outside the tile. */
static const vz_layout kCoverTile = {VZ_RENDER_COVER, 0, 40, 0, 240, 360, 0};
/* The self-view: the right half, Fill. */
static const vz_layout kSelfTile = {VZ_RENDER_FILL, 0, 320, 0, 320, 360, 1};
static const char kCover[] = "cover";
static const char kSelf[] = "self";

static void ExpectCover(void) {
  ExpectBackground(20, 180, "left-of-the-cover-tile");
  ExpectBackground(300, 180, "right-of-the-cover-tile");
  /* A band in Fill, background in Fit: red in cover. */
  ExpectYuv(46, 90, kRed, "cover-left-edge");
  ExpectYuv(80, 30, kRed, "cover-top-left");
  ExpectYuv(240, 30, kGreen, "cover-top-right");
  ExpectYuv(80, 330, kBlue, "cover-bottom-left");
  ExpectYuv(274, 270, kYellow, "cover-right-edge");
}

/* The self-view's quadrants, top left, top right, bottom left, bottom right. */
static void ExpectSelf(Yuv top_left, Yuv top_right, Yuv bottom_left,
                       Yuv bottom_right, const char* label) {
  Text text = {{0}, 0};
  Put(&text, "note self-view: ");
  Put(&text, label);
  Emit(&text);
  ExpectYuv(400, 90, top_left, "self-top-left");
  ExpectYuv(560, 90, top_right, "self-top-right");
  ExpectYuv(400, 270, bottom_left, "self-bottom-left");
  ExpectYuv(560, 270, bottom_right, "self-bottom-right");
}

/* Calls vz_poll and sleeps as long as it says until it answers -1, as a
 * host's timer would; answers the milliseconds it was told to wait in all. */
static long FollowPolls(vz_view* view) {
  long waited = 0;
  int rounds;
  for (rounds = 0; rounds < 20; ++rounds) {
    int32_t next_ms = -2;
    Expect(vz_poll(view, &next_ms), VZ_OK, "poll");
    if (next_ms < 0) {
      Check(next_ms == -1, "vz_poll answers -1 when nothing waits");
      return waited;
    }
    Check(next_ms <= 33, "vz_poll answers at most 33 ms");
    waited += next_ms;
    Sleep((DWORD)next_ms);
  }
  Check(0, "vz_poll never answered -1");
  return waited;
}

/* The view's counts and the self-view's. */
static void ReadCounts(vz_view* view, vz_stats* stats,
                       vz_subview_stats* subview) {
  memset(stats, 0, sizeof *stats);
  stats->struct_size = sizeof *stats;
  Expect(vz_get_stats(view, stats), VZ_OK, "vz_get_stats");
  memset(subview, 0, sizeof *subview);
  subview->struct_size = sizeof *subview;
  Expect(vz_get_subview_stats(view, kSelf, sizeof kSelf - 1, 1, subview),
         VZ_OK, "vz_get_subview_stats");
}

static void CheckCounts(vz_view* view, uint32_t refreshes) {
  vz_stats stats, short_stats;
  vz_subview_stats self, cover;
  Text text = {{0}, 0};
  ReadCounts(view, &stats, &self);
  memset(&cover, 0, sizeof cover);
  cover.struct_size = sizeof cover;
  Expect(vz_get_subview_stats(view, kCover, sizeof kCover - 1, 1, &cover),
         VZ_OK, "cover's counts");
  CheckDrawPath(stats.draw_path);
  Put(&text, "note counts: taken ");
  PutNumber(&text, (long)stats.frames_taken);
  Put(&text, ", passes ");
  PutNumber(&text, (long)stats.passes);
  Put(&text, ", replaced unshown ");
  PutNumber(&text, (long)stats.frames_replaced_unshown);
  Put(&text, "; self: shown ");
  PutNumber(&text, (long)self.frames_shown);
  Put(&text, " of ");
  PutNumber(&text, (long)self.frames_taken);
  Emit(&text);
  /* 1 cover frame and 5 self-view frames, all kept, one device. */
  Check(stats.frames_taken == 6, "six frames taken");
  Check(stats.frames_dropped == 0, "none dropped");
  Check(stats.devices_made == 1 && stats.device_failures == 0,
        "one device, no failure");
  Check(stats.presents_failed == 0, "no Present failed");
  Check(stats.passes >= refreshes + 1 && stats.passes <= refreshes + 6 + 20,
        "the refreshes' passes and those of the frame path");
  Check(stats.last_present_ms != 0, "the time of the last present");
  Check(cover.frames_taken == 1 && cover.frames_shown == 1 &&
            cover.last_shown_frame == 1,
        "the cover tile's one frame shown");
  Check(self.frames_taken == 5 && self.last_shown_frame == 5,
        "the self-view's last frame is the one shown");
  Check(self.frames_shown + self.frames_replaced_unshown == 5,
        "each self-view frame shown or replaced unshown");
  Check(stats.frames_replaced_unshown == self.frames_replaced_unshown,
        "the view's replaced frames are the self-view's");
  /* A host that knows the first two fields only. */
  memset(&short_stats, 0xCC, sizeof short_stats);
  short_stats.struct_size = 8;
  Expect(vz_get_stats(view, &short_stats), VZ_OK, "vz_get_stats of 8 bytes");
  Check(short_stats.struct_size == 8 && short_stats.frames_taken == 6 &&
            short_stats.frames_dropped == 0xCCCCCCCCu,
        "only struct_size bytes written");
  short_stats.struct_size = 3;
  Expect(vz_get_stats(view, &short_stats), VZ_ERROR_BAD_SIZE,
         "a struct_size below 4");
  Expect(vz_get_subview_stats(view, "nobody", 6, 1, &cover),
         VZ_ERROR_NO_SUCH_SUBVIEW, "counts of an unknown key");
}

static void PlayCoverMirrorScene(void) {
  vz_view* view = NULL;
  vz_frame framed, quadrants, bad;
  uint8_t* framed_planes[3] = {NULL, NULL, NULL};
  uint8_t* quadrant_planes[3] = {NULL, NULL, NULL};
  HWND window;
  uint32_t refreshes = 0;
  long waited;

  Say("note", "host built for " HOST_ABI);
  Check(vz_version() >= VZ_MAKE_VERSION(1, 1, 0), "a 1.1 library");
  window = OpenSceneWindow();
  if (window == NULL) return;

  memset(&framed, 0, sizeof framed);
  memset(&quadrants, 0, sizeof quadrants);
  MakeFramedQuadrantsI420(&framed, framed_planes);
  MakeQuadrantsI420(&quadrants, quadrant_planes);

  Expect(vz_create(&view), VZ_OK, "create");
  if (view == NULL) return;
  ApplyDrawPath(view);
  Expect(vz_attach_window(view, window), VZ_OK, "attach");
  Expect(vz_set_background_color(view, BACKGROUND), VZ_OK, "background");
  Expect(vz_set_subview(view, kCover, sizeof kCover - 1, 1, &kCoverTile, 0),
         VZ_OK, "set the cover tile");
  Expect(vz_set_subview(view, kSelf, sizeof kSelf - 1, 1, &kSelfTile, 0),
         VZ_OK, "set the self-view");
  Expect(vz_draw_frame(view, kCover, sizeof kCover - 1, 1, &framed), VZ_OK,
         "draw the framed picture");
  /* A host's message loop runs after the pass that made the device: under
   * Wine, presents in the first milliseconds of a new device can all be lost
   * before the window's drawable is on the screen. */
  PumpFor(100);
  quadrants.rotation = VZ_ROTATE_0 | VZ_MIRROR;
  Expect(vz_draw_frame(view, kSelf, sizeof kSelf - 1, 1, &quadrants), VZ_OK,
         "draw mirrored");
  Expect(vz_refresh(view), VZ_OK, "refresh");
  ++refreshes;
  ExpectCover();
  ExpectSelf(kGreen, kRed, kYellow, kBlue, "mirrored");
  Checkpoint("cover-and-mirror");

  /* Two frames at once, no refresh: the second is shown by following
   * vz_poll alone, within 33 ms. */
  quadrants.rotation = VZ_ROTATE_0;
  Expect(vz_draw_frame(view, kSelf, sizeof kSelf - 1, 1, &quadrants), VZ_OK,
         "draw unmirrored");
  quadrants.rotation = VZ_ROTATE_FLIP | VZ_MIRROR;
  Expect(vz_draw_frame(view, kSelf, sizeof kSelf - 1, 1, &quadrants), VZ_OK,
         "draw the half turn at once after it");
  waited = FollowPolls(view);
  Check(waited <= 33, "the last frame shown within 33 ms of polling");
  {
    Text note = {{0}, 0};
    Put(&note, "note vz_poll asked for ");
    PutNumber(&note, waited);
    Put(&note, " ms of waiting before the half turn was shown");
    Emit(&note);
  }
  {
    vz_stats stats;
    vz_subview_stats self;
    ReadCounts(view, &stats, &self);
    Check(self.frames_taken == 3 && self.last_shown_frame == 3,
          "vz_poll showed the newest frame");
  }
  ExpectCover();
  ExpectSelf(kYellow, kBlue, kGreen, kRed, "half turn, shown by vz_poll");
  Checkpoint("half-turn-by-poll");

  quadrants.rotation = VZ_ROTATE_90 | VZ_MIRROR;
  Expect(vz_draw_frame(view, kSelf, sizeof kSelf - 1, 1, &quadrants), VZ_OK,
         "draw a quarter turn mirrored");
  Expect(vz_refresh(view), VZ_OK, "refresh");
  ++refreshes;
  ExpectSelf(kRed, kBlue, kGreen, kYellow, "a quarter turn clockwise, mirrored");
  Checkpoint("quarter-turn-mirrored");

  quadrants.rotation = VZ_ROTATE_270 | VZ_MIRROR;
  Expect(vz_draw_frame(view, kSelf, sizeof kSelf - 1, 1, &quadrants), VZ_OK,
         "draw three quarter turns mirrored");
  Expect(vz_refresh(view), VZ_OK, "refresh");
  ++refreshes;
  ExpectCover();
  ExpectSelf(kYellow, kGreen, kBlue, kRed,
             "a quarter turn counter-clockwise, mirrored");
  Checkpoint("three-quarter-turn-mirrored");

  bad = quadrants;
  bad.rotation = VZ_MIRROR << 1;
  Expect(vz_draw_frame(view, kSelf, sizeof kSelf - 1, 1, &bad),
         VZ_ERROR_BAD_ROTATION, "a rotation bit other than the mirror");
  CheckCounts(view, refreshes);

  vz_destroy(view);
  DestroyWindow(window);
}

/* --- Entry --------------------------------------------------------------- */

/* The next argument of a command line (quotes group, as the C runtime's do);
 * writes a terminator into the line. */
static char* NextArgument(char** cursor) {
  char* start;
  char* out;
  char* at = *cursor;
  int quoted = 0;
  while (*at == ' ' || *at == '\t') ++at;
  if (*at == '\0') return NULL;
  start = out = at;
  while (*at != '\0' && (quoted || (*at != ' ' && *at != '\t'))) {
    if (*at == '"') {
      quoted = !quoted;
    } else {
      *out++ = *at;
    }
    ++at;
  }
  if (*at != '\0') ++at;
  *out = '\0';
  *cursor = at;
  return start;
}

static int HostMain(void) {
  char* cursor = GetCommandLineA();
  const char* scene;
  NextArgument(&cursor); /* the program */
  scene = NextArgument(&cursor);
  if (scene != NULL && Same(scene, "--list")) {
    Say("c-interface", "");
    Say("cover-mirror-stats", "");
    return 0;
  }
  control_folder = NextArgument(&cursor);
  if (!ReadDrawPath()) {
    Say("fail", "VUROZIZI3R_TEST_DRAW_PATH is neither shader, surface nor auto");
    return 2;
  }
  if (scene == NULL || control_folder == NULL ||
      !(Same(scene, "c-interface") || Same(scene, "cover-mirror-stats"))) {
    Say("fail", "usage: HOST SCENE CONTROL_FOLDER | HOST --list");
    return 2;
  }
  if (Same(scene, "c-interface")) {
    PlayScene();
  } else {
    PlayCoverMirrorScene();
  }
  Say("done", "");
  return failures == 0 ? 0 : 1;
}

#if defined(_MSC_VER)
void __cdecl HostEntry(void) { ExitProcess((UINT)HostMain()); }
#else
int main(void) { return HostMain(); }
#endif
