// The frame path's cost on the real platform, for the DLL of this build
// (64- or 32-bit): DrawFrame of 720p, 1080p and 2160p frames with codes 0 and
// 1 beside two memcpy of their bytes, and the pixel kernels compiled into this host as the
// DLL compiles them (every set the processor has: plain, SSE2, AVX2), beside
// memcpy, all in one run. Medians; single thread.
//
// DrawFrame is timed call by call, beside two memcpy timed the same way in
// alternating blocks, and again in pairs (one call of each, back to back).
// Beside the tests' d3d9.dll (as run_frame_bench.sh runs it) the calls that
// ran a composition pass, and the call straight after each, are told apart
// and left out, so the median is of the frame path alone however long Wine
// takes to draw; without that DLL every call is timed, and the program says
// so. The window is small (160 x 90 unless --window says
// otherwise), so that a pass costs Wine little and most calls fall between
// passes; a case that still gets too few such calls is measured again with
// the sub-view not drawn (--drawn 0: every case).
//
// Usage: vurozizi3r-wine-frame-bench [--rounds N] [--size WxH]... [--kernels 0]
//                                    [--drawframe 0] [--window WxH] [--drawn 0]
//                                    [--dll PATH]...
// Each --dll also measures DrawFrame through another build of the library
// (for example an older one, copied under another name), in the same run as
// the vurozizi3r.dll beside this program.
#include <windows.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "d3d9_proxy/fault_proxy.h"
#include "host_support.h"
#include "model/rotation.h"
#include "pixels/i420_turn.h"
#include "pixels/cpu_features.h"
#include "pixels/kernels.h"
#include "tsc_clock.h"
#include "vurozizi3r/vurozizi3r.h"

