// The C interface's two drawing paths side by side in one run, through
// vurozizi3r_c.dll on the real platform (64- or 32-bit, as built): each view
// is given its path with vz_set_draw_path before its first drawing call, and
// both views live in the process at once, their calls timed in alternating
// blocks, so that a change in the machine's load falls on both alike.
//
//  - frame: vz_draw_frame of 1080p and 2160p frames (I420 packed, NV12
//    packed, NV12 at a padded stride) with every rotation code, plain and
//    mirrored, into a full-view sub-view, beside two memcpy of the frame's
//    bytes (the call also writes the view's kept copy). Settled calls (they
//    ran no pass and did not follow one) in blocks and in pairs, as
//    frame_bench.cc times them; cold (paired, with 48 MiB, more than the
//    last-level cache, written before each side, as a frame finds the caches
//    after 33 ms of a host's other work); a frame 35 ms after the view's last
//    pass, which runs one (what each frame of a single 30 fps stream costs);
//    and the call straight after that one, against the blocks' median of the
//    two memcpy and, paired, the two memcpy right after it (they share the
//    cores with Wine's drawing of that pass, and so read slower).
//  - pass: vz_refresh of nine 640 x 480 sub-views in a 640 x 360 window, in
//    interleaved blocks of 50 (pass_timing.h); and nine new pictures then a
//    refresh.
//  - memory: what a view with one 1280 x 720 sub-view, and each further
//    sub-view with its picture, adds to the process (GetProcessMemoryInfo:
//    working set, and committed bytes, which Wine reports as the resident
//    anonymous memory), each path's views made in turn.
//  - capacity-shader, capacity-surface (only when asked for): how many views
//    of one sub-view each the process holds in that path.
//
// A pass is told from a call that ran none by the view's own count of
// passes (vz_get_stats). Figures, not tests: nothing here fails on a time.
//
// Usage: vurozizi3r-wine-draw-path-bench [--part frame|pass|memory|capacity-shader|
//                                         capacity-surface]...
//        [--rounds N] [--size WxH]... [--codes 0,1,2,3,256,...]
//        [--formats i420,nv12,nv12-padded] [--window WxH]
#include <windows.h>
#include <x86intrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host_support.h"
#include "pass_timing.h"
#include "tsc_clock.h"
#include "vurozizi3r/vurozizi3r_c.h"

namespace {

using namespace wine_host;

constexpr std::int32_t kPaths[] = {VZ_PATH_SHADER, VZ_PATH_SURFACE};
const char* PathName(std::int32_t path) {
  return path == VZ_PATH_SHADER ? "shader" : "surface";
}

enum class Format { kI420, kNv12, kNv12Padded };
const char* FormatName(Format format) {
  switch (format) {
    case Format::kI420:
      return "i420";
    case Format::kNv12:
      return "nv12";
    default:
      return "nv12-padded";
  }
}

// NV12's padded stride: 64 bytes past the row, as a decoder's aligned
// buffers have it.
constexpr int kPadding = 64;

// A picture in the host's own planes, filled with a pattern, and the frame
// that names it.
class Picture {
 public:
  Picture(Format format, int width, int height, std::int32_t rotation)
      : packed_bytes_(static_cast<std::size_t>(width) * height * 3 / 2) {
    const int stride = format == Format::kNv12Padded ? width + kPadding : width;
    const std::size_t luma = static_cast<std::size_t>(stride) * height;
    bytes_.resize(format == Format::kI420 ? packed_bytes_ : luma + luma / 2);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
      bytes_[i] = static_cast<std::uint8_t>(i * 13 + (i >> 9));
    }
    frame_.width = width;
    frame_.height = height;
    frame_.rotation = rotation;
    frame_.planes[0] = bytes_.data();
    if (format == Format::kI420) {
      frame_.format = VZ_FORMAT_I420;
      frame_.planes[1] = bytes_.data() + luma;
      frame_.planes[2] = bytes_.data() + luma + luma / 4;
      frame_.strides[0] = width;
      frame_.strides[1] = frame_.strides[2] = width / 2;
    } else {
      frame_.format = VZ_FORMAT_NV12;
      frame_.planes[1] = bytes_.data() + luma;
      frame_.strides[0] = frame_.strides[1] = stride;
    }
  }

