#include "ratio_summary.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

namespace bench {
namespace {

// Shows everything as the console reporter does and keeps the medians.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.aggregate_name == "median" && !run.error_occurred) {
        // Real time per iteration, converted to microseconds.
        const double seconds = run.GetAdjustedRealTime() /
                               benchmark::GetTimeUnitMultiplier(run.time_unit);
        medians_[run.run_name.function_name] = seconds * 1e6;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  const Medians& medians() const { return medians_; }

 private:
  Medians medians_;
};

bool HasFlag(int argc, char** argv, const char* flag) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
  }
  return false;
}

}  // namespace

int RunAndSummarise(int argc, char** argv, const std::vector<Ratio>& ratios) {
  std::vector<char*> args(argv, argv + argc);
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
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const Medians& medians = reporter.medians();
  std::printf("\nMedians (us) and ratios, single thread:\n");
  std::printf("%-52s %11s %11s %7s %6s\n", "ratio", "ours", "peer", "ratio",
              "goal");
  for (const Ratio& r : ratios) {
    const auto ours = medians.find(r.ours);
    const auto peer = medians.find(r.peer);
    if (ours == medians.end() || peer == medians.end()) continue;
    const double ratio = ours->second / peer->second;
    char goal[32] = "";
    if (r.goal > 0) {
      std::snprintf(goal, sizeof goal, "<=%.2f %s", r.goal,
                    ratio <= r.goal ? "met" : "MISSED");
    }
    std::printf("%-52s %11.1f %11.1f %7.3f %s\n", r.label.c_str(),
                ours->second, peer->second, ratio, goal);
  }
  return 0;
}

}  // namespace bench
