// The frame path's cost on the real platform, for the DLL of this build
// (64- or 32-bit): DrawFrame of a 1080p frame with codes 0 and 1 beside two
// memcpy of its bytes, and the pixel kernels compiled into this host as the
// DLL compiles them (every set the processor has: plain, SSE2, AVX2), beside
// memcpy, all in one run. Medians; single thread.
//
// Usage: vurozizi3r-wine-frame-bench [--rounds N] [--dll PATH]...
// Each --dll also measures DrawFrame through another build of the library
// (for example an older one, copied under another name), in the same run as
// the vurozizi3r.dll beside this program.
#include <windows.h>
#include <x86intrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host_support.h"
#include "model/rotation.h"
#include "pixels/cpu_features.h"
#include "pixels/kernels.h"
#include "vurozizi3r/vurozizi3r.h"

namespace {

using quillon::av::AVVideoRootView;
using quillon::av::RenderMode;
using quillon::av::SubviewLayout;
using quillon::av::VideoFrame;
using namespace wine_host;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kPitch = 2048;
constexpr std::size_t kBytes = std::size_t{kWidth} * kHeight * 3 / 2;

double Median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

// The performance counter under 32-bit Wine advances in steps of a
// millisecond or more, too coarse for one call: the time-stamp counter
// (constant-rate on every processor with AVX2) times the samples, measured
// against the performance counter over a quarter second. Only differences of
// ticks are taken to floating point: after CreateDevice the 32-bit x87 unit
// computes in single precision (Direct3D 9 sets it so without
// D3DCREATE_FPU_PRESERVE), too coarse for absolute readings.
double TicksPerMicrosecond() {
  static double ticks = 0;
  if (ticks == 0) {
    const double start_ms = NowMs();
    const unsigned long long start = __rdtsc();
    PumpFor(250);
    ticks = static_cast<double>(__rdtsc() - start) / ((NowMs() - start_ms) * 1000.0);
  }
  return ticks;
}

// Median microseconds per call of `work`, over `rounds` batches of `batch`.
template <typename Work>
double MedianMicroseconds(int rounds, int batch, Work work) {
  std::vector<double> samples;
  for (int r = 0; r < rounds; ++r) {
    const unsigned long long start = __rdtsc();
    for (int i = 0; i < batch; ++i) work();
    const auto ticks = static_cast<double>(__rdtsc() - start);
    samples.push_back(ticks / TicksPerMicrosecond() / batch);
    PumpMessages();
  }
  return Median(samples);
}

std::vector<std::uint8_t> Pattern(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + (i >> 9));
  return bytes;
}

struct Variant {
  std::uint32_t mask;
  std::string name;
};

std::vector<Variant> Variants() {
  std::vector<Variant> variants;
  for (std::uint32_t mask : {0u, quillon::av::kCpuSse2,
                             quillon::av::kCpuSse2 | quillon::av::kCpuAvx2}) {
    quillon::av::MaskCpuFeaturesForTesting(mask);
    const std::string name = quillon::av::Kernels().name;
    if (variants.empty() || variants.back().name != name) variants.push_back({mask, name});
  }
  quillon::av::MaskCpuFeaturesForTesting(quillon::av::kCpuAllFeatures);
  return variants;
}

void Row(const char* what, double ours, double peer, double goal) {
  const double ratio = ours / peer;
  char verdict[32] = "";
  if (goal > 0) {
    std::snprintf(verdict, sizeof verdict, "<=%.2f %s", goal, ratio <= goal ? "met" : "MISSED");
  }
  std::printf("%-52s %9.1f %9.1f %7.3f %s\n", what, ours, peer, ratio, verdict);
}

// The kernels as compiled into this host, at 1080p.
void Kernels(int rounds) {
  const auto source = Pattern(kBytes);
  std::vector<std::uint8_t> out(kBytes, 0);
  std::vector<std::uint8_t> surface(std::size_t{kPitch} * kWidth * 3 / 2, 0);
  const auto n = static_cast<std::uint32_t>(kBytes);
  const double memcpy_us = MedianMicroseconds(rounds, 60, [&] {
    std::memcpy(out.data(), source.data(), kBytes);
  });
  std::printf("\nKernels compiled into this host, 1920x1080 (us, medians):\n");
  std::printf("%-52s %9s %9s %7s %s\n", "ratio", "ours", "peer", "ratio", "goal");
  for (const Variant& v : Variants()) {
    quillon::av::MaskCpuFeaturesForTesting(v.mask);
    for (std::uint32_t code = 0; code <= 3; ++code) {
      const bool turned = code == 1 || code == 3;
      const double us = MedianMicroseconds(rounds, v.name == "plain" && turned ? 10 : 40, [&] {
        quillon::av::ApplyRotation(code, source.data(), n, kWidth, kHeight, out.data());
      });
      const double goal = !turned ? 1.05 : v.name == "AVX2" ? 1.8 : v.name == "SSE2" ? 2.4 : 0;
      Row(("code " + std::to_string(code) + " / memcpy " + v.name).c_str(), us, memcpy_us, goal);
    }
    for (std::uint32_t code : {0u, 1u}) {
      const int ow = code == 1 ? kHeight : kWidth;
      const int oh = code == 1 ? kWidth : kHeight;
      const quillon::av::Yv12Picture target{surface.data(), kPitch};
      const double two_steps = MedianMicroseconds(rounds, 20, [&] {
        quillon::av::ApplyRotation(code, source.data(), n, kWidth, kHeight, out.data());
        quillon::av::CopyI420ToYv12(out.data(), ow, oh, target);
      });
      const double one_pass = MedianMicroseconds(rounds, 20, [&] {
        quillon::av::ApplyRotationAndCopyToYv12(code, source.data(), n, kWidth, kHeight,
                                                out.data(), target);
      });
      Row(("one pass / two steps, code " + std::to_string(code) + " " + v.name).c_str(),
          one_pass, two_steps, 0);
    }
  }
  quillon::av::MaskCpuFeaturesForTesting(quillon::av::kCpuAllFeatures);
}