  const vz_frame& frame() const { return frame_; }
  const std::uint8_t* data() const { return bytes_.data(); }
  // The bytes of the picture packed: W x H x 3/2.
  std::size_t packed_bytes() const { return packed_bytes_; }

 private:
  std::size_t packed_bytes_;
  std::vector<std::uint8_t> bytes_;
  vz_frame frame_{};
};

vz_stats StatsOf(vz_view* view) {
  vz_stats stats{};
  stats.struct_size = sizeof stats;
  vz_get_stats(view, &stats);
  return stats;
}

constexpr char kKey[] = "bench";
constexpr std::uint32_t kKeyLength = sizeof kKey - 1;

// A view drawing through one path, its device made for that path, with one
// full-view sub-view that has taken ten frames.
class FrameView {
 public:
  FrameView(HWND window, std::int32_t path, const vz_frame& frame) : frame_(frame) {
    vz_create(&view_);
    vz_attach_window(view_, window);
    vz_set_draw_path(view_, path);
    const vz_layout layout{VZ_RENDER_FIT, 1, 0, 0, 0, 0, 1};
    vz_set_subview(view_, kKey, kKeyLength, 1, &layout, 0);
    for (int i = 0; i < 10; ++i) vz_draw_frame(view_, kKey, kKeyLength, 1, &frame_);
    PumpMessages();
    ok_ = StatsOf(view_).draw_path == static_cast<std::uint32_t>(path);
  }
  ~FrameView() { vz_destroy(view_); }
  FrameView(const FrameView&) = delete;
  FrameView& operator=(const FrameView&) = delete;

  // Whether the device draws with the path asked for.
  bool ok() const { return ok_; }

  struct Call {
    double us;
    bool passed;
  };
  Call Time() {
    const std::uint32_t before = StatsOf(view_).passes;
    const unsigned long long start = __rdtsc();
    vz_draw_frame(view_, kKey, kKeyLength, 1, &frame_);
    const double us = MicrosecondsSince(start);
    return {us, StatsOf(view_).passes != before};
  }
  std::uint32_t busy() const { return StatsOf(view_).surfaces_busy; }

 private:
  vz_view* view_ = nullptr;
  vz_frame frame_;
  bool ok_ = false;
};

// The peer: two memcpy of the picture's packed bytes into buffers of its own.
class TwoMemcpy {
 public:
  explicit TwoMemcpy(const Picture& picture)
      : source_(picture.data()),
        bytes_(picture.packed_bytes()),
        first_(bytes_, 0),
        second_(bytes_, 0) {}
  double Time() {
    const unsigned long long start = __rdtsc();
    std::memcpy(first_.data(), source_, bytes_);
    std::memcpy(second_.data(), source_, bytes_);
    return MicrosecondsSince(start);
  }

 private:
  const std::uint8_t* source_;
  std::size_t bytes_;
  std::vector<std::uint8_t> first_, second_;
};

struct PathTimes {
  std::vector<double> settled_us;     // neither ran a pass nor followed one
  std::vector<double> after_pass_us;  // in the blocks, straight after a pass
  std::vector<double> pass_us;
  std::vector<double> paired_ratios;  // settled call / its pair's two memcpy
  std::vector<double> cold_ratios;    // the same, the caches flushed before each
  // The call straight after a pass of its own, over the two memcpy after it.
  std::vector<double> after_pass_ratios;
  std::vector<double> after_pass_alone_us;
  std::vector<double> paced_us;  // the call 35 ms after the last pass, with its pass
  std::uint32_t busy = 0;  // surface locks refused while timed
};

struct CaseTimes {
  PathTimes path[2];
  std::vector<double> two_memcpy_us;
};

