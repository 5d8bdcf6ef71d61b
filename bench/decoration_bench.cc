// vz_set_overlay of a 200 x 40 label replacing one of the same size (refresh
// 0), as a call client updates a name or a level meter each frame, beside one
// memcpy of its 32 000 bytes; over a sub-view (found by its key) and over the
// whole view (no key), rows packed and padded as a host's bitmap may be. On
// the fake platform: the call touches no device, its texture is filled at
// the next pass. Alone, paired and paired on emptied caches (ratio_summary.h).
//   decoration_bench --benchmark_enable_random_interleaving=true
// The pass with decorations against the pass without them is timed under
// Wine (tests/wine/decoration_bench.cc): the fake's reference rasteriser is
// not a GPU.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "ratio_summary.h"
#include "vurozizi3r/vurozizi3r_c.h"

namespace {

constexpr std::uint32_t kLabelWidth = 200;
constexpr std::uint32_t kLabelHeight = 40;
constexpr std::size_t kLabelBytes = std::size_t{kLabelWidth} * kLabelHeight * 4;
// A call client's key: a participant's id, longer than a short string.
const std::string kKey = "participant-7f3a9c1e-audio-video-0001";

std::vector<std::uint8_t> Bytes(std::size_t n, int seed) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) {
    bytes[i] = static_cast<std::uint8_t>(i * 13 + (i >> 9) + seed);
  }
  return bytes;
}

// A view with nine tiles on a quiet fake, each with its label set once, and
// a view overlay: what a call window holds when it updates one label.
class LabelledView {
 public:
  explicit LabelledView(std::int32_t stride)
      : stride_(stride), label_(Bytes(static_cast<std::size_t>(stride) * kLabelHeight, 1)) {
    fake::Reset();
    fake::SetFrequency(1000000);
    fake::SetMilliseconds(1000);
    vz_create(&view_);
    vz_attach_window(view_, fake::NewWindow(1280, 720));
    for (int i = 0; i < 9; ++i) {
      const std::string key = Key(i);
      const vz_layout layout{VZ_RENDER_FILL, 0, (i % 3) * 426, (i / 3) * 240,
                             426, 240, static_cast<std::uint32_t>(i)};
      vz_set_subview(view_, key.data(), static_cast<std::uint32_t>(key.size()), 1,
                     &layout, 0);
      vz_set_overlay(view_, key.data(), static_cast<std::uint32_t>(key.size()), 1, 1,
                     label_.data(), stride_, kLabelWidth, kLabelHeight, 8, 192, 0);
    }
    vz_set_overlay(view_, nullptr, 0, 0, 1, label_.data(), stride_, kLabelWidth,
                   kLabelHeight, 540, 670, 0);
    fake::SetQuiet(true);
  }
  ~LabelledView() {
    fake::SetQuiet(false);
    vz_destroy(view_);
  }
  LabelledView(const LabelledView&) = delete;
  LabelledView& operator=(const LabelledView&) = delete;

  static std::string Key(int i) { return i == 4 ? kKey : kKey + std::to_string(i); }

  // The middle tile's label, or the view's.
  vz_result Set(bool over_view) {
    return over_view
               ? vz_set_overlay(view_, nullptr, 0, 0, 1, label_.data(), stride_,
                                kLabelWidth, kLabelHeight, 540, 670, 0)
               : vz_set_overlay(view_, kKey.data(), static_cast<std::uint32_t>(kKey.size()),
                                1, 1, label_.data(), stride_, kLabelWidth, kLabelHeight,
                                8, 192, 0);
  }
  const std::uint8_t* label() const { return label_.data(); }

 private:
  std::int32_t stride_;
  std::vector<std::uint8_t> label_;
  vz_view* view_ = nullptr;
};

