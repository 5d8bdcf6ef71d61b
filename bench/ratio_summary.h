// Runs the registered benchmarks with medians of repeated runs and prints
// ratios between them once all have run.
#ifndef VUROZIZI3R_BENCH_RATIO_SUMMARY_H_
#define VUROZIZI3R_BENCH_RATIO_SUMMARY_H_

#include <map>
#include <string>
#include <vector>

namespace bench {

// Median real time in microseconds per iteration, by registered name.
using Medians = std::map<std::string, double>;

struct Ratio {
  std::string label;
  std::string ours;  // registered benchmark names
  std::string peer;
  double goal;       // 0: no goal, just reported
};

// Initialises Google Benchmark from the command line, defaulting to 7
// repetitions reported as aggregates only, runs everything, then prints one
// line per ratio: the two medians, ours / peer, and whether the goal is met.
// Ratios whose benchmarks did not run (filtered out) are skipped.
int RunAndSummarise(int argc, char** argv, const std::vector<Ratio>& ratios);

}  // namespace bench

#endif  // VUROZIZI3R_BENCH_RATIO_SUMMARY_H_
