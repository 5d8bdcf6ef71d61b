// What the fault scene hosts share: the tests' d3d9.dll and waits that keep
// the host's messages flowing.
#ifndef VUROZIZI3R_TESTS_WINE_FAULT_SUPPORT_H_
#define VUROZIZI3R_TESTS_WINE_FAULT_SUPPORT_H_

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "d3d9_proxy/fault_proxy.h"
#include "host_support.h"
#include "scene.h"

namespace wine_host {

constexpr double kFrameMs = 1000.0 / 30.0;

// The proxy, or a failed scene when the host runs on the real d3d9.dll.
inline const FaultProxy* Proxy(Scene& s) {
  static const FaultProxy proxy;
  if (!proxy.loaded()) {
    s.Fail("the tests' d3d9.dll is not loaded (WINEDLLOVERRIDES=d3d9=n,b "
           "and d3d9.dll beside the host)");
    return nullptr;
  }
  return &proxy;
}

// Waits, pumping messages, until `time` on NowMs's clock.
inline void PumpUntil(double time) {
  while (NowMs() < time) {
    PumpMessages();
    const double left = time - NowMs();
    if (left > 2) Sleep(1);
  }
}

// A stream's time as the library's device back-off sees it. A try (a new
// Direct3D object or device, made inside a DrawFrame) takes about 0.2 s under
// Wine on a quiet machine and up to 3 s on a busy one; the back-off's waits
// are timed from the end of a failed try, so they pass in the rest, the
// waiting time. A stream's limit counts the waiting time only: the library's
// own waits with a margin, whatever its tries cost on this machine.
struct Streamed {
  double ms = 0;         // from the first tick to the end of the last
  double trying_ms = 0;  // in ticks whose frames made a try
  int ticks = 0;
  // The longest time between two ticks' frames: at most a frame interval
  // while the host keeps up; longer when the machine held it up.
  double longest_gap_ms = 0;
  bool done = false;  // `done` answered true before the limit
  double waiting_ms() const { return ms - trying_ms; }
};

// A host held up between two frames for longer than this cannot tell a
// library that did not take its step in time from a machine that did not
// let it.
constexpr double kHeldUpMs = 1000;

// Direct3D objects and devices asked for so far: each try asks for one.
inline int TriesAskedFor(const FaultProxy& proxy) {
  return proxy.Calls("Direct3DCreate9") + proxy.Calls("CreateDevice");
}

// Ticks at 30 per second, each calling `tick` (which hands frames over),
// until `done` answers true after a tick or the waiting time reaches
// `waiting_limit_ms`. A tick that took longer than an interval (a try)
// moves the next one to its end, as a camera drops the frames it missed:
// the ticks after it do not come back to back.
template <typename Tick, typename Done>
Streamed StreamTicks(const FaultProxy& proxy, double waiting_limit_ms,
                     Tick tick, Done done) {
  Streamed streamed;
  const double start = NowMs();
  double due = start;
  double last_end = start;
  for (int i = 0;; ++i) {
    PumpUntil(due);
    const int asked = TriesAskedFor(proxy);
    const double before = NowMs();
    if (i > 0) {
      streamed.longest_gap_ms =
          std::max(streamed.longest_gap_ms, before - last_end);
    }
    tick();
    last_end = NowMs();
    due = std::max(due + kFrameMs, last_end);
    ++streamed.ticks;
    if (TriesAskedFor(proxy) != asked) streamed.trying_ms += last_end - before;
    streamed.ms = last_end - start;
    if (done()) {
      streamed.done = true;
      return streamed;
    }
    if (streamed.waiting_ms() >= waiting_limit_ms) return streamed;
  }
}

// Frames of one picture at 30 per second, as StreamTicks.
template <typename Done>
Streamed StreamUntil(Scene& s, const FaultProxy& proxy, Key key,
                     const std::vector<std::uint8_t>& picture, int width,
                     int height, double waiting_limit_ms, Done done) {
  return StreamTicks(
      proxy, waiting_limit_ms,
      [&] { s.Frame(key, picture, width, height); }, done);
}

// A `done` for StreamTicks: true `more` ticks after the first tick at whose
// end `shown()` held.
template <typename Shown>
auto TicksAfter(int more, Shown shown) {
  int after = -1;
  return [=]() mutable {
    if (after < 0 && shown()) after = 0;
    return after >= 0 && after++ >= more;
  };
}

// Whether a Present came after call number `index` (from 0) of `call`.
inline bool PresentedAfter(const FaultProxy& proxy, const char* call,
                           int index) {
  const int presents = proxy.Calls("Present");
  return presents > 0 && proxy.Calls(call) > index &&
         proxy.CallTime("Present", presents - 1) > proxy.CallTime(call, index);
}

// The checkpoint of a stream that goes on (Scene::Checkpoint with a tick),
// after the scene counted the tries it asserts on: a try while the harness
// checks fails the scene, so the screen is judged as those tries left it.
inline void CheckpointStreaming(Scene& s, const FaultProxy& proxy,
                                const char* name,
                                const std::function<void()>& tick) {
  const int asked = TriesAskedFor(proxy);
  s.Checkpoint(name, tick);
  if (TriesAskedFor(proxy) != asked) {
    s.Fail(std::string(name) +
           ": a Direct3D object or device was asked for while the screen was"
           " checked");
  }
}

// A stream that reached its limit before `done`: `what` fails the scene
// (answers true), unless the machine held the host up between two frames
// for longer than kHeldUpMs; then the scene cannot judge (answers false, and
// the scene returns).
inline bool FailLimitReached(Scene& s, const Streamed& streamed,
                             const std::string& what) {
  if (streamed.longest_gap_ms > kHeldUpMs) {
    s.Unjudged("the machine held the host up for " +
               std::to_string(static_cast<long>(streamed.longest_gap_ms)) +
               " ms between two frames, and " + what);
    return false;
  }
  s.Fail(what);
  return true;
}

}  // namespace wine_host

#endif  // VUROZIZI3R_TESTS_WINE_FAULT_SUPPORT_H_
