// The Wine benchmarks' clock for single calls: the time-stamp counter, in
// microseconds, and quantiles of the samples.
#ifndef VUROZIZI3R_TESTS_WINE_TSC_CLOCK_H_
#define VUROZIZI3R_TESTS_WINE_TSC_CLOCK_H_

#include <x86intrin.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "host_support.h"

namespace wine_host {

// The performance counter under 32-bit Wine advances in steps of a
// millisecond or more, too coarse for one call: the time-stamp counter
// (constant-rate on every processor with AVX2) times the samples, measured
// against the performance counter over a quarter second on the first call
// (make it before any device). Only differences of ticks are taken to
// floating point: after CreateDevice the 32-bit x87 unit computes in single
// precision (Direct3D 9 sets it so without D3DCREATE_FPU_PRESERVE), too
// coarse for absolute readings.
inline double TicksPerMicrosecond() {
  static double ticks = 0;
  if (ticks == 0) {
    const double start_ms = NowMs();
    const unsigned long long start = __rdtsc();
    PumpFor(250);
    ticks = static_cast<double>(__rdtsc() - start) / ((NowMs() - start_ms) * 1000.0);
  }
  return ticks;
}

inline double MicrosecondsSince(unsigned long long start) {
  return static_cast<double>(__rdtsc() - start) / TicksPerMicrosecond();
}

// The sample at `q` (0 to 1) of the sorted samples; 0 for none.
inline double Quantile(std::vector<double> samples, double q) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  return samples[static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1))];
}

inline double MedianOrZero(const std::vector<double>& samples) { return Quantile(samples, 0.5); }

}  // namespace wine_host

#endif  // VUROZIZI3R_TESTS_WINE_TSC_CLOCK_H_