// Blocks of kBlock calls of each view in turn (which goes first alternates),
// each followed by a block of the two memcpy; a block that ends with a pass
// goes on until a call runs none, so that Wine has ended its drawing before
// the next block. The first call of every block is left out, on both sides.
// Until each view has `wanted` settled calls, or 8 x `wanted` calls of each,
// or 30 s.
void TimeBlocks(FrameView* views[2], TwoMemcpy& copies, int wanted, CaseTimes* times) {
  constexpr int kBlock = 8;
  const unsigned long long begin = __rdtsc();
  int calls = 0;
  const auto budget_left = [&] { return calls < 8 * wanted && MicrosecondsSince(begin) < 30e6; };
  const auto enough = [&] {
    return static_cast<int>(times->path[0].settled_us.size()) >= wanted &&
           static_cast<int>(times->path[1].settled_us.size()) >= wanted;
  };
  for (int round = 0; !enough() && budget_left(); ++round) {
    for (int turn = 0; turn < 2; ++turn) {
      const int slot = (round + turn) % 2;
      PathTimes& own = times->path[slot];
      bool last_passed = false;
      for (int i = 0; i < kBlock || last_passed; ++i) {
        const FrameView::Call call = views[slot]->Time();
        if (call.passed) {
          own.pass_us.push_back(call.us);
        } else if (last_passed) {
          own.after_pass_us.push_back(call.us);
        } else if (i > 0) {
          own.settled_us.push_back(call.us);
        }
        last_passed = call.passed;
        PumpMessages();
        if (i > 4 * kBlock) break;  // a pass on every call: give up the block
      }
      for (int i = 0; i < kBlock; ++i) {
        const double us = copies.Time();
        if (i > 0) times->two_memcpy_us.push_back(us);
      }
      PumpMessages();
    }
    calls += kBlock;
  }
}

// Settled calls each timed in a pair with the two memcpy, in alternating
// order and alternating views, so that each side finds the caches as the
// other has just left them.
void TimePairs(FrameView* views[2], TwoMemcpy& copies, int wanted, CaseTimes* times) {
  const unsigned long long begin = __rdtsc();
  bool last_passed[2] = {false, false};
  for (int call = 0; call < 16 * wanted && MicrosecondsSince(begin) < 30e6; ++call) {
    const int slot = call % 2;
    PathTimes& own = times->path[slot];
    if (static_cast<int>(times->path[0].paired_ratios.size()) >= wanted &&
        static_cast<int>(times->path[1].paired_ratios.size()) >= wanted) {
      break;
    }
    const bool copies_first = (call / 2) % 2 == 0;
    const double copies_before = copies_first ? copies.Time() : 0;
    const FrameView::Call timed = views[slot]->Time();
    const double copies_us = copies_first ? copies_before : copies.Time();
    if (!timed.passed && !last_passed[slot]) {
      own.paired_ratios.push_back(timed.us / copies_us);
    }
    last_passed[slot] = timed.passed;
    PumpMessages();
  }
}

