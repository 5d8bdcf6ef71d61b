// UploadI420 beside memcpy of the same bytes, and the frame path's one pass
// (ApplyRotationAndCopyToYv12, and DrawFrame on the fake platform) beside the
// two steps it replaced (ApplyRotation, then UploadI420 from the retained
// buffer), with every kernel set of this processor in one run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "d3d/surface_upload.h"
#include "fake_platform.h"
#include "kernel_variants.h"
#include "model/rotation.h"
#include "platform/platform.h"
#include "ratio_summary.h"
#include "vurozizi3r/view.h"

namespace {

using quillon::av::ApplyRotation;
using quillon::av::ApplyRotationAndCopyToYv12;
using quillon::av::PictureSize;
using quillon::av::Yv12Picture;
using quillon::av::UploadI420;

struct FrameSize {
  int width;
  int height;
};
constexpr FrameSize kSizes[] = {{1280, 720}, {1920, 1080}, {3840, 2160}};
constexpr FrameSize k1080p{1920, 1080};
// The pitch of the DrawFrame runs, for both orientations of a 1080p frame.
constexpr int kDrawPitch = 2048;
// The wider pitch of the upload runs: 128 bytes of padding (2048 at 1080p,
// the pitch of the DrawFrame runs).
constexpr int kPadding = 128;

std::size_t I420Bytes(const FrameSize& s) {
  return static_cast<std::size_t>(s.width) * s.height * 3 / 2;
}
std::string Suffix(const FrameSize& s) {
  return "/" + std::to_string(s.width) + "x" + std::to_string(s.height);
}

std::vector<std::uint8_t> Picture(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + (i >> 9));
  return bytes;
}

// A YV12 surface block: pitch x height luma rows, then two chroma planes at
// half the pitch.
std::vector<std::uint8_t> SurfaceBlock(int pitch, int height) {
  return std::vector<std::uint8_t>(static_cast<std::size_t>(pitch) * height * 3 / 2, 0);
}

void Memcpy(benchmark::State& state, FrameSize s) {
  const auto source = Picture(I420Bytes(s));
  std::vector<std::uint8_t> destination(source.size(), 0);
  for (auto _ : state) {
    std::memcpy(destination.data(), source.data(), source.size());
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * source.size());
}

