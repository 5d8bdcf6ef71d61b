// Scenes of faults that Wine's Direct3D 9 does not produce on demand, played
// through the tests' own d3d9.dll (d3d9_proxy/), which fails the calls it is
// told to and counts the rest. Each ends with the newest picture on the
// screen: after a failed rebuild, a broken device, a refused lock, frames
// with jitter, and in a window wider than the 4096 back buffer.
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

using quillon::av::RenderMode;
using namespace wine_host;

// Fault 1, CreateDevice: a device that must be reset is rebuilt, and the
// rebuild's CreateDevice fails, then the first retry fails too. The view
// must try again by itself, about 1 s after the failure and later after a
// longer wait, and the newest frame must show once a device is made.
void PlayCreateDeviceFailsInRebuild(Scene& s) {
  const FaultProxy* proxy = Proxy(s);
  if (proxy == nullptr) return;
  s.Set(kAlice, Full(RenderMode::Fill, 1), false);
  s.ComposedFrame(kAlice, SolidPicture(64, 48, kRed), 64, 48);
  s.ExpectArea(0, 0, s.width(), s.height(), kRed, "before the fault");
  s.Checkpoint("before");
  PumpFor(1100);  // a device that lasted is rebuilt at once

  const int objects = proxy->Calls("Direct3DCreate9");
  const int creations = proxy->Calls("CreateDevice");
  const int presents = proxy->Calls("Present");
  proxy->FailNext("TestCooperativeLevel", D3DERR_DEVICENOTRESET);
  proxy->FailNext("CreateDevice", D3DERR_NOTAVAILABLE, 2);
  const auto green = SolidPicture(64, 48, kGreen);
  // Three creations (the rebuild and two retries), a pass presented after
  // the third, then ten frames more. The back-off waits 3 s in all; the
  // limit is 8 s of waiting, whatever the tries themselves take.
  const Streamed streamed = StreamUntil(
      s, *proxy, kAlice, green, 64, 48, 8000, TicksAfter(10, [&] {
        return PresentedAfter(*proxy, "CreateDevice", creations + 2);
      }));
  const int tries = proxy->Calls("CreateDevice") - creations;
  s.Figure("create_device_calls_after_fault", tries);
  s.Figure("presents_after_fault", proxy->Calls("Present") - presents);
  s.Figure("streamed_ms", streamed.ms);
  s.Figure("trying_ms", streamed.trying_ms);
  if (!streamed.done &&
      !FailLimitReached(s, streamed,
                        "no picture after a third creation within 8 s of"
                        " waiting")) {
    return;
  }
  // A retry after a refused CreateDevice keeps the Direct3D object whose
  // probes passed: it is timed from one CreateDevice to the next, and makes
  // no new object.
  auto retry_gap = [&](int retry) {
    return proxy->CallTime("CreateDevice", creations + retry) -
           proxy->CallTime("CreateDevice", creations + retry - 1);
  };
  s.Figure("direct3d_objects_after_fault", proxy->Calls("Direct3DCreate9") - objects);
  if (proxy->Calls("Direct3DCreate9") - objects != 1) {
    s.Fail("the retries made new Direct3D objects");
  }
  if (tries >= 2) {
    const double first_gap = retry_gap(1);
    s.Figure("first_retry_after_ms", first_gap);
    if (first_gap < 900) s.Fail("the first retry came before about 1 s");
  }
  if (tries >= 3) {
    const double second_gap = retry_gap(2);
    s.Figure("second_retry_after_ms", second_gap);
    if (second_gap < 1800) {
      s.Fail("the second retry did not wait about twice as long");
    }
  }
  s.ExpectArea(0, 0, s.width(), s.height(), kGreen, "newest frame");
  CheckpointStreaming(s, *proxy, "newest-after-failed-rebuild",
                      [&] { s.Frame(kAlice, green, 64, 48); });
}

