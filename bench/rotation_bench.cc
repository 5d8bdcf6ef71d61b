// ApplyRotation at 720p, 1080p and 4K with every kernel set of this processor
// (plain, SSE2, AVX2), beside memcpy of the same bytes and beside libyuv's
// I420Rotate (90, 270) and I420Copy with a negative height.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kernel_variants.h"
#include "pixels/line_aligned_bytes.h"
#include "model/rotation.h"
#include "ratio_summary.h"

#if defined(VUROZIZI3R_HAVE_LIBYUV)
#include <libyuv.h>
#endif

namespace {

using quillon::av::ApplyRotation;

// Width and height in pixels. Libyuv halves both sides for the chroma planes, so they have to be
// even.
struct FrameSize {
  int width;
  int height;
};
// Register and Ratios both loop over this table, so a size added here gets its benchmarks and its
// ratios together.
constexpr FrameSize kSizes[] = {{1280, 720}, {1920, 1080}, {3840, 2160}, {7680, 4320}};

// One full-size luma plane and two quarter-size chroma planes: 1280x720 gives 1382400 bytes. The
// cast comes first so that the products are formed in size_t.
std::size_t I420Bytes(const FrameSize& s) {
  return static_cast<std::size_t>(s.width) * s.height * 3 / 2;
}

// Starts with the slash, so the result is appended directly to a name, as in memcpy/1280x720.
std::string Suffix(const FrameSize& s) {
  return "/" + std::to_string(s.width) + "x" + std::to_string(s.height);
}

// A source with content and a destination already touched, so that no page
// fault lands inside the timed loop.
struct Buffers {
  explicit Buffers(std::size_t n) : source(n) {
    // The first term repeats every 256 bytes; the shifted index changes the sequence every 2048
    // bytes, so the content is not one short repeating run.
    for (std::size_t i = 0; i < n; ++i) source[i] = static_cast<std::uint8_t>(i * 7 + (i >> 11));
    // One size serves every code, since a quarter turn swaps the sides but keeps the byte count.
    destination.resize(n);
  }
  std::vector<std::uint8_t> source;
  quillon::av::LineAlignedBytes destination;  // as the retained buffer is
};

// Call it after the timing loop, when the iteration count is final. The picture's bytes count once
// per iteration, not once for reading and once for writing, so rates compare directly between
// benchmarks.
void Finish(benchmark::State& state, Buffers& b) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(b.source.size()));
}

void Rotate(benchmark::State& state, FrameSize s, std::uint32_t code, bool mirror,
            std::uint32_t mask) {
  // Built before the loop, so that choosing the kernels is not part of the measured time.
  const bench::UseKernels kernels(mask);
  Buffers b(I420Bytes(s));
  const auto size = static_cast<std::uint32_t>(b.source.size());
  for (auto _ : state) {
    // DoNotOptimize keeps the call's result in use and ClobberMemory makes the written pixels
    // count as observed; without them the compiler could drop work whose output nobody reads.
    benchmark::DoNotOptimize(ApplyRotation(code, b.source.data(), size, s.width, s.height,
                                           b.destination.data(), mirror));
    benchmark::ClobberMemory();
  }
  Finish(state, b);
}

// The baseline: the same byte count and the same kind of buffers as Rotate, so a ratio between the
// two shows only the cost of turning.
void Memcpy(benchmark::State& state, FrameSize s) {
  Buffers b(I420Bytes(s));
  for (auto _ : state) {
    std::memcpy(b.destination.data(), b.source.data(), b.source.size());
    benchmark::DoNotOptimize(b.destination.data());
    benchmark::ClobberMemory();
  }
  Finish(state, b);
}

