// UploadI420 beside memcpy of the same bytes, and the frame path's one pass
// (ApplyRotationAndCopyToYv12, and DrawFrame on the fake platform) beside the
// two steps it replaced (ApplyRotation, then UploadI420 from the retained
// buffer), for codes 0, 1 and 3 (each quarter turn walks the surface in its
// own direction), at 720p, 1080p and 2160p, surface pitches equal to the width, at
// a step that aliases in the first-level cache and 64 bytes above it, and
// surfaces 0, 16 and 48 bytes into a cache line.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "d3d/surface_upload.h"
#include "fake_platform.h"
#include "kernel_variants.h"
#include "model/rotation.h"
#include "pixels/i420_turn.h"
#include "platform/platform.h"
#include "ratio_summary.h"
#include "vurozizi3r/view.h"

namespace {

using quillon::av::ApplyRotation;
using quillon::av::ApplyRotationAndCopyToYv12;
using quillon::av::PictureSize;
using quillon::av::Yv12Picture;
using quillon::av::ForceTurnWalkForTesting;
using quillon::av::TurnWalk;
using quillon::av::UploadI420;

struct FrameSize {
  int width;
  int height;
};
constexpr FrameSize kSizes[] = {{1280, 720}, {1920, 1080}, {3840, 2160}};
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

// `n` bytes that start `offset` bytes into a 64-byte line of `storage`.
std::uint8_t* AtLineOffset(std::vector<std::uint8_t>& storage, std::size_t n, std::size_t offset) {
  storage.assign(n + 128, 0);
  const auto address = reinterpret_cast<std::uintptr_t>(storage.data());
  return storage.data() + (64 - address % 64) % 64 + offset;
}

FrameSize OutputOf(FrameSize s, std::uint32_t code) {
  return code % 2 == 1 ? FrameSize{s.height, s.width} : s;
}

// The surface pitches measured for an output `width` wide: the width itself,
// a step at which surface rows alias in the first-level cache (2048, or 4096
// for rows above 2048) and one that does not (that + 64).
std::vector<int> PitchesFor(int width) {
  const int aliasing = width <= 2048 ? 2048 : 4096;
  return {width, aliasing, aliasing + 64};
}

// The upload of a picture already turned by `code`, the surface `offset`
// bytes into a line at a pitch of the output width rounded up to 64.
void UploadTurned(benchmark::State& state, FrameSize s, std::uint32_t code, std::size_t offset) {
  const FrameSize out = OutputOf(s, code);
  const int pitch = (out.width + 63) / 64 * 64;
  const auto source = Picture(I420Bytes(s));
  std::vector<std::uint8_t> storage;
  std::uint8_t* bits = AtLineOffset(storage, SurfaceBlock(pitch, out.height).size(), offset);
  const D3DLOCKED_RECT locked{pitch, bits};
  for (auto _ : state) {
    UploadI420(locked, source.data(), out.width, out.height);
    benchmark::DoNotOptimize(bits);
    benchmark::ClobberMemory();
  }
}

// The frame path's two writes without the view, into a retained buffer on a
// line (as frame_bytes is) and a surface `offset` bytes into a line: as two
// steps (the turn into the buffer, then the upload of the buffer), or in one
// pass over the frame.
class FramePath {
 public:
  FramePath(FrameSize s, std::uint32_t code, int pitch, std::size_t offset)
      : s_(s), code_(code), pitch_(pitch), source_(Picture(I420Bytes(s))) {
    retained_ = AtLineOffset(retained_storage_, source_.size(), 0);
    const FrameSize out = OutputOf(s, code);
    bits_ = AtLineOffset(surface_storage_, SurfaceBlock(pitch, out.height).size(), offset);
  }
  void TwoSteps() {
    const PictureSize size = ApplyRotation(code_, source_.data(),
                                           static_cast<std::uint32_t>(source_.size()), s_.width,
                                           s_.height, retained_);
    UploadI420(D3DLOCKED_RECT{pitch_, bits_}, retained_, static_cast<std::int32_t>(size.width),
               static_cast<std::int32_t>(size.height));
    Done();
  }
  void OnePass() {
    ApplyRotationAndCopyToYv12(code_, source_.data(), static_cast<std::uint32_t>(source_.size()),
                               s_.width, s_.height, retained_, Yv12Picture{bits_, pitch_});
    Done();
  }

