// vurozizi3r.dll on a Direct3D 9 that answers about YV12 as DXVK does: the
// tests' d3d9.dll (d3d9_proxy/) with VUROZIZI3R_D3D9_REFUSE_YV12=1 in the
// environment refuses every YV12 conversion, format and surface from the
// process's first call. The contract's renderer cannot work there, and says
// so: the availability check answers false, and a view that a host makes
// anyway takes its frames, answers its registry calls, draws nothing and
// makes no device. The window keeps the host's own paint.
#include <windows.h>
#include <d3d9.h>

#include <string>
#include <vector>

#include "fault_support.h"
#include "host_support.h"
#include "scene.h"
#include "vurozizi3r/vurozizi3r.h"

namespace {

using quillon::av::RenderMode;
using namespace wine_host;

// What the host paints with GDI: neither the view's background nor a test
// colour, so any pixel the view put on the screen would show.
constexpr D3DCOLOR kHostPaint = 0xFF28A078;

HBRUSH HostBrush() {
  static const HBRUSH brush = CreateSolidBrush(RGB(
      (kHostPaint >> 16) & 0xff, (kHostPaint >> 8) & 0xff, kHostPaint & 0xff));
  return brush;
}

WNDPROC scene_window_proc = nullptr;

// The scene window's procedure, painting the client area in kHostPaint.
LRESULT CALLBACK HostPaintedProc(HWND window, UINT message, WPARAM wparam,
                                 LPARAM lparam) {
  if (message == WM_ERASEBKGND) {
    RECT client{};
    GetClientRect(window, &client);
    FillRect(reinterpret_cast<HDC>(wparam), &client, HostBrush());
    return 1;
  }
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    FillRect(dc, &paint.rcPaint, HostBrush());
    EndPaint(window, &paint);
    return 0;
  }
  return CallWindowProcW(scene_window_proc, window, message, wparam, lparam);
}

void PaintWithGdi(HWND window) {
  scene_window_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HostPaintedProc)));
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  PumpFor(50);
}

// The calls the scene counts, in the order the library would make them.
const char* const kCounted[] = {
    "Direct3DCreate9", "GetAdapterDisplayMode", "CheckDeviceFormatConversion",
    "CheckDeviceFormat", "GetDeviceCaps", "CreateDevice",
    "CreateOffscreenPlainSurface", "CreateTexture", "LockRect", "StretchRect",
    "Clear", "Present",
};
// Those a renderer that declines must never reach.
const char* const kNeverReached[] = {
    "GetDeviceCaps", "CreateDevice", "CreateOffscreenPlainSurface",
    "CreateTexture", "LockRect",     "StretchRect",
    "Clear",         "Present",
};

struct Counts {
  int calls[sizeof kCounted / sizeof kCounted[0]] = {};
};

Counts Count(const FaultProxy& proxy) {
  Counts counts;
  for (std::size_t i = 0; i < sizeof kCounted / sizeof kCounted[0]; ++i) {
    counts.calls[i] = proxy.Calls(kCounted[i]);
  }
  return counts;
}

int CountOf(const Counts& counts, const char* call) {
  for (std::size_t i = 0; i < sizeof kCounted / sizeof kCounted[0]; ++i) {
    if (std::string(kCounted[i]) == call) return counts.calls[i];
  }
  return 0;
}

// "Direct3DCreate9 1, GetAdapterDisplayMode 1, ..." of the calls made
// between `before` and `after`, or "none".
std::string Made(const Counts& before, const Counts& after) {
  std::string text;
  for (std::size_t i = 0; i < sizeof kCounted / sizeof kCounted[0]; ++i) {
    const int made = after.calls[i] - before.calls[i];
    if (made == 0) continue;
    if (!text.empty()) text += ", ";
    text += std::string(kCounted[i]) + " " + std::to_string(made);
  }
  return text.empty() ? "none" : text;
}