// What a host's other work leaves in the caches between two frames: 48 MiB
// written before each side of a cold pair.
class CacheFlush {
 public:
  CacheFlush() : bytes_(std::size_t{48} << 20, 1) {}
  void operator()() {
    ++value_;
    std::memset(bytes_.data(), value_, bytes_.size());
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint8_t value_ = 0;
};

// Settled calls and the two memcpy, each after a flush of the caches, in
// alternating order; the views take turns in runs of 8 calls, so that some
// calls of each fall between its passes.
void TimeCold(FrameView* views[2], TwoMemcpy& copies, int wanted, CaseTimes* times) {
  CacheFlush flush;
  const unsigned long long begin = __rdtsc();
  bool last_passed[2] = {false, false};
  for (int call = 0; call < 16 * wanted && MicrosecondsSince(begin) < 30e6; ++call) {
    const int slot = (call / 8) % 2;
    PathTimes& own = times->path[slot];
    if (static_cast<int>(times->path[0].cold_ratios.size()) >= wanted &&
        static_cast<int>(times->path[1].cold_ratios.size()) >= wanted) {
      break;
    }
    const bool copies_first = (call / 2) % 2 == 0;
    double copies_us = 0;
    if (copies_first) {
      flush();
      copies_us = copies.Time();
    }
    flush();
    const FrameView::Call timed = views[slot]->Time();
    if (!copies_first) {
      flush();
      copies_us = copies.Time();
    }
    if (!timed.passed && !last_passed[slot]) own.cold_ratios.push_back(timed.us / copies_us);
    last_passed[slot] = timed.passed;
    PumpMessages();
  }
}

// The call straight after a pass: 35 ms after the view's last pass (so that
// Wine has ended every earlier drawing) a call runs one, and the next call,
// right after it, is timed, then the two memcpy. The views take turns.
void TimeAfterPasses(FrameView* views[2], TwoMemcpy& copies, int wanted, CaseTimes* times) {
  for (int sample = 0; sample < 3 * wanted; ++sample) {
    const int slot = sample % 2;
    PathTimes& own = times->path[slot];
    if (static_cast<int>(times->path[0].after_pass_ratios.size()) >= wanted &&
        static_cast<int>(times->path[1].after_pass_ratios.size()) >= wanted) {
      break;
    }
    PumpFor(35);
    const FrameView::Call paced = views[slot]->Time();
    if (!paced.passed) continue;
    own.paced_us.push_back(paced.us);
    const FrameView::Call after = views[slot]->Time();
    const double copies_us = copies.Time();
    if (after.passed) continue;
    own.after_pass_ratios.push_back(after.us / copies_us);
    own.after_pass_alone_us.push_back(after.us);
  }
}

struct Options {
  int rounds = 3;
  std::vector<std::pair<int, int>> sizes = {{1920, 1080}, {3840, 2160}};
  std::vector<std::int32_t> codes = {0, 1, 2, 3, VZ_MIRROR, 1 | VZ_MIRROR, 2 | VZ_MIRROR,
                                     3 | VZ_MIRROR};
  std::vector<Format> formats = {Format::kI420, Format::kNv12, Format::kNv12Padded};
  int window_width = 160;
  int window_height = 90;
  std::vector<std::string> parts;
};

std::string CodeName(std::int32_t code) {
  return std::to_string(code & 3) + ((code & VZ_MIRROR) != 0 ? "m" : "");
}

const char* Verdict(double ratio, double goal) { return ratio <= goal ? "met" : "MISSED"; }

int RunFrames(const Options& options) {
  HWND window = OpenWindow(L"vurozizi3r draw path bench", options.window_width,
                           options.window_height);
  if (window == nullptr) return 1;
  PumpFor(200);
  const int wanted = options.rounds * 20;
  std::printf("window %dx%d; %d settled calls wanted per path and case, %d after a pass\n",
              options.window_width, options.window_height, wanted, wanted / 2);
  {
    // Wine's and Mesa's start-up (shaders made on the first passes) is paid
    // here, by views of their own, not by the first case.
    const Picture picture(Format::kI420, options.sizes.front().first,
                          options.sizes.front().second, 1);
    for (const std::int32_t path : kPaths) {
      FrameView view(window, path, picture.frame());
      for (int i = 0; i < 60; ++i) {
        view.Time();
        PumpFor(2);
      }
    }
  }
  // The summary: one line per case, the figures of the table in
  // docs/benchmarks.md (ratios to two memcpy).
  std::vector<std::string> summary;
  int missed = 0;
  for (const auto& [width, height] : options.sizes) {
    for (const Format format : options.formats) {
      for (const std::int32_t code : options.codes) {
        const Picture picture(format, width, height, code);
        FrameView shader(window, VZ_PATH_SHADER, picture.frame());
        FrameView surface(window, VZ_PATH_SURFACE, picture.frame());
        const std::string name = std::to_string(width) + "x" + std::to_string(height) + " " +
                                 FormatName(format) + " code " + CodeName(code);
        if (!shader.ok() || !surface.ok()) {
          std::printf("%s: a view does not draw with the path asked for\n", name.c_str());
          return 1;
        }
        FrameView* views[2] = {&shader, &surface};
        TwoMemcpy copies(picture);
        CaseTimes times;
        const std::uint32_t busy_before[2] = {shader.busy(), surface.busy()};
        TimeBlocks(views, copies, wanted, &times);
        TimePairs(views, copies, wanted, &times);
        TimeCold(views, copies, wanted / 2, &times);
        TimeAfterPasses(views, copies, wanted / 2, &times);
        const double copies_us = MedianOrZero(times.two_memcpy_us);
        double blocks[2], paired[2], cold[2], paced[2], after[2], after_paired[2];
        std::printf("\n%s (two memcpy %.0f us):\n", name.c_str(), copies_us);
        for (int slot = 0; slot < 2; ++slot) {
          PathTimes& own = times.path[slot];
          own.busy = views[slot]->busy() - busy_before[slot];
          blocks[slot] = MedianOrZero(own.settled_us) / copies_us;
          paired[slot] = MedianOrZero(own.paired_ratios);
          cold[slot] = MedianOrZero(own.cold_ratios);
          paced[slot] = MedianOrZero(own.paced_us) / copies_us;
          after[slot] = MedianOrZero(own.after_pass_alone_us) / copies_us;
          after_paired[slot] = MedianOrZero(own.after_pass_ratios);
          std::printf(
              "  %-7s settled / two memcpy: blocks %.3f, paired %.3f (quartiles %.3f, %.3f),"
              " cold %.3f (quartiles %.3f, %.3f); paced, with its pass, %.3f (%.0f us);"
              " after a pass %.3f (%.0f us; quartiles %.0f, %.0f), paired %.3f\n",
              PathName(kPaths[slot]), blocks[slot], paired[slot],
              Quantile(own.paired_ratios, 0.25), Quantile(own.paired_ratios, 0.75), cold[slot],
              Quantile(own.cold_ratios, 0.25), Quantile(own.cold_ratios, 0.75), paced[slot],
              MedianOrZero(own.paced_us), after[slot], MedianOrZero(own.after_pass_alone_us),
              Quantile(own.after_pass_alone_us, 0.25), Quantile(own.after_pass_alone_us, 0.75),
              after_paired[slot]);
          std::printf(
              "          calls: %zu settled (%.0f us), %zu paired, %zu cold, %zu after a pass in the"
              " blocks (%.0f us), %zu with a pass (%.0f us), %zu after a pass of its own;"
              " %u locks refused\n",
              own.settled_us.size(), MedianOrZero(own.settled_us), own.paired_ratios.size(),
              own.cold_ratios.size(),
              own.after_pass_us.size(), MedianOrZero(own.after_pass_us), own.pass_us.size(),
              MedianOrZero(own.pass_us), own.after_pass_ratios.size(), own.busy);
        }
        const double settled_goal = 0.9, after_goal = 1.2;
        const bool met = paired[0] <= settled_goal && blocks[0] <= settled_goal &&
                         cold[0] <= settled_goal && after[0] <= after_goal;
        if (!met) ++missed;
        std::printf("  shader: settled <= %.1f %s (blocks), %s (paired), %s (cold); after a pass"
                    " <= %.1f %s; shader / surface settled %.3f (paired), %.3f (cold)\n",
                    settled_goal, Verdict(blocks[0], settled_goal),
                    Verdict(paired[0], settled_goal), Verdict(cold[0], settled_goal), after_goal,
                    Verdict(after[0], after_goal), paired[0] / paired[1], cold[0] / cold[1]);
        char line[256];
        std::snprintf(line, sizeof line,
                      "ROW %s %s %s blocks %.3f %.3f paired %.3f %.3f cold %.3f %.3f"
                      " paced %.3f %.3f after %.3f %.3f after-paired %.3f %.3f",
                      (std::to_string(width) + "x" + std::to_string(height)).c_str(),
                      FormatName(format), CodeName(code).c_str(), blocks[0], blocks[1],
                      paired[0], paired[1], cold[0], cold[1], paced[0], paced[1], after[0],
                      after[1], after_paired[0],
                      after_paired[1]);
        // Printed at once as well, so that a run the platform ends on the way
        // keeps the rows of the cases it finished.
        std::printf("%s\n", line);
        summary.push_back(line);
        std::fflush(stdout);
      }
    }
  }
  std::printf("\nSummary (shader, surface; ratios to two memcpy):\n");
  for (const std::string& line : summary) std::printf("  %s\n", line.c_str());
  std::printf("cases where the shader path missed a goal: %d of %zu\n", missed, summary.size());
  DestroyWindow(window);
  PumpMessages();
  return 0;
}

// A view of `count` sub-views over the grid of the pass benchmarks, each
// given one 640 x 480 picture, drawing through `path`.
class GridView {
 public:
  GridView(HWND window, std::int32_t path, int count, bool new_pictures)
      : new_pictures_(new_pictures) {
    vz_create(&view_);
    vz_attach_window(view_, window);
    vz_set_draw_path(view_, path);
    vz_set_background_color(view_, kPassBackground);
    const std::vector<RECT> cells = GridCells(count);
    for (int i = 0; i < count; ++i) {
      const RECT& c = cells[i];
      const vz_layout layout{VZ_RENDER_FILL,
                             0,
                             c.left,
                             c.top,
                             static_cast<std::uint32_t>(c.right - c.left),
                             static_cast<std::uint32_t>(c.bottom - c.top),
                             static_cast<std::uint32_t>(i)};
      keys_.push_back(StreamKey(i));
      vz_set_subview(view_, keys_.back().data(), static_cast<std::uint32_t>(keys_.back().size()),
                     1, &layout, 0);
      pictures_.push_back(SolidPicture(kPassFrameWidth, kPassFrameHeight, kPassColours[i]));
      Frame(i);
    }
    vz_refresh(view_);
    ok_ = StatsOf(view_).draw_path == static_cast<std::uint32_t>(path);
  }
  ~GridView() { vz_destroy(view_); }
  GridView(const GridView&) = delete;
  GridView& operator=(const GridView&) = delete;

