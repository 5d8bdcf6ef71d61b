// What the consumer needs from the platform it runs on: a window to attach,
// a way to let time pass, and, where the platform can tell, how many
// pictures reached the screen and how many platform objects are still held.
// On Windows these are Win32 calls; natively they drive the test fake.
#ifndef VUROZIZI3R_CONSUMER_HOST_WINDOW_H_
#define VUROZIZI3R_CONSUMER_HOST_WINDOW_H_

#include <vurozizi3r/platform_types.h>

namespace host {

// The platform's name, for the report.
const char* PlatformName();

// A visible window whose client area is width x height; null on failure.
HWND OpenWindow(int width, int height);
void CloseWindow(HWND window);

// Lets `milliseconds` pass: pumps the window's messages on Windows, moves
// the fake's clock natively.
void Wait(int milliseconds);

// The number of Present calls so far, or -1 where the host cannot see them.
long PresentCount();

// Direct3D objects still alive, or -1 where the host cannot see them.
long LivePlatformObjects();

}  // namespace host

#endif  // VUROZIZI3R_CONSUMER_HOST_WINDOW_H_