// Fault 1, each other step of the rebuild failing once: the newest frame
// shows after the retry.
void PlayRebuildStepFails(Scene& s) {
  const FaultProxy* proxy = Proxy(s);
  if (proxy == nullptr) return;
  struct Case {
    const char* call;
    HRESULT result;
    Yuv colour;
  };
  const Case cases[] = {
      {"GetAdapterDisplayMode", D3DERR_NOTAVAILABLE, kGreen},
      {"CheckDeviceFormatConversion", D3DERR_NOTAVAILABLE, kBlue},
      {"GetDeviceCaps", D3DERR_INVALIDCALL, kYellow},
      {"CreateDevice", D3DERR_DEVICELOST, kCyan},
  };
  s.Set(kAlice, Own(RenderMode::Fill, 100, 50, 200, 150, 1), false);
  s.ComposedFrame(kAlice, SolidPicture(64, 48, kRed), 64, 48);
  for (const Case& c : cases) {
    // A device that has lasted is rebuilt at once; one that fails sooner
    // counts as a failed creation.
    PumpFor(1100);
    s.view()->RemoveSubview("nobody", 0, true);
    const int presents = proxy->Calls("Present");
    proxy->FailNext("TestCooperativeLevel", D3DERR_DEVICENOTRESET);
    proxy->FailNext(c.call, c.result);
    // Until a pass has presented again, then five frames more; the retry
    // comes after the back-off's 1 s, the limit after 5 s of waiting.
    const auto picture = SolidPicture(64, 48, c.colour);
    const Streamed streamed = StreamUntil(
        s, *proxy, kAlice, picture, 64, 48, 5000,
        TicksAfter(5, [&] { return proxy->Calls("Present") > presents; }));
    s.Figure((std::string("streamed_ms_") + c.call).c_str(), streamed.ms);
    if (!streamed.done &&
        !FailLimitReached(s, streamed,
                          std::string("no picture within 5 s of waiting"
                                      " after ") + c.call + " failed")) {
      return;
    }
    s.ExpectArea(100, 50, 200, 150, c.colour, c.call);
    CheckpointStreaming(s, *proxy, c.call,
                        [&] { s.Frame(kAlice, picture, 64, 48); });
  }
}

// Fault 1 on a platform where the renderer can never work (no YV12
// conversion): a 30 fps stream for 8 s of waiting (its time less the tries',
// which the back-off's waits follow) costs a few checks, not one per frame.
// Once the conversion is there, AttachWindow lets the next frame try at
// once and it shows.
void PlayNeverDrawable(Scene& s) {
  const FaultProxy* proxy = Proxy(s);
  if (proxy == nullptr) return;
  proxy->FailNext("CheckDeviceFormatConversion", D3DERR_NOTAVAILABLE,
                  1000000);
  s.Set(kAlice, Full(RenderMode::Fill, 1), false);
  const auto red = SolidPicture(64, 48, kRed);
  // DrawFrame's time, apart for the frames that tried to make a device.
  double other_ms = 0;
  const Streamed streamed = StreamTicks(
      *proxy, 8000,
      [&] {
        const int asked = TriesAskedFor(*proxy);
        const double before = NowMs();
        s.Frame(kAlice, red, 64, 48);
        if (TriesAskedFor(*proxy) == asked) other_ms += NowMs() - before;
      },
      [] { return false; });
  const int frames = streamed.ticks;
  const int checks = proxy->Calls("CheckDeviceFormatConversion");
  s.Figure("frames_in_8_s", frames);
  s.Figure("streamed_ms", streamed.ms);
  s.Figure("direct3d_objects_made", proxy->Calls("Direct3DCreate9"));
  s.Figure("conversion_checks", checks);
  s.Figure("mean_try_us",
           checks > 0 ? 1000.0 * streamed.trying_ms / checks : 0);
  s.Figure("mean_other_frame_us",
           frames > checks ? 1000.0 * other_ms / (frames - checks) : 0);
  // Tries after 0, 1, 3 and 7 s of waiting.
  if (checks > 5) s.Fail("more than 5 tries in 8 s of waiting");
  if (checks < 2) s.Fail("no retry in 8 s of waiting");

  proxy->FailNext("CheckDeviceFormatConversion", D3D_OK, 0);
  if (!s.view()->AttachWindow(s.window())) s.Fail("AttachWindow answered false");
  s.Frame(kAlice, SolidPicture(64, 48, kGreen), 64, 48);
  s.ExpectArea(0, 0, s.width(), s.height(), kGreen, "first frame it can draw");
  s.Checkpoint("drawn-once-possible");
}

