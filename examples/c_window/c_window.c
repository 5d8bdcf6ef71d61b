/* A window that shows video through vurozizi3r_c.dll: the smallest complete
 * host of the C interface. One picture in NV12 with padded rows, as a
 * hardware decoder hands them out, fills the window (a full-view sub-view)
 * and shows again as an inset in the bottom-right corner; vz_poll after the
 * frames, and on the timer it asks for, shows a frame that came too soon for
 * a pass; WM_PAINT repaints with vz_refresh, WM_SIZE moves the inset and
 * repaints.
 *
 * It uses Win32 and the C interface only, no C library function, so that it
 * builds with the Visual C++ tools, with clang-cl for the Visual C++ ABI on
 * Linux (which has no Visual C++ runtime: see cmake/clang-cl-common.cmake)
 * and with MinGW-w64 alike.
 *
 * Run without arguments it stays open until closed. The tests run it as
 * `c_window SCENE CONTROL_FOLDER` (and `c_window --list`): it then plays
 * SCENE, a scripted show-and-resize, telling the Wine test harness
 * (tests/wine/run_scenes.py) on standard output what the screen must show. */
#include <windows.h>

#include <vurozizi3r/vurozizi3r_c.h>

#define PICTURE_WIDTH 320
#define PICTURE_HEIGHT 180
#define PICTURE_STRIDE 384 /* bytes per row of both planes, padding included */
#define INSET_WIDTH 160
#define INSET_HEIGHT 90
#define INSET_MARGIN 16
#define BACKGROUND 0xFF202020u
#define RETRY_TIMER 1
#define RETRY_MS 500
#define POLL_TIMER 2

static const char kFull[] = "full";
static const char kInset[] = "inset";

/* Studio-range BT.601 colours of the picture's four quadrants. */
typedef struct Yuv {
  int y, u, v;
} Yuv;
static const Yuv kQuadrants[4] = {
    {81, 90, 240},  /* red, top left */
    {145, 54, 34},  /* green, top right */
    {41, 240, 110}, /* blue, bottom left */
    {210, 16, 146}, /* yellow, bottom right */
};

static vz_view* view;
static vz_frame picture;
static const char* control_folder; /* set when the tests play a scene */

static void Say(const char* text);

/* --- The picture: NV12, rows padded to PICTURE_STRIDE ------------------- */

static int MakePicture(void) {
  const int w = PICTURE_WIDTH, h = PICTURE_HEIGHT, stride = PICTURE_STRIDE;
  /* Zeroed, padding included; the view never reads the padding. */
  uint8_t* luma = (uint8_t*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY,
                                      (SIZE_T)stride * h);
  uint8_t* chroma = (uint8_t*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY,
                                        (SIZE_T)stride * (h / 2));
  int x, y;
  if (luma == NULL || chroma == NULL) return 0;
  for (y = 0; y < h; ++y) {
    for (x = 0; x < w; ++x) {
      luma[y * stride + x] =
          (uint8_t)kQuadrants[(y >= h / 2) * 2 + (x >= w / 2)].y;
    }
  }
  for (y = 0; y < h / 2; ++y) {
    for (x = 0; x < w / 2; ++x) { /* U, V pairs at half resolution */
      const Yuv* c = &kQuadrants[(y >= h / 4) * 2 + (x >= w / 4)];
      chroma[y * stride + 2 * x] = (uint8_t)c->u;
      chroma[y * stride + 2 * x + 1] = (uint8_t)c->v;
    }
  }
  picture.format = VZ_FORMAT_NV12;
  picture.width = w;
  picture.height = h;
  picture.rotation = VZ_ROTATE_0;
  picture.planes[0] = luma;
  picture.planes[1] = chroma;
  picture.strides[0] = stride;
  picture.strides[1] = stride;
  return 1;
}

/* --- The view ------------------------------------------------------------ */

/* After every frame and on its timer. A frame that comes within 33 ms of the
 * last pass is kept but waits; vz_poll shows it once a pass is allowed and
 * says when calling again is useful, -1 once every picture taken has been
 * shown (the timer stops then). So a stream's last frame before it pauses or
 * ends is on the screen within 33 ms. next_ms is written on every result but
 * a null argument: with no device now it asks to be called again too. */
static void Pace(HWND window) {
  int32_t next_ms = -1;
  vz_poll(view, &next_ms);
  if (next_ms >= 0) {
    SetTimer(window, POLL_TIMER, (UINT)next_ms, NULL);
  } else {
    KillTimer(window, POLL_TIMER);
  }
}

static vz_layout InsetLayout(int client_width, int client_height) {
  vz_layout layout = {VZ_RENDER_FILL, 0, 0, 0, INSET_WIDTH, INSET_HEIGHT, 1};
  layout.x = client_width - INSET_MARGIN - INSET_WIDTH;
  layout.y = client_height - INSET_MARGIN - INSET_HEIGHT;
  return layout;
}

