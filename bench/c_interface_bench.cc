// vz_draw_frame of strided I420, strided NV12 and packed I420 beside the C++
// DrawFrame of the packed frame (plus one memcpy of its bytes for the frames
// that need packing), on the fake platform, 1080p; the packing alone beside
// memcpy; and the packed frame followed by what a 1.1 host asks after each
// one (vz_poll, vz_get_stats, vz_get_subview_stats) beside the frame alone. Repetitions are best interleaved on a busy machine:
//   c_interface_bench --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "c_api/plane_packing.h"
#include "fake_platform.h"
#include "ratio_summary.h"
#include "vurozizi3r/view.h"
#include "vurozizi3r/vurozizi3r_c.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kPadding = 64;  // strides of width + 64
constexpr int kSurfacePitch = 2048;
// Luma plus two chroma planes of a quarter of its size: 2,073,600 + 2 x 518,400 = 3,110,400 bytes.
// The cast comes first so that the product is computed as size_t.
constexpr std::size_t kPackedBytes =
    static_cast<std::size_t>(kWidth) * kHeight * 3 / 2;

// Fills a repeatable pattern, cut to one byte. Multiplying by 13 alone would repeat every 256
// bytes, so the shifted term moves the pattern on by one every 512; with seed 1, byte 0 is 1 and
// byte 512 is 2. The seed makes the planes of one frame differ.
std::vector<std::uint8_t> Bytes(std::size_t n, int seed) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) {
    bytes[i] = static_cast<std::uint8_t>(i * 13 + (i >> 9) + seed);
  }
  return bytes;
}

// A fake 1080p window whose surfaces have the pitch of the frame path
// benchmarks; the fake is quiet while timing.
HWND FakeWindow() {
  fake::Reset();
  fake::SetFrequency(1000000);
  fake::SetMilliseconds(1000);
  // 2048 - 1920 = 128 bytes of padding after each surface row, so the surface pitch differs from
  // the frame's own stride.
  fake::SetPitchPadding(static_cast<std::size_t>(kSurfacePitch - kWidth));
  return fake::NewWindow(kWidth, kHeight);
}

// Both view benchmarks call this after the timed loop and before they destroy the view, so the
// fake is no longer quiet during teardown. A damaged guard marks the run as failed, and the
// summary then leaves it out of its ratios.
void Finish(benchmark::State& state) {
  fake::SetQuiet(false);
  if (!fake::AllGuardsIntact()) state.SkipWithError("a guard byte was overwritten");
}

// The peer: DrawFrame of the packed frame, optionally with one memcpy of its
// bytes (what packing a strided frame costs at best).
void DrawFramePacked(benchmark::State& state, bool with_memcpy) {
  const HWND window = FakeWindow();
  quillon::av::AVVideoRootView* view = AVAPI_CreateInstance();
  view->AttachWindow(window);
  const quillon::av::SubviewLayout layout{quillon::av::RenderMode::Fit, true, 0, 0, 0, 0, 1};
  view->SetSubview("bench", 1, &layout, false);
  const auto pixels = Bytes(kPackedBytes, 0);
  std::vector<std::uint8_t> copy(kPackedBytes, 0);
  // Fields not set below stay zero, among them the rotation code, so the frame is drawn unturned.
  quillon::av::VideoFrame frame{};
  frame.identifier = "bench";
  frame.source_type = 1;
  frame.width = kWidth;
  frame.height = kHeight;
  frame.data_size = static_cast<std::uint32_t>(pixels.size());
  frame.data = pixels.data();
  // The first draw makes the device and the surface, so it stays outside the timed loop and comes
  // before the fake goes quiet.
  view->DrawFrame(&frame);
  fake::SetQuiet(true);
  for (auto _ : state) {
    if (with_memcpy) {
      // Only the cost of the copy matters here: DrawFrame still reads `pixels`, and DoNotOptimize
      // keeps the compiler from dropping a copy that nothing else uses.
      std::memcpy(copy.data(), pixels.data(), pixels.size());
      benchmark::DoNotOptimize(copy.data());
    }
    view->DrawFrame(&frame);
  }
  Finish(state);
  view->Destroy();
}

enum class Layout { kPackedI420, kStridedI420, kStridedNv12 };