// Fault 1, no window: a platform that refuses a device without a window
// leaves the view without one; AttachWindow lets the next frame try at once.
void PlayNoWindowThenAttach(Scene& s) {
  const FaultProxy* proxy = Proxy(s);
  if (proxy == nullptr) return;
  proxy->RefuseWindowless(true);
  s.view_without_window();
  s.Set(kAlice, Full(RenderMode::Fill, 1), false);
  s.Frame(kAlice, SolidPicture(64, 48, kRed), 64, 48);
  const int refused = proxy->Calls("CreateDevice");
  s.Figure("create_device_calls_without_window", refused);
  PumpFor(40);
  if (!s.view()->AttachWindow(s.window())) s.Fail("AttachWindow answered false");
  s.Frame(kAlice, SolidPicture(64, 48, kGreen), 64, 48);
  const int after = proxy->Calls("CreateDevice");
  s.Figure("create_device_calls_after_attach", after);
  if (after != refused + 1) {
    s.Fail("the frame after AttachWindow did not try to make a device");
  }
  s.ExpectArea(0, 0, s.width(), s.height(), kGreen, "first frame with a window");
  s.Checkpoint("drawn-after-attach");
  proxy->RefuseWindowless(false);
}

// Fault 2: a broken device answers D3DERR_DRIVERINTERNALERROR forever. The
// view makes a new one and rebuilds the kept frame: refresh passes alone
// bring it back, over a new background that proves they drew.
void PlayDriverInternalError(Scene& s) {
  const FaultProxy* proxy = Proxy(s);
  if (proxy == nullptr) return;
  s.Set(kAlice, Own(RenderMode::Fill, 100, 50, 200, 150, 1), false);
  s.ComposedFrame(kAlice, SolidPicture(64, 48, kRed), 64, 48);
  s.ExpectArea(100, 50, 200, 150, kRed, "before the fault");
  s.Checkpoint("before");

  PumpFor(1100);  // a device that lasted: made anew at once
  const int creations = proxy->Calls("CreateDevice");
  proxy->BreakDevices(D3DERR_DRIVERINTERNALERROR);
  s.view()->SetBackgroundColor(kOtherBackground);
  // The first pass meets the broken device; the next ones draw.
  for (int i = 0; i < 3; ++i) s.view()->RemoveSubview("nobody", 0, true);
  s.Figure("devices_made_after_fault", proxy->Calls("CreateDevice") - creations);
  s.ExpectArea(100, 50, 200, 150, kRed, "kept frame");
  s.Expect(20, 20, kOtherBackground, "new background");
  s.Expect(400, 300, kOtherBackground, "new background");
  s.Checkpoint("kept-frame-on-a-new-device");

  s.ComposedFrame(kAlice, SolidPicture(64, 48, kGreen), 64, 48);
  s.ExpectArea(100, 50, 200, 150, kGreen, "newest frame");
  s.Checkpoint("newest-frame");
}

// The contrast to fault 2: a device that is lost for a while is waited for,
// not rebuilt, and the newest frame shows once it answers D3D_OK.
void PlayDeviceLostWaits(Scene& s) {
  const FaultProxy* proxy = Proxy(s);
  if (proxy == nullptr) return;
  s.Set(kAlice, Own(RenderMode::Fill, 100, 50, 200, 150, 1), false);
  s.ComposedFrame(kAlice, SolidPicture(64, 48, kRed), 64, 48);
  const int creations = proxy->Calls("CreateDevice");
  proxy->FailNext("TestCooperativeLevel", D3DERR_DEVICELOST, 6);
  for (int i = 0; i < 8; ++i) {
    s.ComposedFrame(kAlice, SolidPicture(64, 48, kGreen), 64, 48);
  }
  const int made = proxy->Calls("CreateDevice") - creations;
  s.Figure("devices_made_while_lost", made);
  if (made != 0) s.Fail("a lost device was rebuilt instead of waited for");
  s.ExpectArea(100, 50, 200, 150, kGreen, "newest frame");
  s.Checkpoint("newest-after-lost");
}