  bool ok() const { return ok_; }
  std::uint32_t passes() const { return StatsOf(view_).passes; }

  void Frame(std::size_t index) {
    vz_frame frame{};
    frame.format = VZ_FORMAT_I420;
    frame.width = kPassFrameWidth;
    frame.height = kPassFrameHeight;
    const std::uint8_t* y = pictures_[index].data();
    const std::size_t luma = static_cast<std::size_t>(kPassFrameWidth) * kPassFrameHeight;
    frame.planes[0] = y;
    frame.planes[1] = y + luma;
    frame.planes[2] = y + luma + luma / 4;
    frame.strides[0] = kPassFrameWidth;
    frame.strides[1] = frame.strides[2] = kPassFrameWidth / 2;
    vz_draw_frame(view_, keys_[index].data(), static_cast<std::uint32_t>(keys_[index].size()), 1,
                  &frame);
  }

  // What TimeInterleaved times: a refresh, after a new picture for every
  // sub-view when so made.
  void Pass() {
    if (new_pictures_) {
      for (std::size_t i = 0; i < keys_.size(); ++i) Frame(i);
    }
    vz_refresh(view_);
  }

 private:
  vz_view* view_ = nullptr;
  bool new_pictures_;
  bool ok_ = false;
  std::vector<std::string> keys_;
  std::vector<std::vector<std::uint8_t>> pictures_;
};

int RunPasses(const Options& options) {
  constexpr int kPassesPerRound = 200;
  constexpr int kBlock = 50;
  constexpr int kWarmUp = 20;
  HWND window = OpenWindow(L"vurozizi3r draw path pass bench");
  if (window == nullptr) return 1;
  PumpFor(200);
  std::printf("\npasses of 9 sub-views of 640x480 in a %dx%d window: %d per path and round,"
              " %d rounds, in interleaved blocks of %d; ms per iteration\n",
              kWindowWidth, kWindowHeight, kPassesPerRound, options.rounds, kBlock);
  std::printf("%-34s %9s %9s %9s %14s %s\n", "", "shader", "surface", "ratio", "median block",
              "block ratios");
  for (const bool new_pictures : {false, true}) {
    GridView shader(window, VZ_PATH_SHADER, 9, new_pictures);
    GridView surface(window, VZ_PATH_SURFACE, 9, new_pictures);
    if (!shader.ok() || !surface.ok()) {
      std::printf("a view does not draw with the path asked for\n");
      return 1;
    }
    const std::uint32_t passes_before[2] = {shader.passes(), surface.passes()};
    const InterleavedCost cost = TimeInterleaved(
        shader, surface, options.rounds * kPassesPerRound / kBlock, kBlock, kWarmUp);
    const double iterations = static_cast<double>(options.rounds) * kPassesPerRound + kWarmUp;
    const double per = static_cast<double>(options.rounds) * kPassesPerRound;
    const std::vector<double>& ratios = cost.block_ratios;
    std::printf("%-34s %9.3f %9.3f %9.3f %14.3f %.3f..%.3f  %s\n",
                new_pictures ? "9 new pictures, then vz_refresh" : "vz_refresh",
                cost.first_ms / per, cost.second_ms / per, cost.first_ms / cost.second_ms,
                Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()),
                cost.first_ms <= cost.second_ms ? "shader <= surface: met" : "MISSED");
    std::printf("%-34s passes per iteration: shader %.2f, surface %.2f\n", "",
                (shader.passes() - passes_before[0]) / iterations,
                (surface.passes() - passes_before[1]) / iterations);
    std::fflush(stdout);
  }
  DestroyWindow(window);
  PumpMessages();
  return 0;
}

