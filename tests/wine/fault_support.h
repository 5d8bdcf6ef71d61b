// What the fault scene hosts share: the tests' d3d9.dll and waits that keep
// the host's messages flowing.
#ifndef VUROZIZI3R_TESTS_WINE_FAULT_SUPPORT_H_
#define VUROZIZI3R_TESTS_WINE_FAULT_SUPPORT_H_

#include <windows.h>

#include <cstdint>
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

// Frames of one picture at 30 per second until `done` answers true after a
// frame or `limit_ms` has passed; answers how long it streamed.
template <typename Done>
double StreamUntil(Scene& s, Key key, const std::vector<std::uint8_t>& picture,
                   int width, int height, double limit_ms, Done done) {
  const double start = NowMs();
  for (int i = 0;; ++i) {
    PumpUntil(start + i * kFrameMs);
    s.Frame(key, picture, width, height);
    if (done() || NowMs() - start >= limit_ms) return NowMs() - start;
  }
}

}  // namespace wine_host

#endif  // VUROZIZI3R_TESTS_WINE_FAULT_SUPPORT_H_
