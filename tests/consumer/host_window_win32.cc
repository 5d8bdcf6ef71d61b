/*
 * Gives the consumer a real Win32 window and a pause that keeps it responsive. OpenWindow
 * registers, creates and shows the window, then lets Wait drain the message queue between short
 * sleeps until the time is up. Presents and Direct3D objects cannot be observed here, so both
 * counts answer -1 and the consumer skips the checks that need them.
 */
#include "host_window.h"

#include <algorithm>

namespace host {
namespace {

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam,
                            LPARAM lparam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // the view paints the whole client area
    // BeginPaint validates the update region. Without this pair Windows would keep producing
    // WM_PAINT, and PumpMessages would not find the queue empty.
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      return 0;
    }
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

void PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace

const char* PlatformName() { return "Win32"; }

HWND OpenWindow(int width, int height) {
  static const wchar_t kClassName[] = L"vurozizi3r-consumer";
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
  window_class.lpszClassName = kClassName;
  RegisterClassW(&window_class);
  // WS_POPUP: the client area is the whole window.
  HWND window = CreateWindowExW(0, kClassName, L"vurozizi3r consumer",
                                WS_POPUP | WS_VISIBLE, 32, 32, width, height,
                                nullptr, nullptr, window_class.hInstance,
                                nullptr);
  if (window == nullptr) return nullptr;
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  Wait(50);
  return window;
}

void CloseWindow(HWND window) {
  DestroyWindow(window);
  PumpMessages();
}

void Wait(int milliseconds) {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
  for (;;) {
    PumpMessages();
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return;
    // Sleeps 5 ms at most, so messages are not kept waiting; end - now cannot wrap, because now >=
    // end has already returned.
    Sleep(static_cast<DWORD>(std::min<ULONGLONG>(end - now, 5)));
  }
}

long PresentCount() { return -1; }

long LivePlatformObjects() { return -1; }

}  // namespace host