// Fault 3: the lock for a stream's last frame answers WASSTILLDRAWING (Wine
// ignores D3DLOCK_DONOTWAIT, so only the proxy says it). The surface is older
// than the kept frame, and the next pass of any kind refreshes it; a pass
// whose lock is refused too draws the older picture and leaves it for later.
void PlayLockRefused(Scene& s) {
  const FaultProxy* proxy = Proxy(s);
  if (proxy == nullptr) return;
  s.Set(kAlice, Own(RenderMode::Fill, 40, 40, 200, 150, 1), false);
  s.Set(kBob, Own(RenderMode::Fill, 360, 160, 200, 150, 2), false);
  s.Frame(kBob, SolidPicture(64, 48, kWhite), 64, 48);
  const auto red = SolidPicture(64, 48, kRed);
  for (int i = 0; i < 5; ++i) s.ComposedFrame(kAlice, red, 64, 48);

  // The stream's last frame, then it pauses; a refresh pass follows.
  proxy->FailNext("LockRect", D3DERR_WASSTILLDRAWING);
  s.ComposedFrame(kAlice, SolidPicture(64, 48, kGreen), 64, 48);
  PumpFor(100);
  s.view()->RemoveSubview("nobody", 0, true);
  s.ExpectArea(40, 40, 200, 150, kGreen, "last frame after a refresh");
  s.ExpectArea(360, 160, 200, 150, kWhite, "bob");
  s.Checkpoint("refresh-pass-shows-last-frame");

  // Refused again; passes that bob's frames cause show alice's last frame.
  proxy->FailNext("LockRect", D3DERR_WASSTILLDRAWING);
  s.ComposedFrame(kAlice, SolidPicture(64, 48, kBlue), 64, 48);
  const auto yellow = SolidPicture(64, 48, kYellow);
  for (int i = 0; i < 3; ++i) s.ComposedFrame(kBob, yellow, 64, 48);
  s.ExpectArea(40, 40, 200, 150, kBlue, "last frame after bob's passes");
  s.ExpectArea(360, 160, 200, 150, kYellow, "bob");
  s.Checkpoint("frame-pass-shows-last-frame");

  // Refused on upload, in the frame's own pass and on the first refresh:
  // those passes draw the older picture (blue), the next one the newest
  // (magenta).
  proxy->FailNext("LockRect", D3DERR_WASSTILLDRAWING, 3);
  s.ComposedFrame(kAlice, SolidPicture(64, 48, kMagenta), 64, 48);
  s.view()->RemoveSubview("nobody", 0, true);
  s.ExpectArea(40, 40, 200, 150, kBlue, "older picture while still busy");
  s.Checkpoint("still-busy-draws-older");
  s.view()->RemoveSubview("nobody", 0, true);
  s.ExpectArea(40, 40, 200, 150, kMagenta, "newest once the lock is granted");
  s.Checkpoint("then-newest");

  // A new sub-view whose first lock is refused, and its pass's and the
  // refresh's too: a surface never filled is kept but not drawn; the next
  // refresh fills and draws it.
  s.Set(kCarol, Own(RenderMode::Fill, 400, 20, 160, 100, 3), false);
  proxy->FailNext("LockRect", D3DERR_WASSTILLDRAWING, 3);
  s.ComposedFrame(kCarol, SolidPicture(64, 48, kCyan), 64, 48);
  s.view()->RemoveSubview("nobody", 0, true);
  s.ExpectArea(400, 20, 160, 100, kBackground, "never filled, not drawn");
  s.Checkpoint("never-filled-not-shown");
  s.view()->RemoveSubview("nobody", 0, true);
  s.ExpectArea(400, 20, 160, 100, kCyan, "filled on the next refresh");
  s.ExpectArea(40, 40, 200, 150, kMagenta, "alice");
  s.Checkpoint("filled-then-shown");
}