void Memcpy(benchmark::State& state) {
  const auto source = Bytes(kLabelBytes, 1);
  std::vector<std::uint8_t> destination(kLabelBytes, 0);
  for (auto _ : state) {
    std::memcpy(destination.data(), source.data(), source.size());
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
}

// The label's rows one memcpy each, from rows `stride` bytes apart: what a
// copy of a padded bitmap into packed rows costs at best.
void MemcpyRows(benchmark::State& state, std::int32_t stride) {
  const auto source = Bytes(static_cast<std::size_t>(stride) * kLabelHeight, 1);
  std::vector<std::uint8_t> destination(kLabelBytes, 0);
  // The size hidden from the compiler, which would otherwise expand a copy of
  // a known 800 bytes inline: the library's copies are calls to memcpy.
  std::size_t row = std::size_t{kLabelWidth} * 4;
  benchmark::DoNotOptimize(row);
  for (auto _ : state) {
    for (std::uint32_t y = 0; y < kLabelHeight; ++y) {
      std::memcpy(destination.data() + y * row,
                  source.data() + static_cast<std::size_t>(y) * stride, row);
    }
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
}

void SetOverlay(benchmark::State& state, std::int32_t stride, bool over_view) {
  LabelledView view(stride);
  if (view.Set(over_view) != VZ_OK) state.SkipWithError("vz_set_overlay refused");
  for (auto _ : state) {
    benchmark::DoNotOptimize(view.Set(over_view));
    benchmark::ClobberMemory();
  }
}

// Each iteration: the call and one memcpy of the label's bytes from the same
// host buffer, in alternating order. With `cold`, 96 MiB are written through
// the caches before each side, as a label drawn 33 ms after the last finds
// the library's copy of it.
void PairedSetOverlay(benchmark::State& state, std::int32_t stride, bool cold) {
  LabelledView view(stride);
  std::vector<std::uint8_t> destination(kLabelBytes, 0);
  std::vector<std::uint8_t> other_work(cold ? std::size_t{96} << 20 : 0);
  bench::PairedRatio(
      state, [&] { benchmark::DoNotOptimize(view.Set(false)); },
      [&] {
        std::memcpy(destination.data(), view.label(), kLabelBytes);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
      },
      [&] {
        for (std::size_t i = 0; i < other_work.size(); i += 64) ++other_work[i];
        benchmark::ClobberMemory();
      });
}

constexpr std::int32_t kPacked = kLabelWidth * 4;
constexpr std::int32_t kPadded = kLabelWidth * 4 + 32;

void Register() {
  benchmark::RegisterBenchmark("memcpy_32000", Memcpy);
  benchmark::RegisterBenchmark("memcpy_40_rows_of_800_stride832", MemcpyRows, kPadded);
  benchmark::RegisterBenchmark("vz_set_overlay_subview_200x40", SetOverlay, kPacked, false);
  benchmark::RegisterBenchmark("vz_set_overlay_subview_200x40_stride832", SetOverlay,
                               kPadded, false);
  benchmark::RegisterBenchmark("vz_set_overlay_view_200x40", SetOverlay, kPacked, true);
  bench::RegisterPaired("paired_vz_set_overlay_vs_memcpy", PairedSetOverlay, kPacked,
                        false);
  bench::RegisterPaired("paired_vz_set_overlay_stride832_vs_memcpy", PairedSetOverlay,
                        kPadded, false);
  bench::RegisterPaired("paired_cold_vz_set_overlay_vs_memcpy", PairedSetOverlay, kPacked,
                        true);
}

const std::vector<bench::Ratio> kRatios = {
    {"vz_set_overlay 200x40 over a sub-view / memcpy 32000", "vz_set_overlay_subview_200x40",
     "memcpy_32000", 2},
    {"the same, rows 832 bytes apart / memcpy 32000",
     "vz_set_overlay_subview_200x40_stride832", "memcpy_32000", 2},
    {"vz_set_overlay 200x40 over the view / memcpy 32000", "vz_set_overlay_view_200x40",
     "memcpy_32000", 2},
    {"40 memcpy of 800-byte rows / memcpy 32000", "memcpy_40_rows_of_800_stride832",
     "memcpy_32000", 0},
    {"vz_set_overlay rows 832 apart / 40 memcpy of rows",
     "vz_set_overlay_subview_200x40_stride832", "memcpy_40_rows_of_800_stride832", 0},
    {"vz_set_overlay 200x40 / memcpy 32000", "paired_vz_set_overlay_vs_memcpy", "", 2},
    {"vz_set_overlay 200x40, rows 832 apart / memcpy", "paired_vz_set_overlay_stride832_vs_memcpy",
     "", 2},
    {"vz_set_overlay 200x40 / memcpy, cold", "paired_cold_vz_set_overlay_vs_memcpy", "", 2},
};

}  // namespace

int main(int argc, char** argv) {
  Register();
  return bench::RunAndSummarise(argc, argv, kRatios);
}