double MiB(std::uint64_t after, std::uint64_t before) {
  return (static_cast<double>(after) - static_cast<double>(before)) / (1024 * 1024);
}

// A view of `path` in `window` that draws into sub-views of 160 x 90.
vz_view* OpenView(HWND window, std::int32_t path) {
  vz_view* view = nullptr;
  vz_create(&view);
  vz_attach_window(view, window);
  vz_set_draw_path(view, path);
  return view;
}

// Sub-view `index` of `view` with `picture` as its last picture; the result
// of the frame.
vz_result AddSubview(vz_view* view, int index, const Picture& picture) {
  const std::string key = StreamKey(index);
  const vz_layout layout{VZ_RENDER_FILL, 0, 20 * (index % 16), 10 * (index % 16), 160, 90,
                         static_cast<std::uint32_t>(index)};
  vz_set_subview(view, key.data(), static_cast<std::uint32_t>(key.size()), 1, &layout, 0);
  return vz_draw_frame(view, key.data(), static_cast<std::uint32_t>(key.size()), 1,
                       &picture.frame());
}

void Settle(vz_view* view) {
  vz_refresh(view);
  PumpFor(150);
}

// For each format, the paths in turn (shader, surface, shader, surface):
// one view with one sub-view and its picture, then eight more sub-views
// with theirs; memory read before, after the first and after the ninth,
// each after a refresh and 150 ms of messages. A format's four views are
// kept until its last is measured, then destroyed (a 32-bit process holds
// only a few views of the shader path under Wine: see RunCapacity).
int RunMemory() {
  constexpr int kWidth = 1280, kHeight = 720;
  HWND window = OpenWindow(L"vurozizi3r draw path memory bench");
  if (window == nullptr) return 1;
  PumpFor(200);
  std::printf("\nmemory, MiB: a view with one %dx%d sub-view, then each of 8 more sub-views"
              " (working set, committed)\n", kWidth, kHeight);
  std::printf("%-12s %-8s %22s %22s\n", "format", "path", "view + 1 sub-view",
              "each further sub-view");
  // Start-up of both paths (the platform's first device, its libraries),
  // paid before anything is read.
  for (const std::int32_t path : kPaths) {
    vz_view* view = OpenView(window, path);
    AddSubview(view, 0, Picture(Format::kI420, kWidth, kHeight, 0));
    AddSubview(view, 1, Picture(Format::kNv12, kWidth, kHeight, 0));
    Settle(view);
    vz_destroy(view);
  }
  PumpFor(150);
  for (const Format format : {Format::kI420, Format::kNv12, Format::kNv12Padded}) {
    const Picture picture(format, kWidth, kHeight, 0);
    std::vector<vz_view*> kept;
    for (int turn = 0; turn < 4; ++turn) {
      const std::int32_t path = kPaths[turn % 2];
      const MemoryUse before = MeasureMemory();
      vz_view* view = OpenView(window, path);
      kept.push_back(view);
      AddSubview(view, 0, picture);
      Settle(view);
      const MemoryUse one = MeasureMemory();
      for (int i = 1; i < 9; ++i) AddSubview(view, i, picture);
      Settle(view);
      const MemoryUse nine = MeasureMemory();
      if (StatsOf(view).draw_path != static_cast<std::uint32_t>(path)) {
        std::printf("a view does not draw with the path asked for\n");
        return 1;
      }
      std::printf("%-12s %-8s %10.2f %10.2f  %10.2f %10.2f\n", FormatName(format),
                  PathName(path), MiB(one.working_set, before.working_set),
                  MiB(one.committed, before.committed),
                  MiB(nine.working_set, one.working_set) / 8,
                  MiB(nine.committed, one.committed) / 8);
      std::fflush(stdout);
    }
    for (vz_view* view : kept) vz_destroy(view);
    PumpFor(150);
  }
  std::printf("(the picture itself: %.2f MiB; goal: the shader path's figures <= the surface"
              " path's)\n", MiB(static_cast<std::uint64_t>(kWidth) * kHeight * 3 / 2, 0));
  DestroyWindow(window);
  PumpMessages();
  return 0;
}

