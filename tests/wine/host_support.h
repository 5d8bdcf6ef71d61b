// What the Wine test hosts share: a borderless window at a known place, a
// message pump that never sleeps long, I420 pictures of chosen colours, the
// colour those pictures show as, and the working set of the process.
#ifndef VUROZIZI3R_TESTS_WINE_HOST_SUPPORT_H_
#define VUROZIZI3R_TESTS_WINE_HOST_SUPPORT_H_

#include <windows.h>
#include <d3d9.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace wine_host {

// The window every scene draws into, in screen coordinates; WS_POPUP, so the
// client area is the whole window.
constexpr int kWindowX = 64;
constexpr int kWindowY = 48;
constexpr int kWindowWidth = 640;   // 16:9, so a 4:3 picture in full view
constexpr int kWindowHeight = 360;  // leaves bars left and right

struct Yuv {
  std::uint8_t y, u, v;
};

struct Rgb {
  int r, g, b;
};

// Test colours, far apart after conversion.
constexpr Yuv kRed{81, 90, 240};
constexpr Yuv kGreen{145, 54, 34};
constexpr Yuv kBlue{41, 240, 110};
constexpr Yuv kYellow{210, 16, 146};
constexpr Yuv kCyan{170, 166, 16};
constexpr Yuv kMagenta{106, 202, 222};
constexpr Yuv kWhite{235, 128, 128};

// What a YV12 colour shows as under Wine, which converts with the full-range
// BT.601 matrix (Y 81, U 90, V 240 gives about 239, 14, 15).
Rgb ShownAs(Yuv colour);
// The red, green and blue bytes of an ARGB background colour.
Rgb ShownAs(D3DCOLOR colour);

// Opens the visible borderless window at kWindowX, kWindowY; null on failure.
HWND OpenWindow(const wchar_t* title, int width = kWindowWidth,
                int height = kWindowHeight);

// Opens a visible borderless window at a place on the screen, owned by
// `owner` when not null, shown without taking the activation; closing it
// does not end the host. Null on failure.
HWND OpenTileWindow(HWND owner, int x, int y, int width, int height);

// Handles every queued message. False once the window has been closed.
bool PumpMessages();

// Pumps messages for `milliseconds`, sleeping at most 5 ms at a time.
void PumpFor(int milliseconds);

// Milliseconds of the performance counter.
double NowMs();

// An I420 picture: width*height luma bytes, then U, then V, rows packed.
std::vector<std::uint8_t> MakePicture(
    int width, int height, const std::function<Yuv(int x, int y)>& colour_at);
std::vector<std::uint8_t> SolidPicture(int width, int height, Yuv colour);

// The working set of this process in bytes (GetProcessMemoryInfo).
std::uint64_t WorkingSetBytes();

// What the process holds, as GetProcessMemoryInfo reports it: the working
// set (under Wine, the resident memory of the Wine process, the platform's
// own libraries included) and the committed bytes (PagefileUsage, which Wine
// fills with the process's resident anonymous memory and swap, so heap that
// the platform keeps after freeing counts; Wine leaves PrivateUsage 0).
struct MemoryUse {
  std::uint64_t working_set = 0;
  std::uint64_t committed = 0;
};
MemoryUse MeasureMemory();

}  // namespace wine_host

#endif  // VUROZIZI3R_TESTS_WINE_HOST_SUPPORT_H_