 private:
  void Done() {
    benchmark::DoNotOptimize(bits_);
    benchmark::ClobberMemory();
  }
  FrameSize s_;
  std::uint32_t code_;
  int pitch_;
  std::vector<std::uint8_t> source_;
  std::vector<std::uint8_t> retained_storage_, surface_storage_;
  std::uint8_t* retained_;
  std::uint8_t* bits_;
};

void RotateAndUpload(benchmark::State& state, FrameSize s, std::uint32_t code, int pitch,
                     std::size_t offset, std::uint32_t mask) {
  const bench::UseKernels kernels(mask);
  FramePath path(s, code, pitch, offset);
  for (auto _ : state) path.TwoSteps();
}

void OnePass(benchmark::State& state, FrameSize s, std::uint32_t code, int pitch,
             std::size_t offset, std::uint32_t mask, TurnWalk walk) {
  const bench::UseKernels kernels(mask);
  ForceTurnWalkForTesting(walk);
  FramePath path(s, code, pitch, offset);
  for (auto _ : state) path.OnePass();
  ForceTurnWalkForTesting(TurnWalk::kChosen);
}

// A walk of the one pass and the two steps timed in the same iteration.
// With `cold`, each side starts on emptied caches (96 MiB written through
// them), as a frame finds them after 33 ms of other work.
void PairedOnePass(benchmark::State& state, FrameSize s, std::uint32_t code, int pitch,
                   std::size_t offset, std::uint32_t mask, TurnWalk walk, bool cold) {
  const bench::UseKernels kernels(mask);
  ForceTurnWalkForTesting(walk);
  FramePath one_pass(s, code, pitch, offset);
  FramePath two_steps(s, code, pitch, offset);
  std::vector<std::uint8_t> other_work(cold ? std::size_t{96} << 20 : 0);
  bench::PairedRatio(
      state, [&] { one_pass.OnePass(); }, [&] { two_steps.TwoSteps(); },
      [&] {
        for (std::size_t i = 0; i < other_work.size(); i += 64) ++other_work[i];
        benchmark::ClobberMemory();
      });
  ForceTurnWalkForTesting(TurnWalk::kChosen);
}

struct NamedWalk {
  TurnWalk walk;
  const char* name;
};
// The walks compared against the one chosen, for quarter turns.
constexpr NamedWalk kWalks[] = {{TurnWalk::kTiles, "tiles"},
                                {TurnWalk::kStrips, "strips"},
                                {TurnWalk::kTwoSteps, "twosteps"}};

// The registered name of PairedOnePass for one walk (null: the chosen one),
// `tail` being the set, code, pitch, offset and size.
std::string PairedOnePassName(bool cold, const char* walk, const std::string& tail) {
  return std::string(cold ? "paired_cold_one_pass" : "paired_one_pass") +
         (walk != nullptr ? "_" + std::string(walk) : "") + "_vs_two_steps" + tail;
}

// A view on the fake platform drawing frames into one full-view sub-view of
// a window of the frame's size, the surface at `pitch`. With `compose` the
// clock moves 40 ms per frame, so every frame also runs the composition
// pass; without it the clock stands still after the first frame and the
// 33 ms limit skips the pass. The fake is quiet while frames are drawn: it
// neither journals nor counts, so what is timed is the frame path and not
// the fake's bookkeeping.
class FakeView {
 public:
  FakeView(FrameSize s, std::uint32_t code, int pitch, bool compose)
      : compose_(compose), pixels_(Picture(I420Bytes(s))) {
    fake::Reset();
    fake::SetFrequency(1000000);
    fake::SetMilliseconds(now_ms_);
    const int surface_width = OutputOf(s, code).width;
    fake::SetPitchPadding(static_cast<std::size_t>(pitch - ((surface_width + 3) / 4) * 4));
    const HWND window = fake::NewWindow(s.width, s.height);
    view_ = AVAPI_CreateInstance();
    view_->AttachWindow(window);
    const quillon::av::SubviewLayout layout{quillon::av::RenderMode::Fit, true, 0, 0, 0, 0, 1};
    view_->SetSubview("bench", 1, &layout, false);
    frame_.identifier = "bench";
    frame_.source_type = 1;
    frame_.color_format = 0;
    frame_.width = s.width;
    frame_.height = s.height;
    frame_.rotation = code;
    frame_.data_size = static_cast<std::uint32_t>(pixels_.size());
    frame_.data = pixels_.data();
    view_->DrawFrame(&frame_);  // makes the device and the surface
    made_surface_ = fake::CountOf("CreateOffscreenPlainSurface") == 1;
    fake::SetQuiet(true);
  }
  ~FakeView() {
    fake::SetQuiet(false);
    view_->Destroy();
    fake::Reset();
  }
  // What went wrong, or null.
  const char* Failure() const {
    if (!made_surface_) return "the fake made no surface";
    if (!fake::AllGuardsIntact()) return "a guard byte was overwritten";
    return nullptr;
  }
  void Draw() {
    if (compose_) {
      now_ms_ += 40;
      fake::SetMilliseconds(now_ms_);
    }
    view_->DrawFrame(&frame_);
  }