static int OpenView(HWND window) {
  const vz_layout full = {VZ_RENDER_FILL, 1, 0, 0, 0, 0, 0};
  vz_layout inset;
  RECT client;
  if (vz_create(&view) != VZ_OK) return 0;
  if (vz_attach_window(view, window) != VZ_OK) return 0;
  vz_set_background_color(view, BACKGROUND);
  GetClientRect(window, &client);
  inset = InsetLayout(client.right, client.bottom);
  vz_set_subview(view, kFull, sizeof kFull - 1, 0, &full, 0);
  vz_set_subview(view, kInset, sizeof kInset - 1, 0, &inset, 0);
  /* A decoder would hand every frame over so, as it comes, and pace after
   * each: a pass runs inside vz_draw_frame when one is due (the first frame
   * here), and the second frame, too soon for one, is shown by vz_poll. */
  vz_draw_frame(view, kFull, sizeof kFull - 1, 0, &picture);
  vz_draw_frame(view, kInset, sizeof kInset - 1, 0, &picture);
  Pace(window);
  return 1;
}

static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam,
                                   LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      /* The full view follows the client area by itself; the inset keeps
       * to the corner. Then paint (WM_PAINT follows the invalidation). */
      if (view != NULL) {
        const vz_layout inset = InsetLayout(LOWORD(lparam), HIWORD(lparam));
        vz_set_subview(view, kInset, sizeof kInset - 1, 0, &inset, 0);
        InvalidateRect(window, NULL, FALSE);
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      vz_result result = VZ_OK;
      BeginPaint(window, &paint);
      if (view != NULL) result = vz_refresh(view);
      EndPaint(window, &paint);
      /* No device now (none could be made yet, the screen is locked, the
       * display is changing): the view tries again on a later drawing call,
       * so a window whose picture stands still asks again soon. */
      if (result == VZ_ERROR_NO_DEVICE) {
        SetTimer(window, RETRY_TIMER, RETRY_MS, NULL);
      }
      if (result != VZ_OK && control_folder != NULL) {
        char line[96];
        wsprintfA(line, "note vz_refresh on WM_PAINT: %s\n",
                  vz_result_text(result));
        Say(line);
      }
      return 0;
    }
    case WM_TIMER:
      if (wparam == RETRY_TIMER) {
        KillTimer(window, RETRY_TIMER);
        InvalidateRect(window, NULL, FALSE);
      } else if (wparam == POLL_TIMER) {
        if (view != NULL) {
          Pace(window);
        } else {
          KillTimer(window, POLL_TIMER);
        }
      }
      return 0;
    case WM_ERASEBKGND:
      return 1; /* Direct3D paints every pixel: no GDI background first */
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

/* A window whose client area is width x height at (x, y) on the screen. */
static HWND OpenWindow(int x, int y, int width, int height) {
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  WNDCLASSA window_class = {0};
  RECT frame;
  frame.left = x;
  frame.top = y;
  frame.right = x + width;
  frame.bottom = y + height;
  AdjustWindowRect(&frame, style, FALSE);
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = GetModuleHandleA(NULL);
  window_class.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
  window_class.lpszClassName = "vurozizi3r-c-window";
  RegisterClassA(&window_class);
  return CreateWindowExA(0, window_class.lpszClassName, "vurozizi3r C window",
                         style, frame.left, frame.top,
                         frame.right - frame.left, frame.bottom - frame.top,
                         NULL, NULL, window_class.hInstance, NULL);
}

/* --- The scripted scene the tests play --------------------------------- */

static int checkpoints;
static int failures;

static void Say(const char* text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, (DWORD)lstrlenA(text),
            &written, NULL);
}

static void Pump(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  MSG message;
  do {
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    Sleep(5);
  } while (GetTickCount() - start < milliseconds);
}

static int Clamp(int value) { return value < 0 ? 0 : value > 255 ? 255 : value; }

/* The point (x, y) of the client area must show `c` as Wine converts YV12
 * (full-range BT.601). */
static void ExpectColour(int x, int y, const Yuv* c, const char* label) {
  char line[160];
  const int u = c->u - 128, v = c->v - 128;
  wsprintfA(line, "expect %d %d %d %d %d %s\n", x, y,
            Clamp(c->y + 1402 * v / 1000),
            Clamp(c->y - (344 * u + 714 * v) / 1000),
            Clamp(c->y + 1772 * u / 1000), label);
  Say(line);
}

/* The full view's four quadrants (the bottom-right one away from the inset)
 * and the inset's four, for a client area of width x height. */
