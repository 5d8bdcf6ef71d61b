// Runs the registered benchmarks with medians of repeated runs and prints
// ratios between them once all have run.
#ifndef VUROZIZI3R_BENCH_RATIO_SUMMARY_H_
#define VUROZIZI3R_BENCH_RATIO_SUMMARY_H_

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Median real time in microseconds per iteration, by registered name.
using Medians = std::map<std::string, double>;

struct Ratio {
  std::string label;
  std::string ours;  // registered benchmark names
  std::string peer;  // empty: `ours` is a paired benchmark (PairedRatio)
  double goal;       // 0: no goal, just reported
};

// The counter a paired benchmark reports: the median over its iterations of
// the time of `ours` over the time of `peer`.
constexpr const char kPairedRatio[] = "ratio";

// The body of a paired benchmark: each iteration times `ours()` and `peer()`
// back to back, in alternating order (so that neither always finds the
// caches as the other left them), and the median of the per-iteration ratios
// is reported as the counter kPairedRatio. Both sides of each ratio run
// within milliseconds of each other, under the same load: on a shared
// machine that is steadier than the ratio of two medians taken minutes
// apart. Register it through RegisterPaired.
//
// With `before`, it is called, untimed, before each side (to empty the
// caches, say).
template <typename Ours, typename Peer, typename Before>
void PairedRatio(benchmark::State& state, Ours ours, Peer peer, Before before) {
  using Clock = std::chrono::steady_clock;
  const auto timed = [&before](auto work) {
    before();
    const Clock::time_point start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  std::vector<double> ratios;
  bool ours_first = false;
  for (auto _ : state) {
    ours_first = !ours_first;
    const double first = ours_first ? timed(ours) : timed(peer);
    const double second = ours_first ? timed(peer) : timed(ours);
    ratios.push_back(ours_first ? first / second : second / first);
  }
  if (ratios.empty()) return;
  std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
  state.counters[kPairedRatio] = ratios[ratios.size() / 2];
}

template <typename Ours, typename Peer>
void PairedRatio(benchmark::State& state, Ours ours, Peer peer) {
  PairedRatio(state, ours, peer, [] {});
}

// Registers `function` (which calls PairedRatio) under `name`, reporting the
// minimum and maximum over repetitions besides the usual aggregates.
template <typename Function, typename... Args>
void RegisterPaired(const std::string& name, Function function, Args... args) {
  benchmark::RegisterBenchmark(name.c_str(), function, args...)
      ->ComputeStatistics("min",
                          [](const std::vector<double>& v) {
                            return *std::min_element(v.begin(), v.end());
                          })
      ->ComputeStatistics("max", [](const std::vector<double>& v) {
        return *std::max_element(v.begin(), v.end());
      });
}

// Initialises Google Benchmark from the command line, defaulting to 7
// repetitions reported as aggregates only, runs everything, then prints one
// line per ratio: the two medians, ours / peer, and whether the goal is met;
// for a paired benchmark, the median of its repetitions' ratios and their
// range. Ratios whose benchmarks did not run (filtered out) are skipped.
int RunAndSummarise(int argc, char** argv, const std::vector<Ratio>& ratios);

}  // namespace bench

#endif  // VUROZIZI3R_BENCH_RATIO_SUMMARY_H_