namespace {

using quillon::av::AVVideoRootView;
using quillon::av::RenderMode;
using quillon::av::SubviewLayout;
using quillon::av::VideoFrame;
using namespace wine_host;

// The frame size of the current round of measurements.
int kWidth = 1920;
int kHeight = 1080;
std::size_t kBytes = std::size_t{1920} * 1080 * 3 / 2;

void SetSize(int width, int height) {
  kWidth = width;
  kHeight = height;
  kBytes = static_cast<std::size_t>(width) * height * 3 / 2;
}

std::string SizeName() { return std::to_string(kWidth) + "x" + std::to_string(kHeight); }

// A surface pitch for rows of `width` bytes: the width rounded up to 64, as
// drivers lay out surfaces.
int PitchFor(int width) { return (width + 63) / 64 * 64; }

double Median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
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

// `n` bytes starting `offset` bytes into a 64-byte line, inside `storage`.
std::uint8_t* LineOffset(std::vector<std::uint8_t>& storage, std::size_t n, std::size_t offset) {
  storage.assign(n + 128, 0);
  const auto address = reinterpret_cast<std::uintptr_t>(storage.data());
  return storage.data() + ((64 - address % 64) % 64) + offset;
}

// The kernels as compiled into this host, at the current size: every code
// beside memcpy, and for codes 0 and 1 the two steps (rotation, upload; each
// also alone) beside the one pass, the surface 0, 16 and 48 bytes into a
// line, at a pitch of the output width rounded up to 64.
void Kernels(int rounds) {
  const auto source = Pattern(kBytes);
  std::vector<std::uint8_t> out_storage, copy_storage, surface_storage;
  std::uint8_t* out = LineOffset(out_storage, kBytes, 0);
  std::uint8_t* copy = LineOffset(copy_storage, kBytes, 0);
  const auto n = static_cast<std::uint32_t>(kBytes);
  const int batch = kBytes > (std::size_t{8} << 20) ? 8 : 30;
  const double memcpy_us = MedianMicroseconds(rounds, batch, [&] {
    std::memcpy(copy, source.data(), kBytes);
  });
  std::printf("\nKernels compiled into this host, %s (us, medians; memcpy %.1f):\n",
              SizeName().c_str(), memcpy_us);
  std::printf("%-52s %9s %9s %7s %s\n", "ratio", "ours", "peer", "ratio", "goal");
  for (const Variant& v : Variants()) {
    if (v.name == "plain" && kWidth > 1920) continue;
    quillon::av::MaskCpuFeaturesForTesting(v.mask);
    for (std::uint32_t code = 0; code <= 3; ++code) {
      const bool turned = code == 1 || code == 3;
      const double us = MedianMicroseconds(rounds, v.name == "plain" && turned ? 4 : batch, [&] {
        quillon::av::ApplyRotation(code, source.data(), n, kWidth, kHeight, out);
      });
      const double goal = !turned ? 1.05 : v.name == "AVX2" ? 1.7 : 0;
      Row(("code " + std::to_string(code) + " / memcpy " + v.name).c_str(), us, memcpy_us, goal);
    }
    for (std::uint32_t code : {0u, 1u}) {
      const int ow = code == 1 ? kHeight : kWidth;
      const int oh = code == 1 ? kWidth : kHeight;
      const int pitch = PitchFor(ow);
      const std::string c = "code " + std::to_string(code) + " " + v.name;
      for (const std::size_t offset : {0u, 16u, 48u}) {
        std::uint8_t* bits =
            LineOffset(surface_storage, std::size_t(pitch) * oh * 3 / 2 + 2, offset);
        const quillon::av::Yv12Picture target{bits, pitch};
        const double rotate = MedianMicroseconds(rounds, batch, [&] {
          quillon::av::ApplyRotation(code, source.data(), n, kWidth, kHeight, out);
        });
        const double upload = MedianMicroseconds(rounds, batch, [&] {
          quillon::av::CopyI420ToYv12(out, ow, oh, target);
        });
        const double two_steps = MedianMicroseconds(rounds, batch, [&] {
          quillon::av::ApplyRotation(code, source.data(), n, kWidth, kHeight, out);
          quillon::av::CopyI420ToYv12(out, ow, oh, target);
        });
        const double one_pass = MedianMicroseconds(rounds, batch, [&] {
          quillon::av::ApplyRotationAndCopyToYv12(code, source.data(), n, kWidth, kHeight, out,
                                                  target);
        });
        const std::string at = ", surface +" + std::to_string(offset);
        Row(("upload / memcpy, " + c + at).c_str(), upload, memcpy_us, 0);
        Row(("two steps / memcpy (rotation " + std::to_string(static_cast<int>(rotate)) +
             "), " + c + at).c_str(), two_steps, memcpy_us, 0);
        Row(("one pass / two steps, " + c + at).c_str(), one_pass, two_steps, 0);
        if (code != 1 || offset == 48) continue;
        for (const auto& [walk, name] : {std::pair{quillon::av::TurnWalk::kTiles, "tiles"},
                                         {quillon::av::TurnWalk::kStrips, "strips"},
                                         {quillon::av::TurnWalk::kTwoSteps, "two steps"}}) {
          quillon::av::ForceTurnWalkForTesting(walk);
          const double forced = MedianMicroseconds(rounds, batch, [&] {
            quillon::av::ApplyRotationAndCopyToYv12(code, source.data(), n, kWidth, kHeight,
                                                    out, target);
          });
          quillon::av::ForceTurnWalkForTesting(quillon::av::TurnWalk::kChosen);
          Row(("  walk " + std::string(name) + " / two steps, " + c + at).c_str(), forced,
              two_steps, 0);
        }
      }
    }
  }
  quillon::av::MaskCpuFeaturesForTesting(quillon::av::kCpuAllFeatures);
}

using CreateFunction = AVVideoRootView* (*)();

// The tests' d3d9.dll beside this program (WINEDLLOVERRIDES=d3d9=n,b), which
// counts the device's calls: a DrawFrame that made a Clear or a Present ran
// a composition pass. Without it no call can be told apart from another.
const FaultProxy& Proxy() {
  static const FaultProxy proxy;
  return proxy;
}

int PassCalls() {
  return Proxy().loaded() ? Proxy().Calls("Clear") + Proxy().Calls("Present") : 0;
}

// A render mode the library never draws (neither Fill nor Fit): its passes
// only clear and present, and Wine has no picture to upload for them.
constexpr RenderMode kNotDrawn = static_cast<RenderMode>(0);

// Single DrawFrame calls through one DLL, told apart by whether they ran a
// composition pass. Under Wine a pass returns before its drawing is done
// (Wine's command thread does it), and the next call's LockRect waits for
// that drawing to end: the call straight after a pass also carries part of
// the pass. The frame path alone is the other calls.
//
// The peer, two memcpy of the frame's bytes, is timed call by call too, in
// blocks that alternate with blocks of DrawFrame calls, so that both sides of
// the ratio see the same moments of the machine's load. The first call of
// each block, after the other side's block has had the cache, is left out on
// both sides: the others find their own buffers as the calls before left them.
struct DrawFrameTimes {
  std::vector<double> settled_us;     // neither ran a pass nor followed one
  std::vector<double> after_pass_us;  // ran none, straight after a pass
  std::vector<double> pass_us;        // ran a pass
  std::vector<double> two_memcpy_us;
  // Settled calls timed in pairs with the two memcpy (TimePairedDrawFrames):
  // each call's time over its pair's.
  std::vector<double> paired_ratios;
};

// A view of one full-view sub-view in `window`, with its device and surface
// made by ten frames, and the frame that fills it.
struct BenchView {
  BenchView(HWND window, CreateFunction create, std::uint32_t code,
            const std::vector<std::uint8_t>& pixels, bool drawn)
      : view(create()) {
    view->AttachWindow(window);
    const SubviewLayout layout{drawn ? RenderMode::Fit : kNotDrawn, true, 0, 0, 0, 0, 1};
    view->SetSubview("bench", 1, &layout, false);
    frame.identifier = "bench";
    frame.source_type = 1;
    frame.width = kWidth;
    frame.height = kHeight;
    frame.rotation = code;
    frame.data_size = static_cast<std::uint32_t>(kBytes);
    frame.data = pixels.data();
    for (int i = 0; i < 10; ++i) view->DrawFrame(&frame);
    PumpMessages();
  }
  ~BenchView() { view->Destroy(); }
  BenchView(const BenchView&) = delete;
  BenchView& operator=(const BenchView&) = delete;

