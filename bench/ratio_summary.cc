/*
 * Runs the registered benchmarks, lets the console output through and then prints how the results
 * compare. A reporter collects results by benchmark name while the library runs; afterwards the
 * caller's list of ratios is matched against those names. Entries with a peer divide the medians
 * of two separate benchmarks, while entries without one show a ratio that a single benchmark
 * measured itself and published as a counter. Entries with no result are skipped, so a filtered
 * run prints a shorter table.
 */
#include "ratio_summary.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace bench {
namespace {

// Shows everything as the console reporter does and keeps the medians.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // This name carries no aggregate suffix, so the median, min and max entries of one benchmark
      // share a key.
      const std::string& name = run.run_name.function_name;
      // The library computes a median only from two or more repetitions; with a single one, the
      // first table stays without rows.
      if (run.aggregate_name == "median") {
        // Real time per iteration, converted to microseconds.
        const double seconds = run.GetAdjustedRealTime() /
                               benchmark::GetTimeUnitMultiplier(run.time_unit);
        // The multiplier is the number of time units in a second: 2,500,000 ns / 1e9 = 0.0025 s,
        // stored as 2500 us.
        medians_[name] = seconds * 1e6;
      }
      const auto ratio = run.counters.find(kPairedRatio);
      if (ratio == run.counters.end()) continue;
      // Each aggregate arrives as its own entry and fills one field of the same record.
      if (run.aggregate_name == "median") paired_[name].median = ratio->second;
      if (run.aggregate_name == "min") paired_[name].min = ratio->second;
      if (run.aggregate_name == "max") paired_[name].max = ratio->second;
      // A single run (no repetitions) reports its own ratio.
      if (run.run_type == Run::RT_Iteration) {
        paired_[name] = {ratio->second, ratio->second, ratio->second};
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  const Medians& medians() const { return medians_; }
  struct Paired {
    double median, min, max;
  };
  const std::map<std::string, Paired>& paired() const { return paired_; }

 private:
  Medians medians_;
  std::map<std::string, Paired> paired_;
};

// "<=0.80 met", or nothing without a goal.
std::string Verdict(double ratio, double goal) {
  if (goal <= 0) return "";
  char text[32];
  // The unrounded ratio is compared, so 1.1004 against a goal of 1.1 prints as 1.100 and still
  // counts as missed.
  std::snprintf(text, sizeof text, "<=%.2f %s", goal, ratio <= goal ? "met" : "MISSED");
  return text;
}

// Matches by prefix, so "--benchmark_repetitions" also finds "--benchmark_repetitions=3".
bool HasFlag(int argc, char** argv, const char* flag) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
  }
  return false;
}

}  // namespace

int RunAndSummarise(int argc, char** argv, const std::vector<Ratio>& ratios) {
  std::vector<char*> args(argv, argv + argc);
  // Defaults are added only where the caller gave no such flag. They are writable arrays because
  // the argument list holds char*, not const char*.
  static char repetitions[] = "--benchmark_repetitions=7";
  static char aggregates[] = "--benchmark_report_aggregates_only=true";
  if (!HasFlag(argc, argv, "--benchmark_repetitions")) {
    args.push_back(repetitions);
  }
  if (!HasFlag(argc, argv, "--benchmark_report_aggregates_only") &&
      !HasFlag(argc, argv, "--benchmark_display_aggregates_only")) {
    args.push_back(aggregates);
  }
  int count = static_cast<int>(args.size());
  // Ends the list with a null as argv does; `count` was taken before, so it doesn't include it.
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  // Initialize has removed the flags it knows and lowered `count`, so whatever remains beyond the
  // program name is an unknown argument.
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const Medians& medians = reporter.medians();
  std::printf("\nMedians (us) and ratios, single thread:\n");
  std::printf("%-52s %11s %11s %7s %6s\n", "ratio", "ours", "peer", "ratio",
              "goal");
  for (const Ratio& r : ratios) {
    if (r.peer.empty()) continue;
    const auto ours = medians.find(r.ours);
    const auto peer = medians.find(r.peer);
    if (ours == medians.end() || peer == medians.end()) continue;
    const double ratio = ours->second / peer->second;
    std::printf("%-52s %11.1f %11.1f %7.3f %s\n", r.label.c_str(),
                ours->second, peer->second, ratio, Verdict(ratio, r.goal).c_str());
  }
  bool heading = false;
  for (const Ratio& r : ratios) {
    if (!r.peer.empty()) continue;
    const auto found = reporter.paired().find(r.ours);
    if (found == reporter.paired().end()) continue;
    // The heading waits for the first paired result, so runs without any print no empty table.
    if (!heading) {
      std::printf("\nPaired (each iteration times both, alternating): median of the"
                  " repetitions' median ratios, and their range:\n");
      std::printf("%-52s %7s %15s %s\n", "ratio", "median", "range", "goal");
      heading = true;
    }
    const auto& p = found->second;
    char range[32];
    std::snprintf(range, sizeof range, "%.3f-%.3f", p.min, p.max);
    std::printf("%-52s %7.3f %15s %s\n", r.label.c_str(), p.median, range,
                Verdict(p.median, r.goal).c_str());
  }
  return 0;
}

}  // namespace bench
