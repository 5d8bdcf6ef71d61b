// Scenes of faults that last, played through the tests' own d3d9.dll: a
// driver failing every test for seconds, no Direct3D runtime, a stream's
// last frame meeting a lost device, frames before the window exists, and a
// larger back buffer refused once. Each asserts how many platform calls the
// view made while it failed and the pictures on the screen once the fault
// is over; how long calls took is reported as figures only.
#include <windows.h>
#include <d3d9.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fault_support.h"
#include "host_support.h"
#include "scene.h"
#include "vurozizi3r/vurozizi3r.h"

namespace {

using quillon::av::AVVideoRootView;
using quillon::av::RenderMode;
using namespace wine_host;

constexpr int kForever = 1 << 30;
constexpr int kPictureWidth = 64;
constexpr int kPictureHeight = 48;
// Waiting long enough for the longest back-off (30 s) and a pass after it.
constexpr double kRecoveryLimitMs = 35000;

const Key kStreams[4] = {kAlice, kBob, kCarol, kDave};

// Sub-view i of four: the quadrants of the 640 x 360 window, less a margin
// of background.
RECT Quadrant(int i) {
  const int x = (i % 2) * 320 + 10;
  const int y = (i / 2) * 180 + 10;
  return RECT{x, y, x + 300, y + 160};
}

void SetFourStreams(Scene& s) {
  for (int i = 0; i < 4; ++i) {
    const RECT r = Quadrant(i);
    s.Set(kStreams[i],
          Own(RenderMode::Fill, r.left, r.top, r.right - r.left,
              r.bottom - r.top, i + 1),
          false);
  }
}

void ExpectFourStreams(Scene& s, const Yuv (&colours)[4],
                       const std::string& label) {
  for (int i = 0; i < 4; ++i) {
    const RECT r = Quadrant(i);
    s.ExpectArea(r.left, r.top, r.right - r.left, r.bottom - r.top, colours[i],
                 label + "/" + kStreams[i].identifier);
  }
  s.Expect(320, 180, kBackground, label + "/background between");
}

std::vector<std::vector<std::uint8_t>> Pictures(const Yuv (&colours)[4]) {
  std::vector<std::vector<std::uint8_t>> pictures;
  for (const Yuv& colour : colours) {
    pictures.push_back(SolidPicture(kPictureWidth, kPictureHeight, colour));
  }
  return pictures;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Four 30 fps streams, one frame of each per tick, as StreamTicks; each
// DrawFrame's duration goes into `durations_ms` when given.
template <typename Done>
Streamed StreamFour(Scene& s, const FaultProxy& proxy,
                    const std::vector<std::vector<std::uint8_t>>& pictures,
                    double waiting_limit_ms, std::vector<double>* durations_ms,
                    Done done) {
  return StreamTicks(
      proxy, waiting_limit_ms,
      [&] {
        for (int i = 0; i < 4; ++i) {
          const double before = NowMs();
          s.Frame(kStreams[i], pictures[i], kPictureWidth, kPictureHeight);
          if (durations_ms != nullptr) {
            durations_ms->push_back(NowMs() - before);
          }
        }
      },
      done);
}

// Streams `pictures` until a pass has presented, then ten ticks more, for
// at most kRecoveryLimitMs of waiting; `presented_ms` is how long until that
// pass.
Streamed StreamUntilPresented(
    Scene& s, const FaultProxy& proxy,
    const std::vector<std::vector<std::uint8_t>>& pictures,
    double* presented_ms) {
  const int presents = proxy.Calls("Present");
  const double start = NowMs();
  *presented_ms = -1;
  auto presented = [&] {
    if (*presented_ms < 0 && proxy.Calls("Present") > presents) {
      *presented_ms = NowMs() - start;
    }
    return *presented_ms >= 0;
  };
  return StreamFour(s, proxy, pictures, kRecoveryLimitMs, nullptr,
                    TicksAfter(10, presented));
}

// A driver that answers `answer` to every TestCooperativeLevel for 6 s of
// waiting (the streams' time less the tries', which the back-off's waits
// follow) while four 30 fps streams play: the view makes a device at most
// once per back-off interval (1, 2, 4 s: three in 6 s), presents nothing,
// and every DrawFrame between tries costs what a lost device costs. Once
// the driver answers D3D_OK again, the next try of the back-off brings
// every stream's newest picture back.
void PlayDriverFailsEveryTest(Scene& s, HRESULT answer) {
  const FaultProxy* proxy = Proxy(s);
  if (proxy == nullptr) return;
  SetFourStreams(s);
  const Yuv before[4] = {kRed, kGreen, kBlue, kYellow};
  const Yuv failing[4] = {kCyan, kMagenta, kWhite, kRed};
  const Yuv after[4] = {kYellow, kBlue, kGreen, kCyan};
  for (int i = 0; i < 4; ++i) {
    s.Frame(kStreams[i], SolidPicture(kPictureWidth, kPictureHeight, before[i]),
            kPictureWidth, kPictureHeight);
  }
  // Again once the window has surely reached the screen.
  PumpFor(100);
  s.view()->RemoveSubview("nobody", 0, true);
  ExpectFourStreams(s, before, "before");
  s.Checkpoint("before");

  const int creations = proxy->Calls("CreateDevice");
  const int presents = proxy->Calls("Present");
  proxy->FailNext("TestCooperativeLevel", answer, kForever);
  std::vector<double> durations;
  const Streamed failing_stream =
      StreamFour(s, *proxy, Pictures(failing), 6000, &durations,
                 [] { return false; });
  s.Figure("streamed_while_failing_ms", failing_stream.ms);
  const int made = proxy->Calls("CreateDevice") - creations;
  const int presented = proxy->Calls("Present") - presents;
  s.Figure("draw_frame_calls_while_failing", durations.size());
  s.Figure("device_creations_while_failing", made);
  s.Figure("presents_while_failing", presented);
  s.Figure("draw_frame_median_ns", 1e6 * Median(durations));
  s.Figure("draw_frame_longest_ms",
           *std::max_element(durations.begin(), durations.end()));
  if (made > 8) {
    s.Fail("more than 8 devices made in 6 s of waiting on a failing driver");
  }
  if (made < 2) s.Fail("the view stopped trying to make a device");
  if (presented != 0) s.Fail("a pass presented while every test failed");

  // The interval the back-off had reached: the gap between its last tries.
  const int total = proxy->Calls("CreateDevice");
  if (made >= 2) {
    s.Figure("last_retry_gap_ms", proxy->CallTime("CreateDevice", total - 1) -
                                      proxy->CallTime("CreateDevice", total - 2));
  }
  proxy->FailNext("TestCooperativeLevel", D3D_OK, 0);
  const double mended = NowMs();
  double recovered = -1;
  const auto after_pictures = Pictures(after);
  const Streamed recovery =
      StreamUntilPresented(s, *proxy, after_pictures, &recovered);
  if (!recovery.done) {
    FailLimitReached(s, recovery,
                     "no pass presented within 35 s of waiting after the"
                     " driver's recovery");
    return;
  }
  s.Figure("pictures_back_after_recovery_ms", recovered);
  s.Figure("recovering_try_after_last_failed_ms",
           proxy->CallTime("CreateDevice", total) -
               proxy->CallTime("CreateDevice", total - 1));
  s.Figure("mended_after_last_failed_ms",
           mended - proxy->CallTime("CreateDevice", total - 1));
  const int retries = proxy->Calls("CreateDevice") - total;
  s.Figure("device_creations_to_recover", retries);
  if (retries != 1) s.Fail("recovery took other than the back-off's next try");
  ExpectFourStreams(s, after, "after");
  CheckpointStreaming(s, *proxy, "back-after-recovery", [&] {
    for (int i = 0; i < 4; ++i) {
      s.Frame(kStreams[i], after_pictures[i], kPictureWidth, kPictureHeight);
    }
  });
}

void PlayDriverInternalErrorForever(Scene& s) {
  PlayDriverFailsEveryTest(s, D3DERR_DRIVERINTERNALERROR);
}

void PlayNotResetForever(Scene& s) {
  PlayDriverFailsEveryTest(s, D3DERR_DEVICENOTRESET);
}

// Direct3DCreate9 answers null for 5 s of waiting of a 30 fps stream: tried
// at 0, 1 and 3 s, not on every frame, and no device is asked for. Once it
// answers again, the back-off's next try shows the newest picture.
void PlayNoRuntime(Scene& s) {
  const FaultProxy* proxy = Proxy(s);
  if (proxy == nullptr) return;
  const int objects = proxy->Calls("Direct3DCreate9");
  const int creations = proxy->Calls("CreateDevice");
  proxy->FailNext("Direct3DCreate9", E_FAIL, kForever);
  s.Set(kAlice, Full(RenderMode::Fill, 1), false);
  std::vector<double> durations;
  const auto red = SolidPicture(kPictureWidth, kPictureHeight, kRed);
  StreamTicks(
      *proxy, 5000,
      [&] {
        const double before = NowMs();
        s.Frame(kAlice, red, kPictureWidth, kPictureHeight);
        durations.push_back(NowMs() - before);
      },
      [] { return false; });
  const int tries = proxy->Calls("Direct3DCreate9") - objects;
  s.Figure("draw_frame_calls", durations.size());
  s.Figure("direct3d_create_tries_in_5_s", tries);
  s.Figure("draw_frame_median_ns", 1e6 * Median(durations));
  if (tries > 5) {
    s.Fail("Direct3DCreate9 tried more than 5 times in 5 s of waiting");
  }
  if (tries < 2) s.Fail("Direct3DCreate9 not tried again in 5 s of waiting");
  if (proxy->Calls("CreateDevice") != creations) {
    s.Fail("a device was asked for without a Direct3D object");
  }

  proxy->FailNext("Direct3DCreate9", E_FAIL, 0);
  const int failed_tries = proxy->Calls("Direct3DCreate9");
  const int presents = proxy->Calls("Present");
  const double start = NowMs();
  double presented = -1;
  const auto green = SolidPicture(kPictureWidth, kPictureHeight, kGreen);
  const Streamed recovery = StreamUntil(
      s, *proxy, kAlice, green, kPictureWidth, kPictureHeight,
      kRecoveryLimitMs, TicksAfter(10, [&] {
        if (presented < 0 && proxy->Calls("Present") > presents) {
          presented = NowMs() - start;
        }
        return presented >= 0;
      }));
  if (!recovery.done) {
    FailLimitReached(s, recovery,
                     "no pass presented within 35 s of waiting after the"
                     " runtime's return");
    return;
  }
  s.Figure("picture_back_after_ms", presented);
  s.Figure("tries_to_recover", proxy->Calls("Direct3DCreate9") - failed_tries);
  if (proxy->Calls("Direct3DCreate9") - failed_tries != 1) {
    s.Fail("recovery took other than the back-off's next try");
  }
  s.ExpectArea(0, 0, s.width(), s.height(), kGreen, "newest frame");
  CheckpointStreaming(s, *proxy, "back-with-a-runtime", [&] {
    s.Frame(kAlice, green, kPictureWidth, kPictureHeight);
  });
}

// A paused stream's last frame arrives while the device fails: lost for a
// few tests (back by refresh passes alone), or must be reset, or its driver
// failed inside (back by another stream's frames). The last frame shows once
// the device draws again, not the one before it.
void PlayLastFrameWhileFailing(Scene& s) {
  const FaultProxy* proxy = Proxy(s);
  if (proxy == nullptr) return;
  struct Case {
    const char* name;
    HRESULT answer;
    int times;
    bool refresh_only;  // else bob's frames bring it back
    Yuv colour;
  };
  const Case cases[] = {
      {"lost", D3DERR_DEVICELOST, 3, true, kGreen},
      {"not-reset", D3DERR_DEVICENOTRESET, 1, false, kBlue},
      {"driver-internal-error", D3DERR_DRIVERINTERNALERROR, 1, false, kYellow},
      {"lost-then-not-reset", D3DERR_DEVICELOST, 2, false, kCyan},
  };
  s.Set(kAlice, Own(RenderMode::Fill, 40, 40, 240, 180, 1), false);
  s.Set(kBob, Own(RenderMode::Fill, 360, 160, 240, 180, 2), false);
  const auto white = SolidPicture(kPictureWidth, kPictureHeight, kWhite);
  s.Frame(kBob, white, kPictureWidth, kPictureHeight);
  s.ComposedFrame(kAlice, SolidPicture(kPictureWidth, kPictureHeight, kRed),
                  kPictureWidth, kPictureHeight);
  for (const Case& c : cases) {
    const int presents = proxy->Calls("Present");
    proxy->FailNext("TestCooperativeLevel", c.answer, c.times);
    if (std::string(c.name) == "lost-then-not-reset") {
      proxy->FailNext("TestCooperativeLevel", D3DERR_DEVICENOTRESET, 1);
    }
    s.ComposedFrame(kAlice, SolidPicture(kPictureWidth, kPictureHeight, c.colour),
                    kPictureWidth, kPictureHeight);
    if (proxy->Calls("Present") != presents) {
      s.Fail(std::string(c.name) + ": the failing frame presented");
    }
    const double start = NowMs();
    if (c.refresh_only) {
      for (int i = 0; i < 10 && proxy->Calls("Present") == presents; ++i) {
        PumpFor(40);
        s.view()->RemoveSubview("nobody", 0, true);
      }
    } else {
      const Streamed streamed = StreamUntil(
          s, *proxy, kBob, white, kPictureWidth, kPictureHeight, 5000,
          TicksAfter(5, [&] { return proxy->Calls("Present") > presents; }));
      if (!streamed.done &&
          !FailLimitReached(s, streamed,
                            std::string(c.name) + ": nothing presented within"
                                                  " 5 s of waiting")) {
        return;
      }
    }
    s.Figure((std::string("back_after_ms_") + c.name).c_str(), NowMs() - start);
    if (proxy->Calls("Present") == presents) {
      s.Fail(std::string(c.name) + ": nothing presented after the fault");
    }
    s.ExpectArea(40, 40, 240, 180, c.colour, std::string(c.name) + "/alice");
    s.ExpectArea(360, 160, 240, 180, kWhite, std::string(c.name) + "/bob");
    s.Checkpoint(c.name);
  }
}

// Sub-views, frames and refresh passes before the view has a window, and
// after it was given one that was then destroyed: no Direct3D object and no
// device. After AttachWindow the first pass, a refresh, shows every kept
// picture, without ReleaseResources.
void PlayDrawnBeforeWindow(Scene& s) {
  const FaultProxy* proxy = Proxy(s);
  if (proxy == nullptr) return;
  const int objects = proxy->Calls("Direct3DCreate9");
  const int creations = proxy->Calls("CreateDevice");
  AVVideoRootView* view = s.view_without_window();
  s.Set(kAlice, Own(RenderMode::Fill, 40, 40, 240, 180, 1), true);
  s.Set(kBob, Own(RenderMode::Fill, 360, 160, 240, 180, 2), true);
  for (int i = 0; i < 10; ++i) {
    s.Frame(kAlice, SolidPicture(kPictureWidth, kPictureHeight, kRed),
            kPictureWidth, kPictureHeight);
    s.Frame(kBob, SolidPicture(kPictureWidth, kPictureHeight, kGreen),
            kPictureWidth, kPictureHeight);
    PumpFor(10);
  }
  view->RemoveSubview("nobody", 0, true);
  const int before_window = proxy->Calls("Direct3DCreate9") - objects;

  // A window attached, then destroyed before anything was drawn into it.
  HWND doomed = OpenTileWindow(s.window(), 700, 500, 200, 150);
  if (doomed == nullptr || !view->AttachWindow(doomed)) {
    s.Fail("could not attach a second window");
    return;
  }
  DestroyWindow(doomed);
  PumpMessages();
  s.Frame(kAlice, SolidPicture(kPictureWidth, kPictureHeight, kBlue),
          kPictureWidth, kPictureHeight);
  s.ComposedFrame(kBob, SolidPicture(kPictureWidth, kPictureHeight, kYellow),
                  kPictureWidth, kPictureHeight);
  view->RemoveSubview("nobody", 0, true);
  s.Figure("direct3d_objects_before_window", before_window);
  s.Figure("direct3d_objects_without_a_live_window",
           proxy->Calls("Direct3DCreate9") - objects);
  s.Figure("devices_without_a_live_window",
           proxy->Calls("CreateDevice") - creations);
  if (proxy->Calls("Direct3DCreate9") != objects ||
      proxy->Calls("CreateDevice") != creations) {
    s.Fail("a Direct3D object or device was made without a live window");
  }

  if (!view->AttachWindow(s.window())) s.Fail("AttachWindow answered false");
  view->RemoveSubview("nobody", 0, true);
  s.Figure("devices_at_the_first_pass",
           proxy->Calls("CreateDevice") - creations);
  if (proxy->Calls("CreateDevice") - creations != 1) {
    s.Fail("the first pass after AttachWindow made other than one device");
  }
  s.ExpectArea(40, 40, 240, 180, kBlue, "alice's last frame");
  s.ExpectArea(360, 160, 240, 180, kYellow, "bob's last frame");
  s.Expect(320, 20, kBackground, "background");
  s.Expect(620, 20, kBackground, "background");
  s.Checkpoint("first-pass-after-attach");
}

// A window 800 pixels wider than the virtual screen, moved 800 pixels left
// so that its last desktop's width of columns is on the screen. The first
// device asks for a back buffer covering the client area; the driver
// refuses it once (out of video memory), so the view draws what fits in one
// covering the desktop, and asks again after the growth back-off: then the
// sub-view past the desktop's width is drawn.
void PlayLargerBackBufferRefusedOnce(Scene& s) {
  const FaultProxy* proxy = Proxy(s);
  if (proxy == nullptr) return;
  const int desktop_width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
  const int desktop_height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  constexpr int kBeyond = 800;
  constexpr int kHeight = 240;
  const int width = desktop_width + kBeyond;
  SetWindowPos(s.window(), nullptr, -kBeyond, kWindowY, width, kHeight,
               SWP_NOZORDER | SWP_NOACTIVATE);
  PumpFor(100);
  RECT client{};
  GetClientRect(s.window(), &client);
  if (client.right != width || client.bottom != kHeight) {
    s.Fail("the window could not be made " + std::to_string(width) + " wide");
    return;
  }
  // The harness checks the part on the screen; client x = screen x + 800.
  Line("window 0 %d %d %d", kWindowY, desktop_width, kHeight);
  const auto on_screen = [](int client_x) { return client_x - kBeyond; };

  const int creations = proxy->Calls("CreateDevice");
  proxy->RefuseLargeBackBuffers(desktop_width, desktop_height,
                                D3DERR_OUTOFVIDEOMEMORY, 1);
  const int far_x = desktop_width + 600;
  s.Set(kAlice, Own(RenderMode::Fill, kBeyond + 100, 40, 200, 150, 1), false);
  s.Set(kBob, Own(RenderMode::Fill, far_x, 40, 160, 150, 2), false);
  const auto red = SolidPicture(kPictureWidth, kPictureHeight, kRed);
  const auto green = SolidPicture(kPictureWidth, kPictureHeight, kGreen);
  s.Frame(kBob, green, kPictureWidth, kPictureHeight);
  s.Frame(kAlice, red, kPictureWidth, kPictureHeight);
  s.Figure("desktop_width", desktop_width);
  int bb_width = 0;
  int bb_height = 0;
  proxy->LastBackBuffer(&bb_width, &bb_height);
  // The refused one and one covering the desktop; a third, the larger one
  // again, only once the growth back-off allows (already, when making the
  // first two took that long).
  const int first = proxy->Calls("CreateDevice") - creations;
  if (first < 2 || (first == 2) != (bb_width == desktop_width)) {
    s.Fail("after the refusal no device covers the desktop");
  }
  if (first == 2) {
    s.ExpectArea(on_screen(kBeyond + 100), 40, 200, 150, kRed,
                 "alice on the cut back buffer");
    s.Checkpoint("cut-at-the-desktop");
  }

  // Both streams play on; a pass after the growth back-off (1 s) grows it.
  const Streamed streamed = StreamTicks(
      *proxy, 5000,
      [&] {
        s.Frame(kBob, green, kPictureWidth, kPictureHeight);
        s.Frame(kAlice, red, kPictureWidth, kPictureHeight);
      },
      TicksAfter(10, [&] {
        proxy->LastBackBuffer(&bb_width, &bb_height);
        return bb_width > desktop_width;
      }));
  s.Figure("grown_back_buffer_width", bb_width);
  const int made = proxy->Calls("CreateDevice") - creations;
  s.Figure("creations", made);
  if (!streamed.done) {
    FailLimitReached(s, streamed,
                     "the larger back buffer was not asked for again within"
                     " 5 s of waiting");
    return;
  }
  if (made != 3) s.Fail("other than one refusal, one cut device and one grown");
  s.Figure("grown_after_refusal_ms",
           proxy->CallTime("CreateDevice", creations + 2) -
               proxy->CallTime("CreateDevice", creations));
  s.ExpectArea(on_screen(kBeyond + 100), 40, 200, 150, kRed, "alice");
  s.ExpectArea(on_screen(far_x), 40, 160, 150, kGreen,
               "bob past the desktop's width");
  s.Expect(on_screen(far_x - 20), 120, kBackground, "background left of bob");
  s.Expect(on_screen(far_x + 180), 120, kBackground, "background right of bob");
  s.Expect(on_screen(desktop_width + 10), 220, kBackground,
           "background past the desktop's width");
  CheckpointStreaming(s, *proxy, "far-sub-view-drawn", [&] {
    s.Frame(kBob, green, kPictureWidth, kPictureHeight);
    s.Frame(kAlice, red, kPictureWidth, kPictureHeight);
  });
}

const SceneEntry kScenes[] = {
    {"persistent-driver-internal-error", PlayDriverInternalErrorForever},
    {"persistent-not-reset", PlayNotResetForever},
    {"persistent-no-runtime", PlayNoRuntime},
    {"persistent-last-frame-while-failing", PlayLastFrameWhileFailing},
    {"persistent-drawn-before-window", PlayDrawnBeforeWindow},
    {"persistent-larger-back-buffer-refused", PlayLargerBackBufferRefusedOnce},
};

}  // namespace

int main(int argc, char** argv) {
  return wine_host::RunSceneHost(argc, argv, kScenes,
                                 sizeof(kScenes) / sizeof(kScenes[0]));
}