// The library's own reading of the clock: whole milliseconds of the
// performance counter, truncated as the library truncates them.
std::int64_t LibraryMs() {
  static LARGE_INTEGER frequency{};
  if (frequency.QuadPart == 0) QueryPerformanceFrequency(&frequency);
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  const std::int64_t q = count.QuadPart / frequency.QuadPart;
  const std::int64_t r = count.QuadPart - q * frequency.QuadPart;
  return q * 1000 + r * 1000 / frequency.QuadPart;
}

// What the frame path's rule allows, given only the times at which the host
// really handed each frame over. The rule: a frame runs a pass when at least
// 33 ms have gone since the slot of the last pass, and that pass's slot is
// max(slot + 33, now - 12). The slot is not visible from outside, so it is
// kept as bounds; the library read the clock somewhere within [before,
// after] of each DrawFrame. A frame the rule makes due even at the latest
// possible slot must have run a pass, one it rules out even at the earliest
// must not have; in between either is right. Nothing here depends on how
// punctually the host delivered.
class ScheduleJudge {
 public:
  // The first frame, known to have run a pass, at an unknown older slot.
  void Start(std::int64_t before, std::int64_t after) {
    lowest_ = before - kAllowanceMs;
    highest_ = after;
  }
  // One frame delivered within [before, after]; false when what happened
  // breaks the rule.
  bool Frame(std::int64_t before, std::int64_t after, bool composed) {
    const bool must = highest_ + kIntervalMs <= before;
    const bool must_not = lowest_ + kIntervalMs > after;
    if (must) ++due_;
    if (composed) {
      highest_ = std::min(highest_, after - kIntervalMs);
      lowest_ = std::max(lowest_ + kIntervalMs, before - kAllowanceMs);
      highest_ = std::max(highest_ + kIntervalMs, after - kAllowanceMs);
    } else {
      lowest_ = std::max(lowest_, before - kIntervalMs + 1);
    }
    if (lowest_ > highest_) highest_ = lowest_;  // only after a broken rule
    return composed ? !must_not : !must;
  }
  int due() const { return due_; }

 private:
  static constexpr std::int64_t kIntervalMs = 33;
  static constexpr std::int64_t kAllowanceMs = 12;
  std::int64_t lowest_ = 0;
  std::int64_t highest_ = 0;
  int due_ = 0;
};