using CreateFunction = AVVideoRootView* (*)();

// Median microseconds of one DrawFrame through the DLL into a full-view
// sub-view, each call timed on its own; the median call runs no composition
// pass (one per 33 ms), so what is timed is the frame path alone.
double DrawFrameMicroseconds(HWND window, CreateFunction create, std::uint32_t code,
                             const std::vector<std::uint8_t>& pixels, int rounds) {
  AVVideoRootView* view = create();
  view->AttachWindow(window);
  const SubviewLayout layout{RenderMode::Fit, true, 0, 0, 0, 0, 1};
  view->SetSubview("bench", 1, &layout, false);
  VideoFrame frame{};
  frame.identifier = "bench";
  frame.source_type = 1;
  frame.width = kWidth;
  frame.height = kHeight;
  frame.rotation = code;
  frame.data_size = static_cast<std::uint32_t>(kBytes);
  frame.data = pixels.data();
  for (int i = 0; i < 10; ++i) view->DrawFrame(&frame);  // device, surface
  const double us = MedianMicroseconds(rounds * 20, 1, [&] { view->DrawFrame(&frame); });
  view->Destroy();
  return us;
}

struct Library {
  std::string path;
  CreateFunction create;
};

void DrawFrames(HWND window, const std::vector<Library>& libraries, int rounds) {
  const auto pixels = Pattern(kBytes);
  std::vector<std::uint8_t> first(kBytes, 0), second(kBytes, 0);
  const double twice_us = MedianMicroseconds(rounds, 30, [&] {
    std::memcpy(first.data(), pixels.data(), kBytes);
    std::memcpy(second.data(), pixels.data(), kBytes);
  });
  std::printf("\nDrawFrame through the DLL, 1920x1080 (us, medians):\n");
  std::printf("%-52s %9s %9s %7s %s\n", "ratio", "ours", "peer", "ratio", "goal");
  for (std::uint32_t code : {0u, 1u}) {
    std::vector<double> times;
    for (const Library& library : libraries) {
      times.push_back(DrawFrameMicroseconds(window, library.create, code, pixels, rounds));
      Row(("DrawFrame code " + std::to_string(code) + " / two memcpy, " + library.path).c_str(),
          times.back(), twice_us, code == 1 ? 1.3 : 1.0);
    }
    for (std::size_t i = 1; i < libraries.size(); ++i) {
      Row(("DrawFrame code " + std::to_string(code) + ", " + libraries[0].path + " / " +
           libraries[i].path).c_str(), times[0], times[i], 0);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 15;
  std::vector<std::string> paths = {"vurozizi3r.dll"};
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(3, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--dll") == 0) paths.push_back(argv[i + 1]);
  }
  std::vector<Library> libraries;
  for (const std::string& path : paths) {
    HMODULE module = LoadLibraryA(path.c_str());
    auto create = module == nullptr
                      ? nullptr
                      : reinterpret_cast<CreateFunction>(reinterpret_cast<void*>(
                            GetProcAddress(module, "AVAPI_CreateInstance")));
    if (create == nullptr) {
      std::printf("cannot load AVAPI_CreateInstance from %s\n", path.c_str());
      return 1;
    }
    libraries.push_back({path, create});
  }
  HWND window = OpenWindow(L"vurozizi3r frame bench");
  if (window == nullptr) return 1;
  PumpFor(200);
  std::printf("%d-bit build, %.0f time-stamp ticks per us, kernel sets:",
              static_cast<int>(sizeof(void*) * 8), TicksPerMicrosecond());
  for (const Variant& v : Variants()) std::printf(" %s", v.name.c_str());
  std::printf("\n");
  DrawFrames(window, libraries, rounds);
  Kernels(rounds);
  DestroyWindow(window);
  return 0;
}