static void ExpectPictures(int width, int height) {
  const vz_layout inset = InsetLayout(width, height);
  const int ix = inset.x, iy = inset.y;
  const int iw = INSET_WIDTH, ih = INSET_HEIGHT;
  ExpectColour(width / 4, height / 4, &kQuadrants[0], "full-top-left");
  ExpectColour(3 * width / 4, height / 4, &kQuadrants[1], "full-top-right");
  ExpectColour(width / 4, 3 * height / 4, &kQuadrants[2], "full-bottom-left");
  ExpectColour(5 * width / 8, 5 * height / 8, &kQuadrants[3],
               "full-bottom-right");
  ExpectColour(ix + iw / 4, iy + ih / 4, &kQuadrants[0], "inset-top-left");
  ExpectColour(ix + 3 * iw / 4, iy + ih / 4, &kQuadrants[1], "inset-top-right");
  ExpectColour(ix + iw / 4, iy + 3 * ih / 4, &kQuadrants[2],
               "inset-bottom-left");
  ExpectColour(ix + 3 * iw / 4, iy + 3 * ih / 4, &kQuadrants[3],
               "inset-bottom-right");
}

/* Announces a checkpoint, then waits, pumping, until the harness has read
 * the screen and made the file go-N, as long as that takes (the harness
 * ends a scene that runs past its hang guard). Meanwhile the window is
 * repainted (a WM_PAINT) every quarter of a second: under Wine on a loaded
 * machine the X window may be mapped after the first WM_PAINT has presented,
 * and what was presented before is lost with no WM_PAINT to follow. */
static void Checkpoint(HWND window, const char* name) {
  char line[600];
  DWORD painted;
  Pump(150);
  ++checkpoints;
  wsprintfA(line, "checkpoint %d %s\n", checkpoints, name);
  Say(line);
  wsprintfA(line, "%s\\go-%d", control_folder, checkpoints);
  painted = GetTickCount();
  while (GetFileAttributesA(line) == INVALID_FILE_ATTRIBUTES) {
    if (GetTickCount() - painted >= 250) {
      InvalidateRect(window, NULL, FALSE);
      painted = GetTickCount();
    }
    Pump(5);
  }
}

static void ShowClientArea(HWND window) {
  char line[96];
  POINT origin = {0, 0};
  RECT client;
  ClientToScreen(window, &origin);
  GetClientRect(window, &client);
  wsprintfA(line, "window %d %d %d %d\n", (int)origin.x, (int)origin.y,
            (int)client.right, (int)client.bottom);
  Say(line);
}

static void PlayScene(HWND window) {
  RECT frame = {0, 0, 800, 450};
  ShowClientArea(window);
  ExpectPictures(640, 360);
  Checkpoint(window, "shown");

  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  SetWindowPos(window, NULL, 0, 0, frame.right - frame.left,
               frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
  Pump(200);
  ShowClientArea(window);
  ExpectPictures(800, 450);
  Checkpoint(window, "resized");
}

/* --- Entry ----------------------------------------------------------------- */

/* The next argument of a command line (quotes group); writes a terminator
 * into the line. */
static char* NextArgument(char** cursor) {
  char *start, *out, *at = *cursor;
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

static int Run(void) {
  char* cursor = GetCommandLineA();
  const char* scene;
  HWND window;
  MSG message;
  NextArgument(&cursor); /* the program */
  scene = NextArgument(&cursor);
  if (scene != NULL && lstrcmpA(scene, "--list") == 0) {
    Say("show-and-resize\n");
    return 0;
  }
  control_folder = NextArgument(&cursor);

  if (!vz_check_d3d()) {
    Say("fail Direct3D 9 cannot convert YV12 here: use another renderer\n");
    return 1;
  }
  if (!MakePicture()) return 1;
  window = OpenWindow(48, 48, 640, 360);
  if (window == NULL || !OpenView(window)) {
    Say("fail no window or no view\n");
    return 1;
  }
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);

  if (scene != NULL && control_folder != NULL) {
    PlayScene(window);
    vz_destroy(view);
    view = NULL;
    DestroyWindow(window);
    Say(failures == 0 ? "done\n" : "fail the scene did not finish\n");
    return failures == 0 ? 0 : 1;
  }
  while (GetMessageA(&message, NULL, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  vz_destroy(view);
  return 0;
}

#if defined(EXAMPLE_OWN_ENTRY)
/* Built without a C runtime (the clang-cl toolchain on Linux): the entry
 * point is this program's own, and the copies and fills the compiler emits
 * for structure initialisers need a definition. */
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
void __cdecl ExampleEntry(void) { ExitProcess((UINT)Run()); }
#else
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line,
                   int show) {
  (void)instance;
  (void)previous;
  (void)command_line;
  (void)show;
  return Run();
}
#endif