// Fault 4: one 30 fps stream whose frames come up to 5 ms early or late; the
// frame path composes nearly every frame (proved on the exact clock of the
// unit tests). Here the host's own delivery is measured and each frame judged
// by the rule against it, so a busy machine that hands frames over late
// cannot fail the scene; the share composed is a figure. Then 60 and 120 fps
// streams: never more than 31 passes in any 1000 ms of the library's clock,
// again judged by the readings around each frame. Passes are counted by the
// proxy's Present calls.
void PlayJitter(Scene& s) {
  const FaultProxy* proxy = Proxy(s);
  if (proxy == nullptr) return;
  s.Set(kAlice, Full(RenderMode::Fill, 1), false);
  const Yuv cycle[] = {kRed, kGreen, kBlue, kCyan};
  std::vector<std::uint8_t> pictures[4];
  for (int i = 0; i < 4; ++i) pictures[i] = SolidPicture(160, 88, cycle[i]);
  s.ComposedFrame(kAlice, pictures[0], 160, 88);
  PumpFor(40);

  constexpr int kFrames = 150;
  std::uint32_t seed = 12345;
  auto jitter_ms = [&seed] {  // uniform in [-5, 5]
    seed = seed * 1664525u + 1013904223u;
    return (static_cast<double>(seed >> 8) / (1u << 24)) * 10.0 - 5.0;
  };
  // A first frame after a pause: a pass at once, from which the judge starts.
  ScheduleJudge judge;
  int presents = proxy->Calls("Present");
  std::int64_t before = LibraryMs();
  s.Frame(kAlice, pictures[1], 160, 88);
  judge.Start(before, LibraryMs());
  if (proxy->Calls("Present") != presents + 1) {
    s.Fail("a frame 40 ms after the last pass composed nothing");
    return;
  }
  int composed_frames = 0;
  double start = NowMs() + 5;
  double worst_lateness = 0;
  int broken = 0;
  std::string first_broken;
  for (int i = 0; i < kFrames; ++i) {
    const double due = start + i * kFrameMs + jitter_ms();
    PumpUntil(due);
    worst_lateness = std::max(worst_lateness, NowMs() - due);
    // Only this call's passes: a refresh between frames leaves the slot be.
    presents = proxy->Calls("Present");
    before = LibraryMs();
    s.Frame(kAlice, pictures[i % 4], 160, 88);
    const std::int64_t after = LibraryMs();
    const bool composed = proxy->Calls("Present") != presents;
    composed_frames += composed ? 1 : 0;
    if (!judge.Frame(before, after, composed)) {
      if (broken++ == 0) {
        first_broken = "frame " + std::to_string(i) + " at " + std::to_string(before) +
                       ".." + std::to_string(after) + " ms " +
                       (composed ? "composed against" : "dropped against");
      }
    }
  }
  const int composed = composed_frames;
  s.Figure("jitter_frames", kFrames);
  s.Figure("jitter_frames_composed", composed);
  s.Figure("jitter_composed_percent", 100.0 * composed / kFrames);
  s.Figure("jitter_frames_due_by_the_rule", judge.due());
  s.Figure("jitter_worst_lateness_ms", worst_lateness);
  if (broken != 0) {
    s.Fail(std::to_string(broken) + " frames broke the schedule's rule for the times the"
           " host delivered them; the first: " + first_broken + " the rule");
  }

  // Faster streams: at most 31 passes in any 1000 ms of the library's
  // readings. A pass's slot lies within [before - 12, after] of its
  // DrawFrame's readings, so passes i to j lie within 1000 ms for certain
  // when after_j - (before_i - 12) < 1000, and those may be 31 at most.
  // (Passes in any 1 s of Present times are a figure: a busy machine delays
  // some Present calls more than others.)
  for (const int fps : {60, 120}) {
    const int first_present = proxy->Calls("Present");
    std::vector<std::int64_t> earliest;  // bounds on each pass's slot
    std::vector<std::int64_t> latest;
    start = NowMs() + 5;
    const int frames = fps * 2;
    for (int i = 0; i < frames; ++i) {
      PumpUntil(start + i * 1000.0 / fps);
      presents = proxy->Calls("Present");
      before = LibraryMs();
      s.Frame(kAlice, pictures[i % 4], 160, 88);
      const std::int64_t after = LibraryMs();
      if (proxy->Calls("Present") != presents) {
        earliest.push_back(before - 12);
        latest.push_back(after);
      }
    }
    int certain = 0;
    for (std::size_t first = 0, last = 0; first < latest.size(); ++first) {
      last = std::max(last, first);
      while (last < latest.size() && latest[last] - earliest[first] < 1000) {
        ++last;
      }
      certain = std::max(certain, static_cast<int>(last - first));
    }
    const int total = proxy->Calls("Present");
    std::vector<double> times;
    for (int i = first_present; i < total; ++i) {
      times.push_back(proxy->CallTime("Present", i));
    }
    int most = 0;
    for (std::size_t first = 0, last = 0; first < times.size(); ++first) {
      while (last < times.size() && times[last] - times[first] < 1000) ++last;
      most = std::max(most, static_cast<int>(last - first));
    }
    const std::string rate = std::to_string(fps) + "_fps";
    s.Figure(("passes_in_busiest_second_at_" + rate).c_str(), most);
    const std::string name = "passes_within_1000_ms_of_readings_at_" + rate;
    s.Figure(name.c_str(), certain);
    if (certain > 31) s.Fail(name + " is above 31");
  }

  s.ComposedFrame(kAlice, SolidPicture(160, 88, kYellow), 160, 88);
  s.ExpectArea(0, 0, s.width(), s.height(), kYellow, "newest frame");
  s.Checkpoint("after-streams");
}