// ApplyRotation and memcpy of the same picture timed in the same iteration,
// each into its own destination. With `cold`, each side starts on emptied
// caches (96 MiB written through them), as a frame finds them after 33 ms of
// other work.
void PairedWithMemcpy(benchmark::State& state, FrameSize s, std::uint32_t code, bool mirror,
                      std::uint32_t mask, bool cold) {
  const bench::UseKernels kernels(mask);
  Buffers b(I420Bytes(s));
  quillon::av::LineAlignedBytes copy;
  copy.resize(b.source.size());
  const auto size = static_cast<std::uint32_t>(b.source.size());
  std::vector<std::uint8_t> other_work(cold ? std::size_t{96} << 20 : 0);
  bench::PairedRatio(
      state,
      [&] {
        benchmark::DoNotOptimize(ApplyRotation(code, b.source.data(), size, s.width, s.height,
                                               b.destination.data(), mirror));
        benchmark::ClobberMemory();
      },
      [&] {
        std::memcpy(copy.data(), b.source.data(), b.source.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
      },
      [&] {
        for (std::size_t i = 0; i < other_work.size(); i += 64) ++other_work[i];
        benchmark::ClobberMemory();
      });
}

#if defined(VUROZIZI3R_HAVE_LIBYUV)
// mode: 90 or 270 through I420Rotate; 0 through I420Copy with a negative
// height, which is libyuv's vertical flip.
void Libyuv(benchmark::State& state, FrameSize s, int mode) {
  Buffers b(I420Bytes(s));
  const int w = s.width, h = s.height, cw = w / 2, ch = h / 2;
  const std::uint8_t* y = b.source.data();
  const std::uint8_t* u = y + w * h;
  const std::uint8_t* v = u + cw * ch;
  std::uint8_t* dy = b.destination.data();
  std::uint8_t* du = dy + w * h;
  std::uint8_t* dv = du + cw * ch;
  for (auto _ : state) {
    if (mode == 0) {
      libyuv::I420Copy(y, w, u, cw, v, cw, dy, w, du, cw, dv, cw, w, -h);
    } else {
      // The turned picture is h wide.
      libyuv::I420Rotate(y, w, u, cw, v, cw, dy, h, du, ch, dv, ch, w, h,
                         mode == 90 ? libyuv::kRotate90 : libyuv::kRotate270);
    }
    benchmark::DoNotOptimize(b.destination.data());
    benchmark::ClobberMemory();
  }
  Finish(state, b);
}
#endif

// Built once and kept, so references to its elements stay valid. Register and Ratios take back()
// as the best set, so the list must not be empty and its order matters.
const std::vector<bench::KernelVariant>& Variants() {
  static const std::vector<bench::KernelVariant> variants = bench::KernelVariants();
  return variants;
}

// Gives names such as rotate1_mirrored/AVX2/1280x720. Register and Ratios both build names here,
// because a ratio finds its benchmarks by exact name.
std::string RotateName(std::uint32_t code, const bench::KernelVariant& v, const std::string& at,
                       bool mirror = false) {
  return "rotate" + std::to_string(code) + (mirror ? "_mirrored/" : "/") + v.name + at;
}

std::string PairedName(std::uint32_t code, const bench::KernelVariant& v, const std::string& at,
                       bool mirror = false, bool cold = false) {
  return (cold ? "paired_cold_" : "paired_") + RotateName(code, v, at, mirror) + "_vs_memcpy";
}

// The codes paired with memcpy: every code, and the mirrored copy and flip.
struct PairedCode {
  std::uint32_t code;
  bool mirror;
};
constexpr PairedCode kPairedCodes[] = {{0, false}, {1, false}, {2, false},
                                       {3, false}, {0, true},  {2, true}};

void Register() {
  for (const FrameSize& s : kSizes) {
    const std::string at = Suffix(s);
    benchmark::RegisterBenchmark(("memcpy" + at).c_str(), Memcpy, s);
    for (const bench::KernelVariant& v : Variants()) {
      for (std::uint32_t code = 0; code <= 3; ++code) {
        benchmark::RegisterBenchmark(RotateName(code, v, at).c_str(), Rotate, s, code, false,
                                     v.mask);
        if (v.mask != 0) {
          benchmark::RegisterBenchmark(RotateName(code, v, at, true).c_str(), Rotate, s, code,
                                       true, v.mask);
        }
      }
    }
    const bench::KernelVariant& best = Variants().back();
    for (const PairedCode& p : kPairedCodes) {
      bench::RegisterPaired(PairedName(p.code, best, at, p.mirror), PairedWithMemcpy, s, p.code,
                            p.mirror, best.mask, false);
    }
    // The quarter turns cold too: what they cost against memcpy when neither
    // finds its bytes in the caches.
    for (std::uint32_t code : {1u, 3u}) {
      bench::RegisterPaired(PairedName(code, best, at, false, true), PairedWithMemcpy, s, code,
                            false, best.mask, true);
    }
#if defined(VUROZIZI3R_HAVE_LIBYUV)
    benchmark::RegisterBenchmark(("libyuv_I420Rotate90" + at).c_str(), Libyuv, s, 90);
    benchmark::RegisterBenchmark(("libyuv_I420Rotate270" + at).c_str(), Libyuv, s, 270);
    benchmark::RegisterBenchmark(("libyuv_I420Copy_flip" + at).c_str(), Libyuv, s, 0);
#endif
  }
}

// Goals: quarter turns within 1.7 x memcpy with AVX2 and 2.4 x with SSE2;
// the copy and the flip within 1.05 x with any set.
double TurnGoal(const std::string& variant) {
  // Any other variant name gives 0, which reports the ratio without judging it.
  return variant == "AVX2" ? 1.7 : variant == "SSE2" ? 2.4 : 0;
}

std::vector<bench::Ratio> Ratios() {
  std::vector<bench::Ratio> ratios;
  const bench::KernelVariant& best = Variants().back();
  for (const FrameSize& s : kSizes) {
    const std::string at = Suffix(s);
    for (const bench::KernelVariant& v : Variants()) {
      const std::string set = " " + v.name;
      ratios.push_back({"code 0 / memcpy" + set + at, RotateName(0, v, at), "memcpy" + at, 1.05});
      ratios.push_back({"code 2 / memcpy" + set + at, RotateName(2, v, at), "memcpy" + at, 1.05});
      ratios.push_back({"code 1 / memcpy" + set + at, RotateName(1, v, at), "memcpy" + at,
                        TurnGoal(v.name)});
      ratios.push_back({"code 3 / memcpy" + set + at, RotateName(3, v, at), "memcpy" + at,
                        TurnGoal(v.name)});
      if (v.mask == 0) continue;
      // Mirrored: codes 0 and 2 within 1.1 x memcpy, quarter turns no
      // slower than unmirrored.
      for (std::uint32_t code : {0u, 2u}) {
        ratios.push_back({"code " + std::to_string(code) + " mirrored / memcpy" + set + at,
                          RotateName(code, v, at, true), "memcpy" + at, 1.1});
      }
      for (std::uint32_t code : {1u, 3u}) {
        ratios.push_back({"code " + std::to_string(code) + " mirrored / unmirrored" + set + at,
                          RotateName(code, v, at, true), RotateName(code, v, at), 1.0});
      }
    }
    const std::string set = " " + best.name;
    for (const PairedCode& p : kPairedCodes) {
      const bool turned = p.code == 1 || p.code == 3;
      ratios.push_back({"code " + std::to_string(p.code) + (p.mirror ? " mirrored" : "") +
                            " / memcpy" + set + at,
                        PairedName(p.code, best, at, p.mirror), "",
                        turned ? TurnGoal(best.name) : p.mirror ? 1.1 : 1.05});
    }
    for (std::uint32_t code : {1u, 3u}) {
      ratios.push_back({"cold: code " + std::to_string(code) + " / memcpy" + set + at,
                        PairedName(code, best, at, false, true), "", TurnGoal(best.name)});
    }
    const bool small = s.width == 1280;
    ratios.push_back({"code 1 / libyuv I420Rotate 90" + set + at, RotateName(1, best, at),
                      "libyuv_I420Rotate90" + at, small ? 1.0 : 0.75});
    ratios.push_back({"code 3 / libyuv I420Rotate 270" + set + at, RotateName(3, best, at),
                      "libyuv_I420Rotate270" + at, small ? 1.0 : 0.75});
    ratios.push_back({"code 2 / libyuv I420Copy flip" + set + at, RotateName(2, best, at),
                      "libyuv_I420Copy_flip" + at, 0});
  }
  return ratios;
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  return bench::RunAndSummarise(argc, argv, Ratios());
}