// The packing alone beside one memcpy of the packed bytes.
void Memcpy(benchmark::State& state) {
  const auto source = Bytes(kPackedBytes, 0);
  // Filling the buffer with zeros touches its memory before timing starts, so the loop doesn't pay
  // for first-time page faults.
  std::vector<std::uint8_t> destination(kPackedBytes, 0);
  for (auto _ : state) {
    std::memcpy(destination.data(), source.data(), source.size());
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
}

// Times only the conversion from padded planes to the packed layout, with no view or fake platform
// involved. Any layout other than kStridedNv12 takes the I420 path.
void Pack(benchmark::State& state, Layout layout) {
  const bool nv12 = layout == Layout::kStridedNv12;
  const int stride = kWidth + kPadding;
  // An NV12 chroma row interleaves U and V and is as wide as a luma row, so its stride is 1920 +
  // 64 = 1984. An I420 chroma row holds 960 samples, giving 960 + 64 = 1024.
  const int chroma_stride = nv12 ? stride : kWidth / 2 + kPadding;
  const auto y = Bytes(static_cast<std::size_t>(stride) * kHeight, 0);
  // Chroma has half the luma rows, 540, so an I420 plane takes 1024 x 540 = 552,960 bytes.
  const auto u = Bytes(static_cast<std::size_t>(chroma_stride) * kHeight / 2, 1);
  const auto v = Bytes(static_cast<std::size_t>(chroma_stride) * kHeight / 2, 2);
  const quillon::av::PlaneSet planes{{y.data(), u.data(), v.data()},
                                     {stride, chroma_stride, chroma_stride}};
  std::vector<std::uint8_t> destination(kPackedBytes, 0);
  for (auto _ : state) {
    if (nv12) {
      quillon::av::PackNv12(planes, destination.data(), kWidth, kHeight);
    } else {
      quillon::av::PackI420(planes, destination.data(), kWidth, kHeight);
    }
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
}

// Sends one frame through the C interface over and over, in the given layout. With `ask_counts`,
// each iteration also makes the three calls a host adds after a frame, so the two packed runs
// differ only by those calls.
void CDrawFrame(benchmark::State& state, Layout layout, bool ask_counts) {
  const HWND window = FakeWindow();
  vz_view* view = nullptr;
  vz_create(&view);
  vz_attach_window(view, window);
  const vz_layout full{VZ_RENDER_FIT, 1, 0, 0, 0, 0, 1};
  // The 5 is the length of "bench" and the 1 its source type; the draw and stats calls below pass
  // the same values to reach this sub-view.
  vz_set_subview(view, "bench", 5, 1, &full, 0);

  vz_frame frame{};
  frame.width = kWidth;
  frame.height = kHeight;
  frame.rotation = VZ_ROTATE_0;
  // Owns the bytes that frame.planes points into, so it has to outlive the timed loop. The packed
  // layout uses only the first vector.
  std::vector<std::uint8_t> planes[3];
  if (layout == Layout::kPackedI420) {
    planes[0] = Bytes(kPackedBytes, 0);
    frame.format = VZ_FORMAT_I420;
    frame.planes[0] = planes[0].data();
    // The three planes lie back to back in one buffer: U starts at byte 2,073,600, V at 2,592,000,
    // and V ends at 3,110,400, which is exactly kPackedBytes.
    frame.planes[1] = frame.planes[0] + kWidth * kHeight;
    frame.planes[2] = frame.planes[1] + kWidth * kHeight / 4;
    frame.strides[0] = kWidth;
    frame.strides[1] = frame.strides[2] = kWidth / 2;
  } else if (layout == Layout::kStridedI420) {
    frame.format = VZ_FORMAT_I420;
    const int strides[3] = {kWidth + kPadding, kWidth / 2 + kPadding,
                            kWidth / 2 + kPadding};
    const int rows[3] = {kHeight, kHeight / 2, kHeight / 2};
    for (int i = 0; i < 3; ++i) {
      planes[i] = Bytes(static_cast<std::size_t>(strides[i]) * rows[i], i);
      frame.planes[i] = planes[i].data();
      frame.strides[i] = strides[i];
    }
  } else {
    // NV12 has two planes, so the third pointer and stride keep the zeros from the initialisation
    // of `frame`.
    frame.format = VZ_FORMAT_NV12;
    const int stride = kWidth + kPadding;
    planes[0] = Bytes(static_cast<std::size_t>(stride) * kHeight, 0);
    planes[1] = Bytes(static_cast<std::size_t>(stride) * kHeight / 2, 1);
    frame.planes[0] = planes[0].data();
    frame.planes[1] = planes[1].data();
    frame.strides[0] = frame.strides[1] = stride;
  }
  // Besides doing the first-frame work untimed, this checks that the layout is accepted. After
  // SkipWithError the loop below runs no iterations, and control still reaches Finish and
  // vz_destroy.
  if (vz_draw_frame(view, "bench", 5, 1, &frame) != VZ_OK) {
    state.SkipWithError("the first frame was not taken");
  }
  fake::SetQuiet(true);
  std::int32_t next_ms = 0;
  vz_stats stats{};
  // Both structs are reused by every iteration, so their size fields are filled in once, outside
  // the timing.
  stats.struct_size = sizeof stats;
  vz_subview_stats subview{};
  subview.struct_size = sizeof subview;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vz_draw_frame(view, "bench", 5, 1, &frame));
    if (ask_counts) {
      benchmark::DoNotOptimize(vz_poll(view, &next_ms));
      benchmark::DoNotOptimize(vz_get_stats(view, &stats));
      benchmark::DoNotOptimize(
          vz_get_subview_stats(view, "bench", 5, 1, &subview));
    }
  }
  Finish(state);
  vz_destroy(view);
}