// Fault 5: a client area 4400 wide, past the 4096 back buffer. Sub-views
// beyond x = 4096 and one across it show, and the background past it too;
// a small resize after that keeps the device.
constexpr int kWideWidth = 4400;
constexpr int kWideHeight = 240;

void PlayWiderThanBackBuffer(Scene& s) {
  const FaultProxy* proxy = Proxy(s);
  if (proxy == nullptr) return;
  if (s.width() != kWideWidth) {
    s.Fail("the window is " + std::to_string(s.width()) +
           " wide; the screen must be wider than 4464");
    return;
  }
  s.Set(kAlice, Own(RenderMode::Fill, 100, 40, 200, 150, 1), false);
  s.Set(kBob, Own(RenderMode::Fill, 4180, 40, 160, 150, 2), false);
  s.Set(kCarol, Own(RenderMode::Fill, 3900, 60, 240, 120, 3), false);
  s.Frame(kAlice, SolidPicture(64, 48, kRed), 64, 48);
  s.Frame(kBob, SolidPicture(64, 48, kGreen), 64, 48);
  s.Frame(kCarol, MakePicture(240, 120, [](int x, int) {
            return x < 120 ? kBlue : kYellow;
          }), 240, 120);
  // The first frame's pass found the client area too large and made the
  // device anew; this one draws all three on it.
  s.SettleNewDevice();
  s.view()->RemoveSubview("nobody", 0, true);
  int width = 0;
  int height = 0;
  proxy->LastBackBuffer(&width, &height);
  s.Figure("back_buffer_width", width);
  s.Figure("back_buffer_height", height);
  s.ExpectArea(100, 40, 200, 150, kRed, "alice, left");
  s.ExpectArea(4180, 40, 160, 150, kGreen, "bob, past 4096");
  s.Expect(3950, 120, kBlue, "carol, left of 4096");
  s.Expect(4030, 120, kYellow, "carol, right half before 4096");
  s.Expect(4120, 120, kYellow, "carol, past 4096");
  s.Expect(4370, 120, kBackground, "background past bob");
  s.Expect(4390, 230, kBackground, "background, bottom right");
  s.Expect(4150, 20, kBackground, "background above carol");
  s.Expect(2000, 120, kBackground, "background, middle");
  s.Checkpoint("past-4096");

  s.ComposedFrame(kBob, SolidPicture(64, 48, kCyan), 64, 48);
  s.ExpectArea(4180, 40, 160, 150, kCyan, "bob's newest frame");
  s.Checkpoint("newest-past-4096");

  // A window edge dragged 100 pixels further stays within the rounded-up
  // back buffer: no new device.
  const int creations = proxy->Calls("CreateDevice");
  SetWindowPos(s.window(), nullptr, 0, 0, kWideWidth + 100, kWideHeight,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  PumpFor(50);
  s.view()->RemoveSubview("nobody", 0, true);
  const int made = proxy->Calls("CreateDevice") - creations;
  s.Figure("devices_made_by_a_100_pixel_resize", made);
  if (made != 0) s.Fail("a resize within the back buffer made a new device");
  s.ExpectArea(4180, 40, 160, 150, kCyan, "bob after the resize");
  s.Expect(4390, 120, kBackground, "background after the resize");
  s.Checkpoint("resized");
}

const SceneEntry kScenes[] = {
    {"fault-create-device-fails-in-rebuild", PlayCreateDeviceFailsInRebuild},
    {"fault-rebuild-step-fails", PlayRebuildStepFails},
    {"fault-never-drawable", PlayNeverDrawable},
    {"fault-no-window-then-attach", PlayNoWindowThenAttach},
    {"fault-driver-internal-error", PlayDriverInternalError},
    {"fault-device-lost-waits", PlayDeviceLostWaits},
    {"fault-lock-refused", PlayLockRefused},
    {"fault-jitter-30fps", PlayJitter},
    {"fault-wider-than-back-buffer", PlayWiderThanBackBuffer, kWideWidth,
     kWideHeight},
};

}  // namespace

int main(int argc, char** argv) {
  return wine_host::RunSceneHost(argc, argv, kScenes,
                                 sizeof(kScenes) / sizeof(kScenes[0]));
}