void PlayContractDeclines(Scene& s) {
  const FaultProxy* proxy = Proxy(s);
  if (proxy == nullptr) return;
  if (!proxy->RefusesYV12()) {
    s.Fail("the tests' d3d9.dll does not refuse YV12: the host's environment"
           " lacks VUROZIZI3R_D3D9_REFUSE_YV12=1");
    return;
  }
  PaintWithGdi(s.window());
  const Counts start = Count(*proxy);

  // The availability check, twice: each asks anew (only a success is
  // remembered), and each answers false.
  const bool first = AVAPI_CheckD3DOK();
  const Counts after_check = Count(*proxy);
  const bool second = AVAPI_CheckD3DOK();
  const Counts after_checks = Count(*proxy);
  s.Note("AVAPI_CheckD3DOK answered " + std::string(first ? "true" : "false") +
         ", then " + (second ? "true" : "false") + "; the first made " +
         Made(start, after_check) + "; the second " +
         Made(after_check, after_checks));
  if (first || second) {
    s.Fail("AVAPI_CheckD3DOK answered true where the YV12 conversion is"
           " refused");
  }
  if (CountOf(after_check, "CheckDeviceFormatConversion") -
          CountOf(start, "CheckDeviceFormatConversion") != 1) {
    s.Fail("the availability check did not ask for the YV12 conversion once:"
           " it made " + Made(start, after_check));
  }

  // A host that makes a view all the same: sub-views, refreshes and a
  // 30 fps stream of two pictures for 3 s of waiting, then
  // ReleaseResources (which lets the view try again at once) and a refresh.
  s.Set(kAlice, Full(RenderMode::Fill, 1), true);
  s.Set(kBob, Own(RenderMode::Fit, 400, 200, 200, 120, 2), true);
  const auto red = SolidPicture(64, 48, kRed);
  const auto green = SolidPicture(64, 48, kGreen);
  const Streamed streamed = StreamTicks(
      *proxy, 3000,
      [&] {
        s.Frame(kAlice, red, 64, 48);
        s.Frame(kBob, green, 64, 48);
      },
      [] { return false; });
  s.Set(kBob, Own(RenderMode::Fill, 380, 180, 240, 160, 2), true);
  s.view()->ReleaseResources();
  s.view()->RemoveSubview("nobody", 0, true);
  s.Frame(kAlice, red, 64, 48);
  const bool third = AVAPI_CheckD3DOK();
  const Counts end = Count(*proxy);

  s.Figure("frames_given", 2 * streamed.ticks + 1);
  s.Figure("streamed_ms", streamed.ms);
  s.Note("the view made " + Made(after_checks, end) +
         "; AVAPI_CheckD3DOK after it answered " + (third ? "true" : "false"));
  for (const char* call : kCounted) {
    s.Figure((std::string("calls_") + call).c_str(),
             CountOf(end, call) - CountOf(start, call));
  }
  const int conversions = CountOf(end, "CheckDeviceFormatConversion") -
                          CountOf(start, "CheckDeviceFormatConversion");
  const int refused = proxy->YV12Refusals("CheckDeviceFormatConversion");
  s.Figure("conversion_checks_refused", refused);
  if (third) s.Fail("AVAPI_CheckD3DOK answered true after the view");
  if (refused != conversions) {
    s.Fail("of " + std::to_string(conversions) + " conversion checks " +
           std::to_string(refused) + " were refused for YV12");
  }
  if (CountOf(end, "CheckDeviceFormatConversion") ==
      CountOf(after_checks, "CheckDeviceFormatConversion")) {
    s.Fail("the view never asked for the YV12 conversion");
  }
  for (const char* call : kNeverReached) {
    const int made = CountOf(end, call) - CountOf(start, call);
    if (made != 0) {
      s.Fail(std::string("a renderer that cannot convert YV12 called ") +
             call + " " + std::to_string(made) + " times");
    }
  }
  const int count = s.view()->GetSubviewCount();
  const bool has_alice =
      s.view()->HasSubview(kAlice.identifier, kAlice.source_type);
  if (count != 2 || !has_alice) {
    s.Fail("the view lost its sub-views: " + std::to_string(count) +
           " left");
  }

  // Nothing of the view's: neither its background nor a picture.
  s.ExpectArea(0, 0, s.width(), s.height(), kHostPaint, "host's paint");
  s.ExpectArea(400, 200, 200, 120, kHostPaint, "host's paint under bob");
  s.Checkpoint("nothing-drawn");
}

const SceneEntry kScenes[] = {
    {"refuse-yv12-contract-declines", PlayContractDeclines},
};

}  // namespace

int main(int argc, char** argv) {
  return wine_host::RunSceneHost(argc, argv, kScenes,
                                 sizeof(kScenes) / sizeof(kScenes[0]));
}