// How many views, each with one 640 x 480 sub-view drawn once, one path
// holds in this process: views are added until a frame is not answered
// VZ_OK or `limit` views live, the count and the committed memory printed
// at every view, so that a process the platform ends on the way still
// tells how far it got. Not part of the default run.
int RunCapacity(std::int32_t path, int limit) {
  HWND window = OpenWindow(L"vurozizi3r draw path capacity bench");
  if (window == nullptr) return 1;
  PumpFor(200);
  const Picture picture(Format::kI420, 640, 480, 0);
  std::vector<vz_view*> views;
  const MemoryUse start = MeasureMemory();
  std::printf("\ncapacity, %s path: views of one 640x480 sub-view\n", PathName(path));
  vz_result result = VZ_OK;
  while (static_cast<int>(views.size()) < limit && result == VZ_OK) {
    views.push_back(OpenView(window, path));
    result = AddSubview(views.back(), 0, picture);
    if (result == VZ_OK) result = vz_refresh(views.back());
    PumpMessages();
    std::printf("  %zu views: %s, committed %+.0f MiB\n", views.size(), vz_result_text(result),
                MiB(MeasureMemory().committed, start.committed));
    std::fflush(stdout);
  }
  std::printf("%s path: %zu views held%s\n", PathName(path),
              result == VZ_OK ? views.size() : views.size() - 1,
              result == VZ_OK ? " (the limit)" : "");
  for (vz_view* view : views) vz_destroy(view);
  DestroyWindow(window);
  PumpMessages();
  return 0;
}

