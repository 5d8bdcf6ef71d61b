// SetSubview through the view on the fake platform, 1 000 and 10 000 calls in
// a row (no refresh): new keys on ascending, tied and scattered z_orders, and
// updates of every key of a full registry, keeping each z_order or moving it
// to a scattered one, every 16th update taking the full view. Each iteration
// times the whole batch; the registry is emptied (and filled, for the
// updates) untimed between them. The batch medians are the figures (the
// summary's columns give them in microseconds); the summary also gives how
// 10 000 calls compare with 1 000: 10 for work that grows linearly with the
// registry's size, 100 for work that grows with its square.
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

enum class ZOrders { kAscending, kTied, kScattered, kScatteredAgain };

std::vector<std::uint32_t> MakeZOrders(ZOrders kind, int count) {
  // z_orders spread over 0..1023 (so ties too) from a fixed sequence; "again"
  // is another sequence, so that each entry moves.
  std::uint32_t seed = kind == ZOrders::kScatteredAgain ? 2 : 1;
  std::vector<std::uint32_t> z_orders;
  for (int i = 0; i < count; ++i) {
    seed = seed * 1664525u + 1013904223u;
    switch (kind) {
      case ZOrders::kAscending: z_orders.push_back(static_cast<std::uint32_t>(i)); break;
      case ZOrders::kTied: z_orders.push_back(0); break;
      case ZOrders::kScattered:
      case ZOrders::kScatteredAgain: z_orders.push_back(seed >> 22); break;
    }
  }
  return z_orders;
}

struct Batch {
  const char* name;
  bool updates;  // the registry is filled with kScattered first
  ZOrders z_orders;
  // The bound for 10 000 calls over 1 000, where each call does the same
  // work whatever the size (10, and up to 16 on a busy machine); 0 for none:
  // where each call shifts pointers in proportion to the registry's size
  // (35 to 55, the shift being cheap beside the rest of a call at 1 000
  // keys), and for updates in place, whose lookups at 10 000 keys miss the
  // second-level cache (15 to 25).
  double goal;
};

const Batch kBatches[] = {
    {"new_ascending_z", false, ZOrders::kAscending, 20},
    {"new_tied_z", false, ZOrders::kTied, 20},
    {"new_scattered_z", false, ZOrders::kScattered, 0},
    {"update_same_z", true, ZOrders::kScattered, 0},
    {"update_scattered_z", true, ZOrders::kScatteredAgain, 0},
};
constexpr int kCounts[] = {1000, 10000};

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

void SetAll(AVVideoRootView* view, const std::vector<std::string>& identifiers,
            const std::vector<std::uint32_t>& z_orders, bool full_views, std::int32_t x) {
  for (std::size_t i = 0; i < identifiers.size(); ++i) {
    const SubviewLayout layout{RenderMode::Fit, full_views && i % 16 == 0, x, 0, 320, 180,
                               z_orders[i]};
    view->SetSubview(identifiers[i], static_cast<std::int32_t>(i % 3), &layout, false);
  }
}

void SetSubviews(benchmark::State& state, const Batch& batch, int count) {
  fake::Reset();
  AVVideoRootView* view = AVAPI_CreateInstance();
  view->AttachWindow(fake::NewWindow(1280, 720));
  const std::vector<std::string> identifiers = Identifiers(count);
  const std::vector<std::uint32_t> filled = MakeZOrders(ZOrders::kScattered, count);
  const std::vector<std::uint32_t> z_orders = MakeZOrders(batch.z_orders, count);
  for (auto _ : state) {
    state.PauseTiming();
    view->RemoveAllSubviews(false);
    if (batch.updates) SetAll(view, identifiers, filled, false, 0);
    state.ResumeTiming();
    SetAll(view, identifiers, z_orders, batch.updates, 10);
  }
  if (view->GetSubviewCount() != count) state.SkipWithError("keys were lost");
  view->Destroy();
}

std::string BenchName(const Batch& batch, int count) {
  return std::string("SetSubview_") + batch.name + "/" + std::to_string(count);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<bench::Ratio> ratios;
  for (const Batch& batch : kBatches) {
    for (int count : kCounts) {
      benchmark::RegisterBenchmark(BenchName(batch, count).c_str(), SetSubviews, batch, count)
          ->Unit(benchmark::kMillisecond);
    }
    ratios.push_back({std::string("10 000 / 1 000 calls, ") + batch.name,
                      BenchName(batch, 10000), BenchName(batch, 1000), batch.goal});
  }
  return bench::RunAndSummarise(argc, argv, ratios);
}