  AVVideoRootView* view;
  VideoFrame frame{};
};

// One DrawFrame call of `bench`, timed, and whether it ran a composition
// pass (never, without the tests' d3d9.dll).
struct TimedCall {
  double us;
  bool passed;
};
TimedCall TimeDrawFrame(BenchView& bench) {
  const int before = PassCalls();
  const unsigned long long start = __rdtsc();
  bench.view->DrawFrame(&bench.frame);
  const double us = MicrosecondsSince(start);
  return {us, Proxy().loaded() && PassCalls() != before};
}

// The peer: two memcpy of the frame's bytes into buffers of its own.
class TwoMemcpy {
 public:
  explicit TwoMemcpy(const std::vector<std::uint8_t>& pixels)
      : pixels_(pixels), first_(kBytes, 0), second_(kBytes, 0) {}
  double Time() {
    const unsigned long long start = __rdtsc();
    std::memcpy(first_.data(), pixels_.data(), kBytes);
    std::memcpy(second_.data(), pixels_.data(), kBytes);
    return MicrosecondsSince(start);
  }

 private:
  const std::vector<std::uint8_t>& pixels_;
  std::vector<std::uint8_t> first_, second_;
};

// DrawFrame into a full-view sub-view, each call timed on its own, back to
// back in blocks of kBlock (messages are handled outside the timing); a block
// that ends with a pass goes on until a call runs none, so that Wine has
// ended its drawing before the peer's block. Until `wanted` calls are
// settled or 8 × `wanted` calls or 20 s have passed. The library composes at
// most once per 33 ms, so most calls after a pass only keep the frame.
// Without the tests' d3d9.dll every call counts as settled.
DrawFrameTimes TimeDrawFrames(HWND window, CreateFunction create, std::uint32_t code,
                              const std::vector<std::uint8_t>& pixels, int wanted, bool drawn) {
  constexpr int kBlock = 8;
  BenchView bench(window, create, code, pixels, drawn);
  TwoMemcpy two_memcpy(pixels);
  DrawFrameTimes times;
  const unsigned long long begin = __rdtsc();
  int calls = 0;
  const auto budget_left = [&] { return calls < 8 * wanted && MicrosecondsSince(begin) < 20e6; };
  while (static_cast<int>(times.settled_us.size()) < wanted && budget_left()) {
    bool last_passed = false;
    for (int i = 0; (i < kBlock || last_passed) && budget_left(); ++i, ++calls) {
      const TimedCall call = TimeDrawFrame(bench);
      if (call.passed) {
        times.pass_us.push_back(call.us);
      } else if (last_passed) {
        times.after_pass_us.push_back(call.us);
      } else if (i > 0) {
        times.settled_us.push_back(call.us);
      }
      last_passed = call.passed;
      PumpMessages();
    }
    for (int i = 0; i < kBlock; ++i) {
      const double us = two_memcpy.Time();
      if (i > 0) times.two_memcpy_us.push_back(us);
    }
    PumpMessages();
  }
  return times;
}

// The settled calls again, each timed in a pair with the two memcpy, one
// right after the other in alternating order, so that each side finds the
// caches as the other has just left them. (In the blocks above the later
// calls of a block find their own buffers in the caches: a frame's DrawFrame
// comes 33 ms after the last, with the host's work in between.) Calls that
// ran a pass or followed one are left out.
void TimePairedDrawFrames(HWND window, CreateFunction create, std::uint32_t code,
                          const std::vector<std::uint8_t>& pixels, int wanted, bool drawn,
                          DrawFrameTimes* times) {
  BenchView bench(window, create, code, pixels, drawn);
  TwoMemcpy two_memcpy(pixels);
  const unsigned long long begin = __rdtsc();
  bool last_passed = false;
  for (int call = 0; static_cast<int>(times->paired_ratios.size()) < wanted &&
                     call < 8 * wanted && MicrosecondsSince(begin) < 20e6;
       ++call) {
    const bool copies_first = call % 2 == 0;
    const double copies_before = copies_first ? two_memcpy.Time() : 0;
    const TimedCall drawn_call = TimeDrawFrame(bench);
    const double copies_us = copies_first ? copies_before : two_memcpy.Time();
    if (!drawn_call.passed && !last_passed) {
      times->paired_ratios.push_back(drawn_call.us / copies_us);
    }
    last_passed = drawn_call.passed;
    PumpMessages();
  }
}

struct Library {
  std::string path;
  CreateFunction create;
};

// How the sub-view is shown: drawn, and if fewer than half the wanted calls
// fell between passes (Wine drawing slower than the schedule allows),
// measured again not drawn; or never drawn (--drawn 0). The frame path is
// the same either way: the surface is locked and written whatever the mode.
enum class Drawing { kDrawnOrNot, kNotDrawn };

void DrawFrames(HWND window, const std::vector<Library>& libraries, int rounds,
                Drawing drawing) {
  const auto pixels = Pattern(kBytes);
  std::printf("\nDrawFrame through the DLL, %s (us, medians of single calls%s):\n",
              SizeName().c_str(), Proxy().loaded() ? " clear of a pass" : "");
  std::printf("%-52s %9s %9s %7s %s\n", "ratio", "ours", "peer", "ratio", "goal");
  const int wanted = rounds * 20;
  for (std::uint32_t code : {0u, 1u}) {
    std::vector<double> medians;
    for (const Library& library : libraries) {
      bool drawn = drawing == Drawing::kDrawnOrNot;
      DrawFrameTimes times = TimeDrawFrames(window, library.create, code, pixels, wanted, drawn);
      if (drawn && static_cast<int>(times.settled_us.size()) < wanted / 2) {
        std::printf("  (%zu of %d calls clear of a pass with the sub-view drawn, a pass and the"
                    " call after it %.1f ms: measured again with it not drawn)\n",
                    times.settled_us.size(), wanted,
                    (MedianOrZero(times.pass_us) + MedianOrZero(times.after_pass_us)) / 1000);
        drawn = false;
        times = TimeDrawFrames(window, library.create, code, pixels, wanted, drawn);
      }
      TimePairedDrawFrames(window, library.create, code, pixels, wanted, drawn, &times);
      medians.push_back(MedianOrZero(times.settled_us));
      const std::string what = "DrawFrame code " + std::to_string(code) + " / two memcpy, " +
                               library.path + (drawn ? "" : " (not drawn)");
      if (times.settled_us.empty()) {
        std::printf("%-52s no call clear of a pass\n", what.c_str());
      } else {
        Row(what.c_str(), medians.back(), MedianOrZero(times.two_memcpy_us),
            code == 1 ? (kWidth > 1920 ? 1.6 : 1.2) : 0.9);
      }
      std::printf("  paired call by call: median %.3f (quartiles %.3f, %.3f) over %zu pairs\n",
                  MedianOrZero(times.paired_ratios), Quantile(times.paired_ratios, 0.25),
                  Quantile(times.paired_ratios, 0.75), times.paired_ratios.size());
      if (Proxy().loaded()) {
        std::printf("  calls: %zu settled (quartiles %.1f, %.1f us), %zu straight after a pass"
                    " (median %.1f us), %zu with a pass (median %.1f us)\n",
                    times.settled_us.size(), Quantile(times.settled_us, 0.25),
                    Quantile(times.settled_us, 0.75), times.after_pass_us.size(),
                    MedianOrZero(times.after_pass_us), times.pass_us.size(),
                    MedianOrZero(times.pass_us));
      }
    }
    for (std::size_t i = 1; i < libraries.size(); ++i) {
      if (medians[0] == 0 || medians[i] == 0) continue;
      Row(("DrawFrame code " + std::to_string(code) + ", " + libraries[0].path + " / " +
           libraries[i].path).c_str(), medians[0], medians[i], 0);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 15;
  std::vector<std::string> paths = {"vurozizi3r.dll"};
  std::vector<std::pair<int, int>> sizes = {{1280, 720}, {1920, 1080}, {3840, 2160}};
  bool sized = false;
  bool kernels = true;
  bool draw_frames = true;
  Drawing drawing = Drawing::kDrawnOrNot;
  int window_width = 160, window_height = 90;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(3, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--dll") == 0) paths.push_back(argv[i + 1]);
    if (std::strcmp(argv[i], "--kernels") == 0) kernels = std::atoi(argv[i + 1]) != 0;
    if (std::strcmp(argv[i], "--drawframe") == 0) draw_frames = std::atoi(argv[i + 1]) != 0;
    if (std::strcmp(argv[i], "--drawn") == 0 && std::atoi(argv[i + 1]) == 0) {
      drawing = Drawing::kNotDrawn;
    }
    if (std::strcmp(argv[i], "--window") == 0) {
      int width = 0, height = 0;
      if (std::sscanf(argv[i + 1], "%dx%d", &width, &height) == 2 && width > 0 && height > 0) {
        window_width = width;
        window_height = height;
      }
    }
    if (std::strcmp(argv[i], "--size") == 0) {
      int width = 0, height = 0;
      if (std::sscanf(argv[i + 1], "%dx%d", &width, &height) == 2 && width > 0 && height > 0) {
        if (!sized) sizes.clear();
        sized = true;
        sizes.push_back({width, height});
      }
    }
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
  HWND window = OpenWindow(L"vurozizi3r frame bench", window_width, window_height);
  if (window == nullptr) return 1;
  PumpFor(200);
  std::printf("%d-bit build, %.0f time-stamp ticks per us, kernel sets:",
              static_cast<int>(sizeof(void*) * 8), TicksPerMicrosecond());
  for (const Variant& v : Variants()) std::printf(" %s", v.name.c_str());
  std::printf("\n");
  if (draw_frames) {
    if (Proxy().loaded()) {
      std::printf("window %dx%d; calls that ran a composition pass are told apart by the"
                  " tests' d3d9.dll\n", window_width, window_height);
    } else {
      std::printf("WARNING: the tests' d3d9.dll is not loaded (d3d9.dll beside this program,"
                  " WINEDLLOVERRIDES=d3d9=n,b): every DrawFrame call is timed, passes"
                  " included\n");
    }
    // Wine's and Mesa's start-up (shaders made on the first passes) is paid
    // here, by a view of its own, not by the first case measured.
    SetSize(sizes.front().first, sizes.front().second);
    TimeDrawFrames(window, libraries.front().create, 1, Pattern(kBytes), 60, true);
  }
  for (const auto& [width, height] : sizes) {
    SetSize(width, height);
    if (draw_frames) DrawFrames(window, libraries, rounds, drawing);
    if (kernels) Kernels(rounds);
  }
  DestroyWindow(window);
  return 0;
}