// The names given here are the keys by which kRatios finds its results, so a renamed benchmark
// must be renamed there too; a ratio whose name isn't found is left out without a message.
void Register() {
  benchmark::RegisterBenchmark("memcpy", Memcpy);
  benchmark::RegisterBenchmark("PackI420_stride+64", Pack, Layout::kStridedI420);
  benchmark::RegisterBenchmark("PackNv12_stride+64", Pack, Layout::kStridedNv12);
  benchmark::RegisterBenchmark("DrawFrame_packed", DrawFramePacked, false);
  benchmark::RegisterBenchmark("DrawFrame_packed+memcpy", DrawFramePacked, true);
  benchmark::RegisterBenchmark("vz_draw_frame_i420_packed", CDrawFrame,
                               Layout::kPackedI420, false);
  benchmark::RegisterBenchmark("vz_draw_frame_i420_packed+poll+counts",
                               CDrawFrame, Layout::kPackedI420, true);
  benchmark::RegisterBenchmark("vz_draw_frame_i420_stride+64", CDrawFrame,
                               Layout::kStridedI420, false);
  benchmark::RegisterBenchmark("vz_draw_frame_nv12_stride+64", CDrawFrame,
                               Layout::kStridedNv12, false);
}

// Each entry holds a label, the measured benchmark, its peer and the highest ratio that meets the
// goal, where 0 means no goal. With 1.1, a strided frame may take up to 10% longer than the packed
// draw plus memcpy.
const std::vector<bench::Ratio> kRatios = {
    {"PackI420 stride+64 / memcpy 1920x1080", "PackI420_stride+64", "memcpy", 0},
    {"PackNv12 stride+64 / memcpy 1920x1080", "PackNv12_stride+64", "memcpy", 0},
    {"strided I420 via C / (DrawFrame packed + memcpy) 1920x1080",
     "vz_draw_frame_i420_stride+64", "DrawFrame_packed+memcpy", 1.1},
    {"strided NV12 via C / (DrawFrame packed + memcpy) 1920x1080",
     "vz_draw_frame_nv12_stride+64", "DrawFrame_packed+memcpy", 1.1},
    {"packed I420 via C / DrawFrame packed 1920x1080",
     "vz_draw_frame_i420_packed", "DrawFrame_packed", 1.02},
    {"packed I420 + vz_poll + both counts / packed I420 alone 1920x1080",
     "vz_draw_frame_i420_packed+poll+counts", "vz_draw_frame_i420_packed", 1.02},
};

}  // namespace

int main(int argc, char** argv) {
  // Registration has to come first, because RunAndSummarise runs whatever is registered at that
  // point.
  Register();
  return bench::RunAndSummarise(argc, argv, kRatios);
}