 private:
  bool compose_;
  std::uint64_t now_ms_ = 1000;
  std::vector<std::uint8_t> pixels_;
  quillon::av::VideoFrame frame_{};
  quillon::av::AVVideoRootView* view_ = nullptr;
  bool made_surface_ = false;
};

void DrawFrame(benchmark::State& state, FrameSize s, std::uint32_t code, int pitch, bool compose,
               std::uint32_t mask) {
  const bench::UseKernels kernels(mask);
  FakeView view(s, code, pitch, compose);
  if (view.Failure() != nullptr) {
    state.SkipWithError(view.Failure());
    return;
  }
  for (auto _ : state) view.Draw();
  if (view.Failure() != nullptr) state.SkipWithError(view.Failure());
}

// DrawFrame (no pass) and the two steps timed in the same iteration, the two
// steps' surface 16 bytes into a line, as the fake's surfaces of this size
// are.
void PairedDrawFrame(benchmark::State& state, FrameSize s, std::uint32_t code, int pitch,
                     std::uint32_t mask) {
  const bench::UseKernels kernels(mask);
  FramePath two_steps(s, code, pitch, 16);
  FakeView view(s, code, pitch, false);
  if (view.Failure() != nullptr) {
    state.SkipWithError(view.Failure());
    return;
  }
  bench::PairedRatio(state, [&] { view.Draw(); }, [&] { two_steps.TwoSteps(); });
  if (view.Failure() != nullptr) state.SkipWithError(view.Failure());
}

const std::vector<bench::KernelVariant>& Variants() {
  static const std::vector<bench::KernelVariant> variants = bench::KernelVariants();
  return variants;
}

std::string Code(std::uint32_t code) { return "/code" + std::to_string(code); }
std::string Pitch(int pitch) { return "/pitch" + std::to_string(pitch); }
std::string Offset(std::size_t offset) { return "/+" + std::to_string(offset); }
constexpr std::size_t kOffsets[] = {0, 16, 48};

void Register() {
  for (const FrameSize& s : kSizes) {
    const std::string at = Suffix(s);
    benchmark::RegisterBenchmark(("memcpy" + at).c_str(), Memcpy, s);
    benchmark::RegisterBenchmark(("memcpy_twice" + at).c_str(), MemcpyTwice, s);
    for (const bench::KernelVariant& v : Variants()) {
      const std::string set = "/" + v.name;
      benchmark::RegisterBenchmark(("UploadI420_pitch_eq_width" + set + at).c_str(), Upload, s,
                                   s.width, v.mask);
      benchmark::RegisterBenchmark(("UploadI420_pitch_wider" + set + at).c_str(), Upload, s,
                                   s.width + kPadding, v.mask);
    }
    for (const std::size_t offset : kOffsets) {
      benchmark::RegisterBenchmark(("UploadI420_turned" + Offset(offset) + at).c_str(),
                                   UploadTurned, s, 1u, offset);
    }
  }
  const bench::KernelVariant& best = Variants().back();
  for (const FrameSize& s : kSizes) {
    const std::string at = Suffix(s);
    for (std::uint32_t code : {0u, 1u, 3u}) {
      for (const int pitch : PitchesFor(OutputOf(s, code).width)) {
        const std::string name = "/" + best.name + Code(code) + Pitch(pitch);
        for (const std::size_t offset : kOffsets) {
          benchmark::RegisterBenchmark(("two_steps" + name + Offset(offset) + at).c_str(),
                                       RotateAndUpload, s, code, pitch, offset, best.mask);
          benchmark::RegisterBenchmark(("one_pass" + name + Offset(offset) + at).c_str(),
                                       OnePass, s, code, pitch, offset, best.mask,
                                       TurnWalk::kChosen);
          if (code == 0 || offset == 48) continue;
          for (const NamedWalk& w : kWalks) {
            benchmark::RegisterBenchmark(
                ("one_pass_" + std::string(w.name) + name + Offset(offset) + at).c_str(), OnePass,
                s, code, pitch, offset, best.mask, w.walk);
          }
          if (offset != 16) continue;
          const std::string tail = name + Offset(offset) + at;
          for (const bool cold : {false, true}) {
            bench::RegisterPaired(PairedOnePassName(cold, nullptr, tail), PairedOnePass, s, code,
                                  pitch, offset, best.mask, TurnWalk::kChosen, cold);
            for (const NamedWalk& w : kWalks) {
              bench::RegisterPaired(PairedOnePassName(cold, w.name, tail), PairedOnePass, s, code,
                                    pitch, offset, best.mask, w.walk, cold);
            }
          }
        }
        benchmark::RegisterBenchmark(("DrawFrame_skipping" + name + at).c_str(), DrawFrame, s,
                                     code, pitch, false, best.mask);
        if (code % 2 == 1) {
          bench::RegisterPaired("paired_DrawFrame_vs_two_steps" + name + at, PairedDrawFrame, s,
                                code, pitch, best.mask);
        }
      }
      const int pitch = PitchesFor(OutputOf(s, code).width)[1];
      benchmark::RegisterBenchmark(
          ("DrawFrame_composing/" + best.name + Code(code) + Pitch(pitch) + at).c_str(), DrawFrame,
          s, code, pitch, true, best.mask);
    }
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
    for (const std::size_t offset : kOffsets) {
      ratios.push_back({"UploadI420 of a turned picture, surface" + Offset(offset) +
                            " / memcpy" + at,
                        "UploadI420_turned" + Offset(offset) + at, "memcpy" + at, 0.8});
    }
  }
  const bench::KernelVariant& best = Variants().back();
  for (const FrameSize& s : kSizes) {
    const std::string at = Suffix(s);
    const bool large = s.width > 1920;
    for (std::uint32_t code : {0u, 1u, 3u}) {
      for (const int pitch : PitchesFor(OutputOf(s, code).width)) {
        const std::string name = "/" + best.name + Code(code) + Pitch(pitch);
        for (const std::size_t offset : kOffsets) {
          ratios.push_back({"one pass / two steps" + Code(code) + Pitch(pitch) + Offset(offset) + at,
                            "one_pass" + name + Offset(offset) + at,
                            "two_steps" + name + Offset(offset) + at, 0});
          for (const NamedWalk& w : kWalks) {
            ratios.push_back({"  walk " + std::string(w.name) + " / two steps" + Code(code) +
                                  Pitch(pitch) + Offset(offset) + at,
                              "one_pass_" + std::string(w.name) + name + Offset(offset) + at,
                              "two_steps" + name + Offset(offset) + at, 0});
          }
          const std::string tail = name + Offset(offset) + at;
          for (const bool cold : {false, true}) {
            const std::string label = cold ? "cold: " : "";
            ratios.push_back({label + "one pass / two steps" + Code(code) + Pitch(pitch) +
                                  Offset(offset) + at,
                              PairedOnePassName(cold, nullptr, tail), "", 0});
            for (const NamedWalk& w : kWalks) {
              ratios.push_back({label + "  walk " + std::string(w.name) + " / two steps" +
                                    Code(code) + Pitch(pitch) + Offset(offset) + at,
                                PairedOnePassName(cold, w.name, tail), "", 0});
            }
          }
        }
        const double goal = code % 2 == 1 ? (large ? 1.0 : 0.80) : 0;
        ratios.push_back({"DrawFrame skipping / two steps(+0)" + Code(code) + Pitch(pitch) + at,
                          "DrawFrame_skipping" + name + at, "two_steps" + name + "/+0" + at, goal});
        ratios.push_back({"DrawFrame skipping / two steps(+16)" + Code(code) + Pitch(pitch) + at,
                          "DrawFrame_skipping" + name + at, "two_steps" + name + "/+16" + at,
                          goal});
        ratios.push_back({"DrawFrame skipping / two memcpy" + Code(code) + Pitch(pitch) + at,
                          "DrawFrame_skipping" + name + at, "memcpy_twice" + at, 0});
        if (code % 2 == 1) {
          ratios.push_back({"DrawFrame skipping / two steps(+16)" + Code(code) + Pitch(pitch) + at,
                            "paired_DrawFrame_vs_two_steps" + name + at, "", goal});
        }
      }
    }
  }
  return ratios;
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  return bench::RunAndSummarise(argc, argv, Ratios());
}
