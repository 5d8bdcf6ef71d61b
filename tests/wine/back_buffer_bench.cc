// This build's DLL against another build of it, side by side in one process
// and one run: refresh passes of 1, 4 and 9 sub-views in a 640 x 360 window,
// and what a view of nine sub-views costs in memory. Made to weigh a back
// buffer the size of the desktop against a fixed 4096 x 4096 one: copy the
// other build's vurozizi3r.dll beside this host under another name and name
// it with --other.
//
// Usage: vurozizi3r-wine-back-buffer-bench --other FILE.dll [--rounds N]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host_support.h"
#include "pass_timing.h"
#include "vurozizi3r/vurozizi3r.h"

namespace {

using namespace wine_host;

using CreateFn = ViewPasses::CreateFn;

constexpr int kPassesPerRound = 200;
constexpr int kBlock = 50;
constexpr int kWarmUpPasses = 20;

// Both DLLs draw into the same window, side by side (TimeInterleaved).
void RunPassCost(CreateFn ours, CreateFn other, HWND window, int rounds) {
  std::printf("pass cost: %d refresh passes per series and round, %d rounds, "
              "in blocks of %d; milliseconds per pass\n", kPassesPerRound,
              rounds, kBlock);
  std::printf("%-10s %12s %12s %12s %14s %14s\n", "sub-views", "this build",
              "other", "ratio", "median block", "block ratios");
  for (int count : {1, 4, 9}) {
    ViewPasses mine(window, count, ours);
    ViewPasses theirs(window, count, other);
    const InterleavedCost cost = TimeInterleaved(
        mine, theirs, rounds * kPassesPerRound / kBlock, kBlock, kWarmUpPasses);
    const double mine_ms = cost.first_ms;
    const double theirs_ms = cost.second_ms;
    const std::vector<double>& ratios = cost.block_ratios;
    const double passes = static_cast<double>(rounds) * kPassesPerRound;
    std::printf("%-10d %12.3f %12.3f %12.3f %14.3f %7.3f..%.3f\n", count,
                mine_ms / passes, theirs_ms / passes, mine_ms / theirs_ms,
                Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    std::fflush(stdout);
  }
  std::printf("ratio: this build's time / the other's over all blocks\n");
}

// What one view of nine sub-views adds, made and drawn once, for each DLL
// in turn (this build's first, then the other's, then this build's again,
// each view kept): MiB of the working set and of the committed bytes.
void RunMemory(CreateFn ours, CreateFn other, HWND window) {
  std::printf("memory a view of 9 sub-views adds, MiB: working set, "
              "committed\n");
  std::vector<ViewPasses*> kept;
  const struct {
    const char* name;
    CreateFn create;
  } order[] = {{"this build", ours}, {"other", other}, {"this build", ours},
               {"other", other}};
  for (const auto& step : order) {
    const MemoryUse before = MeasureMemory();
    kept.push_back(new ViewPasses(window, 9, step.create));
    kept.back()->Pass();
    PumpFor(100);
    const MemoryUse after = MeasureMemory();
    const auto mib = [](std::uint64_t a, std::uint64_t b) {
      return (static_cast<double>(a) - static_cast<double>(b)) / (1024 * 1024);
    };
    std::printf("%-12s %8.1f %8.1f\n", step.name,
                mib(after.working_set, before.working_set),
                mib(after.committed, before.committed));
    std::fflush(stdout);
  }
  for (ViewPasses* passes : kept) delete passes;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 3;
  std::string other_path;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (argument == "--other" && i + 1 < argc) {
      other_path = argv[++i];
    } else {
      other_path.clear();
      break;
    }
  }
  if (other_path.empty()) {
    std::fprintf(stderr, "usage: %s --other FILE.dll [--rounds N]\n", argv[0]);
    return 2;
  }
  HMODULE other = LoadLibraryA(other_path.c_str());
  const auto other_create = other == nullptr
                                ? CreateFn{}
                                : reinterpret_cast<CreateFn>(
                                      reinterpret_cast<void*>(GetProcAddress(
                                          other, "AVAPI_CreateInstance")));
  if (other_create == nullptr || other_create == &AVAPI_CreateInstance) {
    std::printf("%s: not another build's DLL\n", other_path.c_str());
    return 1;
  }
  std::printf("desktop %d x %d\n", GetSystemMetrics(SM_CXVIRTUALSCREEN),
              GetSystemMetrics(SM_CYVIRTUALSCREEN));
  HWND window = OpenWindow(L"vurozizi3r back buffer bench");
  if (window == nullptr) {
    std::printf("CreateWindowEx failed\n");
    return 1;
  }
  RunMemory(&AVAPI_CreateInstance, other_create, window);
  RunPassCost(&AVAPI_CreateInstance, other_create, window, rounds);
  DestroyWindow(window);
  PumpMessages();
  return 0;
}
