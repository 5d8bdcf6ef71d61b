// The native consumer runs on the test fake of the platform, whose functions
// are linked into this program and satisfy the library's undefined ones.
#include "fake_platform.h"
#include "host_window.h"

namespace host {
namespace {

// The fake's clock starts at 10 s; Wait moves it forward from there.
std::uint64_t now_ms = 10000;

}  // namespace

const char* PlatformName() { return "test fake"; }

HWND OpenWindow(int width, int height) {
  fake::SetMilliseconds(now_ms);
  return fake::NewWindow(width, height);
}

void CloseWindow(HWND window) { fake::CloseWindow(window); }

void Wait(int milliseconds) {
  now_ms += static_cast<std::uint64_t>(milliseconds);
  fake::SetMilliseconds(now_ms);
}

long PresentCount() { return static_cast<long>(fake::CountOf("Present")); }

long LivePlatformObjects() { return static_cast<long>(fake::LiveCount()); }

}  // namespace host