bool ParseSize(const char* text, int* width, int* height) {
  return std::sscanf(text, "%dx%d", width, height) == 2 && *width > 0 && *height > 0 &&
         *width % 2 == 0 && *height % 2 == 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  bool sized = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string argument = argv[i];
    const char* value = argv[i + 1];
    int width = 0, height = 0;
    if (argument == "--rounds") {
      options.rounds = std::max(1, std::atoi(value));
    } else if (argument == "--part") {
      options.parts.push_back(value);
    } else if (argument == "--size" && ParseSize(value, &width, &height)) {
      if (!sized) options.sizes.clear();
      sized = true;
      options.sizes.push_back({width, height});
    } else if (argument == "--window" && ParseSize(value, &width, &height)) {
      options.window_width = width;
      options.window_height = height;
    } else if (argument == "--codes") {
      options.codes.clear();
      for (const char* p = value; *p != '\0';) {
        char* end = nullptr;
        options.codes.push_back(static_cast<std::int32_t>(std::strtol(p, &end, 0)));
        p = *end == ',' ? end + 1 : end;
        if (end == p && *p != '\0') break;
      }
    } else if (argument == "--formats") {
      options.formats.clear();
      const std::string list = std::string(value) + ",";
      for (std::size_t at = 0, comma; (comma = list.find(',', at)) != std::string::npos;
           at = comma + 1) {
        const std::string name = list.substr(at, comma - at);
        if (name == "i420") options.formats.push_back(Format::kI420);
        if (name == "nv12") options.formats.push_back(Format::kNv12);
        if (name == "nv12-padded") options.formats.push_back(Format::kNv12Padded);
      }
    } else {
      std::fprintf(stderr, "unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  if (options.parts.empty()) options.parts = {"frame", "pass", "memory"};
  std::printf("%d-bit build, vurozizi3r_c.dll %u.%u.%u, %.0f time-stamp ticks per us\n",
              static_cast<int>(sizeof(void*) * 8), vz_version() >> 16, (vz_version() >> 8) & 255,
              vz_version() & 255, TicksPerMicrosecond());
  for (const std::string& part : options.parts) {
    int result = 0;
    if (part == "frame") {
      result = RunFrames(options);
    } else if (part == "pass") {
      result = RunPasses(options);
    } else if (part == "memory") {
      result = RunMemory();
    } else if (part == "capacity-shader") {
      result = RunCapacity(VZ_PATH_SHADER, 48);
    } else if (part == "capacity-surface") {
      result = RunCapacity(VZ_PATH_SURFACE, 48);
    } else {
      std::fprintf(stderr, "--part takes frame, pass, memory, capacity-shader or"
                           " capacity-surface\n");
      return 2;
    }
    if (result != 0) return result;
  }
  return 0;
}
