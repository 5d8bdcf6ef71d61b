// SetSubview through the view on the fake platform, 1 000 and 10 000 calls in
// a row (no refresh): new keys on ascending, tied and scattered z_orders, and
// updates of every key of a full registry to a scattered z_order with every
// 16th one taking the full view. Each iteration times the whole batch; the
// registry is emptied (and refilled, for the updates) untimed between them.
// The summary gives the milliseconds per batch and how 10 000 calls compare
// with 1 000 (10 for work that grows linearly with the registry's size).
//   build/native/bench/registry_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "ratio_summary.h"
#include "vurozizi3r/view.h"

namespace {

using quillon::av::AVVideoRootView;
using quillon::av::RenderMode;
using quillon::av::SubviewLayout;

enum class Pattern { kAscending, kTied, kScattered, kUpdates };

const char* NameOf(Pattern pattern) {
  switch (pattern) {
    case Pattern::kAscending: return "new_ascending_z";
    case Pattern::kTied: return "new_tied_z";
    case Pattern::kScattered: return "new_scattered_z";
    case Pattern::kUpdates: return "update_scattered_z";
  }
  return "";
}

// Identifiers longer than the small-string buffer, as hosts' are.
std::vector<std::string> Identifiers(int count) {
  std::vector<std::string> identifiers;
  for (int i = 0; i < count; ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "participant-%08d", i);
    identifiers.push_back(text);
  }
  return identifiers;
}

std::int32_t SourceTypeOf(int i) { return i % 3; }

// A z_order spread over 0..1023 (so ties too), from a fixed sequence.
std::uint32_t Scattered(std::uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 22;
}

SubviewLayout LayoutAt(std::uint32_t z, bool full_view) {
  return SubviewLayout{RenderMode::Fit, full_view, 0, 0, 320, 180, z};
}

void SetAll(AVVideoRootView* view, const std::vector<std::string>& identifiers,
            Pattern pattern, std::uint32_t seed) {
  const int count = static_cast<int>(identifiers.size());
  for (int i = 0; i < count; ++i) {
    std::uint32_t z = 0;
    if (pattern == Pattern::kAscending) z = static_cast<std::uint32_t>(i);
    if (pattern == Pattern::kScattered || pattern == Pattern::kUpdates) {
      z = Scattered(seed);
    }
    const SubviewLayout layout =
        LayoutAt(z, pattern == Pattern::kUpdates && i % 16 == 0);
    view->SetSubview(identifiers[static_cast<std::size_t>(i)], SourceTypeOf(i),
                     &layout, false);
  }
}

void SetSubviews(benchmark::State& state, Pattern pattern, int count) {
  fake::Reset();
  AVVideoRootView* view = AVAPI_CreateInstance();
  view->AttachWindow(fake::NewWindow(1280, 720));
  const std::vector<std::string> identifiers = Identifiers(count);
  for (auto _ : state) {
    state.PauseTiming();
    view->RemoveAllSubviews(false);
    if (pattern == Pattern::kUpdates) SetAll(view, identifiers, Pattern::kScattered, 1);
    state.ResumeTiming();
    SetAll(view, identifiers, pattern, 2);
  }
  if (view->GetSubviewCount() != count) state.SkipWithError("keys were lost");
  view->Destroy();
}

std::string BenchName(Pattern pattern, int count) {
  return std::string("SetSubview_") + NameOf(pattern) + "/" + std::to_string(count);
}

constexpr Pattern kPatterns[] = {Pattern::kAscending, Pattern::kTied,
                                 Pattern::kScattered, Pattern::kUpdates};
constexpr int kCounts[] = {1000, 10000};

}  // namespace

int main(int argc, char** argv) {
  std::vector<bench::Ratio> ratios;
  for (Pattern pattern : kPatterns) {
    for (int count : kCounts) {
      benchmark::RegisterBenchmark(BenchName(pattern, count).c_str(), SetSubviews,
                                   pattern, count)
          ->Unit(benchmark::kMillisecond);
    }
    ratios.push_back({std::string("10 000 / 1 000 calls, ") + NameOf(pattern),
                      BenchName(pattern, 10000), BenchName(pattern, 1000), 0});
  }
  return bench::RunAndSummarise(argc, argv, ratios);
}
