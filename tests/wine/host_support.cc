/*
 * Window, clock, picture and memory helpers for the Wine test hosts. Destroying a window from
 * OpenWindow posts WM_QUIT, which PumpMessages turns into a flag that the window procedures never
 * touch. PumpFor builds on PumpMessages and NowMs, and OpenWindow uses it to settle a new window.
 * Messages arrive only while the thread that created the window pumps.
 */
#include "host_support.h"

#include <psapi.h>

#include <algorithm>
#include <cmath>

namespace wine_host {
namespace {

// Clamps before rounding, so the result stays within 0 to 255 however far the matrix overshoots.
int ClampByte(double value) {
  return static_cast<int>(std::lround(std::clamp(value, 0.0, 255.0)));
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam,
                            LPARAM lparam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // the view paints every pixel; nothing may erase them
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // The empty paint pair validates the update region. Without it WM_PAINT would stay pending
      // and the loop in PumpMessages would not run dry.
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

LRESULT CALLBACK TileWindowProc(HWND window, UINT message, WPARAM wparam,
                                LPARAM lparam) {
  // Stops short of the PostQuitMessage in WindowProc, so a destroyed tile leaves window_closed
  // alone.
  if (message == WM_DESTROY) return 0;
  return WindowProc(window, message, wparam, lparam);
}

// Latches: nothing here sets it back to false, so a window opened later in the same process still
// sees PumpMessages return false.
bool window_closed = false;

}  // namespace

// Chroma is centred on 128. For kRed (81, 90, 240), u is -38 and v is 112, which gives 238, 14,
// 14.
Rgb ShownAs(Yuv colour) {
  const double y = colour.y;
  const double u = colour.u - 128.0;
  const double v = colour.v - 128.0;
  return {ClampByte(y + 1.402 * v), ClampByte(y - 0.344136 * u - 0.714136 * v),
          ClampByte(y + 1.772 * u)};
}

// Alpha is dropped: 0xFF604020 gives 96, 64, 32.
Rgb ShownAs(D3DCOLOR colour) {
  return {static_cast<int>((colour >> 16) & 0xff),
          static_cast<int>((colour >> 8) & 0xff),
          static_cast<int>(colour & 0xff)};
}

HWND OpenWindow(const wchar_t* title, int width, int height) {
  static const wchar_t kClassName[] = L"vurozizi3r-wine-host";
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
  window_class.lpszClassName = kClassName;
  // The result goes unchecked because a repeated call fails on the existing class, which
  // CreateWindowExW can still use.
  RegisterClassW(&window_class);
  HWND window = CreateWindowExW(0, kClassName, title, WS_POPUP | WS_VISIBLE,
                                kWindowX, kWindowY, width, height,
                                nullptr, nullptr, window_class.hInstance,
                                nullptr);
  if (window == nullptr) return nullptr;
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  PumpFor(100);
  return window;
}

HWND OpenTileWindow(HWND owner, int x, int y, int width, int height) {
  static const wchar_t kClassName[] = L"vurozizi3r-wine-tile";
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = TileWindowProc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
  window_class.lpszClassName = kClassName;
  RegisterClassW(&window_class);
  // Shown without being activated: Wine then leaves the window to itself
  // rather than to a window manager, and hiding it does not wait for one.
  HWND window = CreateWindowExW(0, kClassName, L"tile", WS_POPUP,
                                x, y, width, height, owner, nullptr,
                                window_class.hInstance, nullptr);
  if (window == nullptr) return nullptr;
  ShowWindow(window, SW_SHOWNOACTIVATE);
  UpdateWindow(window);
  return window;
}

bool PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // WM_QUIT does not end the loop, so messages behind it are still handled.
    if (message.message == WM_QUIT) window_closed = true;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return !window_closed;
}

void PumpFor(int milliseconds) {
  const double end = NowMs() + milliseconds;
  for (;;) {
    PumpMessages();
    // Measured after pumping, so handler time counts towards the wait, and even 0 milliseconds
    // pumps once. A remainder below 1 ms truncates to Sleep(0), which only yields.
    const double left = end - NowMs();
    if (left <= 0) return;
    Sleep(static_cast<DWORD>(std::min(left, 5.0)));
  }
}

double NowMs() {
  static LARGE_INTEGER frequency{};
  // The frequency is fixed while the system runs, so one query is enough.
  if (frequency.QuadPart == 0) QueryPerformanceFrequency(&frequency);
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  return static_cast<double>(count.QuadPart) * 1000.0 /
         static_cast<double>(frequency.QuadPart);
}

std::vector<std::uint8_t> MakePicture(
    int width, int height, const std::function<Yuv(int x, int y)>& colour_at) {
  const std::size_t luma = static_cast<std::size_t>(width) * height;
  // Matches the chroma loops only for even width and height. 640 x 480 gives 307200 luma bytes and
  // 76800 per chroma plane.
  const std::size_t chroma = luma / 4;
  std::vector<std::uint8_t> picture(luma + 2 * chroma);
  std::uint8_t* y_plane = picture.data();
  std::uint8_t* u_plane = y_plane + luma;
  std::uint8_t* v_plane = u_plane + chroma;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      y_plane[static_cast<std::size_t>(y) * width + x] = colour_at(x, y).y;
    }
  }
  const int chroma_width = width / 2;
  for (int y = 0; y < height / 2; ++y) {
    for (int x = 0; x < chroma_width; ++x) {
      // Samples the top left pixel of each 2 x 2 block without averaging, so colour edges should
      // fall on even coordinates.
      const Yuv colour = colour_at(2 * x, 2 * y);
      u_plane[static_cast<std::size_t>(y) * chroma_width + x] = colour.u;
      v_plane[static_cast<std::size_t>(y) * chroma_width + x] = colour.v;
    }
  }
  return picture;
}

std::vector<std::uint8_t> SolidPicture(int width, int height, Yuv colour) {
  return MakePicture(width, height, [colour](int, int) { return colour; });
}

std::uint64_t WorkingSetBytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) {
    return 0;
  }
  return counters.WorkingSetSize;
}

MemoryUse MeasureMemory() {
  MemoryUse use;
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  // On failure both fields keep their zero defaults.
  if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) {
    use.working_set = counters.WorkingSetSize;
    use.committed = counters.PagefileUsage;
  }
  return use;
}

}  // namespace wine_host