// Two copies of the frame's bytes: the least that the frame path's two
// writes (retained buffer and surface) can cost.
void MemcpyTwice(benchmark::State& state, FrameSize s) {
  const auto source = Picture(I420Bytes(s));
  std::vector<std::uint8_t> first(source.size(), 0);
  std::vector<std::uint8_t> second(source.size(), 0);
  for (auto _ : state) {
    std::memcpy(first.data(), source.data(), source.size());
    std::memcpy(second.data(), source.data(), source.size());
    benchmark::DoNotOptimize(first.data());
    benchmark::DoNotOptimize(second.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * source.size());
}

void Upload(benchmark::State& state, FrameSize s, int pitch, std::uint32_t mask) {
  const bench::UseKernels kernels(mask);
  const auto source = Picture(I420Bytes(s));
  auto block = SurfaceBlock(pitch, s.height);
  const D3DLOCKED_RECT locked{pitch, block.data()};
  for (auto _ : state) {
    UploadI420(locked, source.data(), s.width, s.height);
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * source.size());
}

// The frame path's two copies without the view: the turn into the retained
// buffer, then the upload of that buffer at the surface's pitch.
void RotateAndUpload(benchmark::State& state, std::uint32_t code, std::uint32_t mask) {
  const bench::UseKernels kernels(mask);
  const FrameSize s = k1080p;
  const auto source = Picture(I420Bytes(s));
  std::vector<std::uint8_t> retained(source.size(), 0);
  const bool turned = code == 1;
  auto block = SurfaceBlock(kDrawPitch, turned ? s.width : s.height);
  const D3DLOCKED_RECT locked{kDrawPitch, block.data()};
  for (auto _ : state) {
    const PictureSize out =
        ApplyRotation(code, source.data(), static_cast<std::uint32_t>(source.size()), s.width,
                      s.height, retained.data());
    UploadI420(locked, retained.data(), static_cast<std::int32_t>(out.width),
               static_cast<std::int32_t>(out.height));
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  }
}

// The same two writes in one pass over the frame.
void OnePass(benchmark::State& state, std::uint32_t code, std::uint32_t mask) {
  const bench::UseKernels kernels(mask);
  const FrameSize s = k1080p;
  const auto source = Picture(I420Bytes(s));
  std::vector<std::uint8_t> retained(source.size(), 0);
  const bool turned = code == 1;
  auto block = SurfaceBlock(kDrawPitch, turned ? s.width : s.height);
  for (auto _ : state) {
    ApplyRotationAndCopyToYv12(code, source.data(), static_cast<std::uint32_t>(source.size()),
                               s.width, s.height, retained.data(),
                               Yv12Picture{block.data(), kDrawPitch});
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  }
}

// DrawFrame into one full-view sub-view of a 1920 x 1080 fake window, the
// surface at a pitch of kDrawPitch. With `compose` the clock moves 40 ms per
// frame, so every frame also runs the composition pass; without it the clock
// stands still after the first frame and the 33 ms limit skips the pass.
void DrawFrame(benchmark::State& state, std::uint32_t code, bool compose, std::uint32_t mask) {
  const bench::UseKernels kernels(mask);
  const FrameSize s = k1080p;
  fake::Reset();
  fake::SetFrequency(1000000);
  std::uint64_t now_ms = 1000;
  fake::SetMilliseconds(now_ms);
  const int surface_width = code == 1 ? s.height : s.width;
  fake::SetPitchPadding(static_cast<std::size_t>(kDrawPitch - ((surface_width + 3) / 4) * 4));
  const HWND window = fake::NewWindow(s.width, s.height);

  quillon::av::AVVideoRootView* view = AVAPI_CreateInstance();
  view->AttachWindow(window);
  const quillon::av::SubviewLayout layout{quillon::av::RenderMode::Fit, true, 0, 0, 0, 0, 1};
  view->SetSubview("bench", 1, &layout, false);

  const auto pixels = Picture(I420Bytes(s));
  quillon::av::VideoFrame frame{};
  frame.identifier = "bench";
  frame.source_type = 1;
  frame.color_format = 0;
  frame.width = s.width;
  frame.height = s.height;
  frame.rotation = code;
  frame.data_size = static_cast<std::uint32_t>(pixels.size());
  frame.data = pixels.data();
  view->DrawFrame(&frame);  // makes the device and the surface
  if (fake::CountOf("CreateOffscreenPlainSurface") != 1) {
    state.SkipWithError("the fake made no surface");
  }

  // Quiet: the fake neither journals nor counts, so what is timed is the
  // frame path and not the fake's bookkeeping.
  fake::SetQuiet(true);
  for (auto _ : state) {
    if (compose) {
      now_ms += 40;
      fake::SetMilliseconds(now_ms);
    }
    view->DrawFrame(&frame);
  }
  fake::SetQuiet(false);
  if (!fake::AllGuardsIntact()) state.SkipWithError("a guard byte was overwritten");
  view->Destroy();
  fake::Reset();
}

const std::vector<bench::KernelVariant>& Variants() {
  static const std::vector<bench::KernelVariant> variants = bench::KernelVariants();
  return variants;
}

std::string Code(std::uint32_t code) { return "/code" + std::to_string(code); }

void Register() {
  for (const FrameSize& s : kSizes) {
    const std::string at = Suffix(s);
    benchmark::RegisterBenchmark(("memcpy" + at).c_str(), Memcpy, s);
    for (const bench::KernelVariant& v : Variants()) {
      const std::string set = "/" + v.name;
      benchmark::RegisterBenchmark(("UploadI420_pitch_eq_width" + set + at).c_str(), Upload, s,
                                   s.width, v.mask);
      benchmark::RegisterBenchmark(("UploadI420_pitch_wider" + set + at).c_str(), Upload, s,
                                   s.width + kPadding, v.mask);
    }
  }
  benchmark::RegisterBenchmark(("memcpy_twice" + Suffix(k1080p)).c_str(), MemcpyTwice, k1080p);
  const bench::KernelVariant& best = Variants().back();
  for (std::uint32_t code : {0u, 1u}) {
    for (const bench::KernelVariant& v : Variants()) {
      const std::string name = "/" + v.name + Code(code);
      benchmark::RegisterBenchmark(("ApplyRotation+UploadI420" + name).c_str(), RotateAndUpload,
                                   code, v.mask);
      benchmark::RegisterBenchmark(("ApplyRotationAndCopyToYv12" + name).c_str(), OnePass, code,
                                   v.mask);
      benchmark::RegisterBenchmark(("DrawFrame_skipping" + name).c_str(), DrawFrame, code, false,
                                   v.mask);
    }
    benchmark::RegisterBenchmark(("DrawFrame_composing/" + best.name + Code(code)).c_str(),
                                 DrawFrame, code, true, best.mask);
  }
}

std::vector<bench::Ratio> Ratios() {
  std::vector<bench::Ratio> ratios;
  for (const FrameSize& s : kSizes) {
    const std::string at = Suffix(s);
    for (const bench::KernelVariant& v : Variants()) {
      const std::string set = "/" + v.name;
      ratios.push_back({"UploadI420 pitch=width / memcpy " + v.name + at,
                        "UploadI420_pitch_eq_width" + set + at, "memcpy" + at, 1.1});
      ratios.push_back({"UploadI420 pitch=width+128 / memcpy " + v.name + at,
                        "UploadI420_pitch_wider" + set + at, "memcpy" + at, 1.1});
    }
  }
  const bench::KernelVariant& best = Variants().back();
  const std::string twice = "memcpy_twice" + Suffix(k1080p);
  for (std::uint32_t code : {0u, 1u}) {
    const std::string c = Code(code);
    const double goal = code == 1 ? 0.70 : 0.85;
    for (const bench::KernelVariant& v : Variants()) {
      const std::string name = "/" + v.name + c;
      ratios.push_back({"one pass / two steps, kernels " + v.name + c,
                        "ApplyRotationAndCopyToYv12" + name, "ApplyRotation+UploadI420" + name,
                        0});
      ratios.push_back({"DrawFrame skipping / two steps " + v.name + c,
                        "DrawFrame_skipping" + name, "ApplyRotation+UploadI420" + name, goal});
      ratios.push_back({"DrawFrame skipping / two memcpy " + v.name + c,
                        "DrawFrame_skipping" + name, twice, 0});
    }
    // The reference of the goal: the two steps as they were, with the SSE2
    // kernels that x86-64 builds chose at compile time.
    ratios.push_back({"DrawFrame skipping " + best.name + " / two steps SSE2" + c,
                      "DrawFrame_skipping/" + best.name + c, "ApplyRotation+UploadI420/SSE2" + c,
                      goal});
    ratios.push_back({"DrawFrame composing / two steps " + best.name + c,
                      "DrawFrame_composing/" + best.name + c,
                      "ApplyRotation+UploadI420/" + best.name + c, 1.1});
  }
  return ratios;
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  return bench::RunAndSummarise(argc, argv, Ratios());
}
