// What a call client's decorations cost on the real platform, through
// vurozizi3r_c.dll (64- or 32-bit, as built), side by side in one run:
//
//  - pass: a view of nine tiles (3 x 3 in a 1280 x 720 window, each showing
//    a 1280 x 720 I420 picture scaled down) with, on every tile, a 200 x 40
//    label, a 32 x 32 icon and a 2-pixel border, against a view of the same
//    nine tiles without them; vz_refresh in interleaved blocks of 50 passes
//    (pass_timing.h), in the shader path and then in the surface path (each
//    path's two views live together, then are destroyed before the other
//    path's are made: a 32-bit process has room for a few devices that draw
//    quads). The border opaque (cleared bands), then translucent (blended
//    quads); then opaque with every label replaced by one of its size before
//    each pass (the labels' textures filled again each pass); then the label
//    and icon without a border, the opaque border without them, and the
//    first series once more. Then the decorated view is read back
//    (vz_snapshot: the border and a label must show), and the first series
//    timed again after that read-back.
//  - overlay: vz_set_overlay of a 200 x 40 label replacing one of its size,
//    refresh 0, beside one memcpy of its 32 000 bytes from the same buffer,
//    paired (each sample times both, in alternating order): 16 calls a
//    sample on the same label; the nine tiles' labels one after the other
//    beside nine memcpy into nine buffers; one call on emptied caches (48 MiB
//    written before each side); and the label's rows 832 bytes apart.
//
// Figures, not tests: nothing here fails on a time. Times are read from the
// time-stamp counter (Wine's performance counter ticks at 10 MHz).
//
// Usage: vurozizi3r-wine-decoration-bench [--part pass|overlay]... [--rounds N]
//        [--paths shader,surface]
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
#include "pass_timing.h"
#include "vurozizi3r/vurozizi3r_c.h"

namespace {

using namespace wine_host;

constexpr int kWindowW = 1280;
constexpr int kWindowH = 720;
constexpr int kPictureW = 1280;
constexpr int kPictureH = 720;
constexpr int kTiles = 9;
constexpr std::uint32_t kLabelW = 200;
constexpr std::uint32_t kLabelH = 40;
constexpr std::size_t kLabelBytes = std::size_t{kLabelW} * kLabelH * 4;
constexpr std::uint32_t kIcon = 32;
constexpr std::uint32_t kBorderWidth = 2;
constexpr std::uint32_t kOpaqueBorder = 0xFF30D050u;
constexpr std::uint32_t kTranslucentBorder = 0x80FFFFFFu;

std::string Key(int tile) { return "participant-" + std::to_string(tile); }

RECT Cell(int tile) {
  const int column = tile % 3;
  const int row = tile / 3;
  return RECT{column * kWindowW / 3, row * kWindowH / 3, (column + 1) * kWindowW / 3,
              (row + 1) * kWindowH / 3};
}

// A name label, premultiplied: a dark band at alpha 0.6 with white strokes
// where the letters would be; `variant` shifts the strokes (a level meter's
// next state).
std::vector<std::uint8_t> Label(int variant, std::int32_t stride) {
  std::vector<std::uint8_t> bgra(static_cast<std::size_t>(stride) * kLabelH, 0);
  for (std::uint32_t y = 0; y < kLabelH; ++y) {
    for (std::uint32_t x = 0; x < kLabelW; ++x) {
      std::uint8_t* p = &bgra[y * stride + x * 4];
      const bool stroke = y >= 10 && y < 30 && x >= 8 && x < 192 &&
                          ((x + variant * 3) / 3 + y / 5) % 4 == 0;
      const std::uint8_t colour = stroke ? 255 : 0;
      p[0] = p[1] = p[2] = colour;
      p[3] = stroke ? 255 : 153;
    }
  }
  return bgra;
}

// A mute icon: an opaque red disc, its edge half covered, clear outside.
std::vector<std::uint8_t> Icon() {
  std::vector<std::uint8_t> bgra(std::size_t{kIcon} * kIcon * 4, 0);
  for (std::uint32_t y = 0; y < kIcon; ++y) {
    for (std::uint32_t x = 0; x < kIcon; ++x) {
      const int dx = static_cast<int>(2 * x) - 31;
      const int dy = static_cast<int>(2 * y) - 31;
      const int d2 = dx * dx + dy * dy;
      const std::uint8_t alpha = d2 < 26 * 26 ? 255 : d2 < 30 * 30 ? 128 : 0;
      std::uint8_t* p = &bgra[(y * kIcon + x) * 4];
      p[2] = alpha;  // red, premultiplied
      p[3] = alpha;
    }
  }
  return bgra;
}

vz_stats StatsOf(vz_view* view) {
  vz_stats stats{};
  stats.struct_size = sizeof stats;
  vz_get_stats(view, &stats);
  return stats;
}

// A view of the nine tiles in `path`, each given one picture, decorated or
// not. Pass() is one vz_refresh.
class TileView {
 public:
  TileView(HWND window, std::int32_t path, bool decorated)
      : decorated_(decorated), labels_{Label(0, kLabelW * 4), Label(1, kLabelW * 4)} {
    vz_create(&view_);
    vz_set_draw_path(view_, path);
    vz_attach_window(view_, window);
    vz_set_background_color(view_, kPassBackground);
    for (int i = 0; i < kTiles; ++i) {
      const RECT c = Cell(i);
      const vz_layout layout{VZ_RENDER_FILL, 0, c.left, c.top,
                             static_cast<std::uint32_t>(c.right - c.left),
                             static_cast<std::uint32_t>(c.bottom - c.top),
                             static_cast<std::uint32_t>(i)};
      const std::string key = Key(i);
      vz_set_subview(view_, key.data(), static_cast<std::uint32_t>(key.size()), 1, &layout, 0);
      pictures_.push_back(SolidPicture(kPictureW, kPictureH, kPassColours[i]));
      const std::uint8_t* bytes = pictures_.back().data();
      vz_frame frame{};
      frame.format = VZ_FORMAT_I420;
      frame.width = kPictureW;
      frame.height = kPictureH;
      frame.rotation = VZ_ROTATE_0;
      frame.planes[0] = bytes;
      frame.planes[1] = bytes + kPictureW * kPictureH;
      frame.planes[2] = frame.planes[1] + kPictureW * kPictureH / 4;
      frame.strides[0] = kPictureW;
      frame.strides[1] = frame.strides[2] = kPictureW / 2;
      vz_draw_frame(view_, key.data(), static_cast<std::uint32_t>(key.size()), 1, &frame);
    }
    if (decorated_) {
      AddOverlays();
      SetBorder(kOpaqueBorder);
    }
  }
  ~TileView() { vz_destroy(view_); }
  TileView(const TileView&) = delete;
  TileView& operator=(const TileView&) = delete;

  void SetBorder(std::uint32_t argb, std::uint32_t width = kBorderWidth) {
    const vz_tile_style style{sizeof(vz_tile_style), argb, width, 0, 0};
    for (int i = 0; i < kTiles; ++i) {
      const std::string key = Key(i);
      vz_set_subview_style(view_, key.data(), static_cast<std::uint32_t>(key.size()), 1,
                           &style, 0);
    }
  }
  void SetLabel(int tile, int variant) {
    const std::string key = Key(tile);
    const RECT c = Cell(tile);
    vz_set_overlay(view_, key.data(), static_cast<std::uint32_t>(key.size()), 1, 1,
                   labels_[variant].data(), kLabelW * 4, kLabelW, kLabelH, 8,
                   static_cast<std::int32_t>(c.bottom - c.top) - 48, 0);
  }

  // Each tile's label (bottom left) and icon (top right).
  void AddOverlays() {
    const std::vector<std::uint8_t> icon = Icon();
    for (int i = 0; i < kTiles; ++i) {
      SetLabel(i, 0);
      const std::string key = Key(i);
      const RECT c = Cell(i);
      vz_set_overlay(view_, key.data(), static_cast<std::uint32_t>(key.size()), 1, 2,
                     icon.data(), kIcon * 4, kIcon, kIcon,
                     static_cast<std::int32_t>(c.right - c.left) - 40, 8, 0);
    }
  }
  void RemoveOverlays() {
    for (int i = 0; i < kTiles; ++i) {
      const std::string key = Key(i);
      for (std::uint32_t id : {1u, 2u}) {
        vz_set_overlay(view_, key.data(), static_cast<std::uint32_t>(key.size()), 1, id,
                       nullptr, 0, 0, 0, 0, 0, 0);
      }
    }
  }

  void Pass() { last_ = vz_refresh(view_); }
  vz_result last() const { return last_; }
  vz_view* view() const { return view_; }

 private:
  bool decorated_;
  std::vector<std::uint8_t> labels_[2];
  vz_view* view_ = nullptr;
  std::vector<std::vector<std::uint8_t>> pictures_;
  vz_result last_ = VZ_OK;
};

// The decorated view with every label replaced by one of its size before
// each pass.
class ReplacedLabels {
 public:
  explicit ReplacedLabels(TileView& view) : view_(view) {}
  void Pass() {
    variant_ = 1 - variant_;
    for (int i = 0; i < kTiles; ++i) view_.SetLabel(i, variant_);
    view_.Pass();
  }

 private:
  TileView& view_;
  int variant_ = 0;
};

// Whether a snapshot of the decorated view shows a border pixel of `argb`
// (opaque) and the label's dark band over tile 0; "" when it does.
std::string CheckDrawn(TileView& view, std::uint32_t argb) {
  std::vector<std::uint8_t> shot(std::size_t{kWindowW} * kWindowH * 4, 0);
  const vz_result result = vz_snapshot(view.view(), shot.data(), kWindowW * 4, kWindowW,
                                       kWindowH);
  if (result != VZ_OK) return std::string("vz_snapshot answered ") + vz_result_text(result);
  const auto at = [&](int x, int y) { return &shot[(std::size_t{kWindowW} * y + x) * 4]; };
  const std::uint8_t* border = at(200, 0);
  if (border[2] != ((argb >> 16) & 0xFF) || border[1] != ((argb >> 8) & 0xFF) ||
      border[0] != (argb & 0xFF)) {
    char text[96];
    std::snprintf(text, sizeof text, "border at (200, 0) is %d,%d,%d", border[2], border[1],
                  border[0]);
    return text;
  }
  // The label's band (alpha 0.6 black) darkens the picture under it.
  const std::uint8_t* band = at(10, Cell(0).bottom - 46);
  const std::uint8_t* open = at(10, Cell(0).bottom - 60);
  if (band[0] + band[1] + band[2] >= open[0] + open[1] + open[2]) {
    return "no label over tile 0";
  }
  return "";
}

struct Series {
  const char* name;
  double decorated_ms;
  double plain_ms;
  double ratio;
  double median_block;
  double min_block;
  double max_block;
};

// Both views present to one window, each device's commands drawn on a thread
// of Wine's own. When a view's passes began while the other's frames were
// still queued (the warm-ups back to back), an XShmPutImage failed with
// BadValue and the X error ended the process in about one run in five; none
// did in eight runs since. So every change of view waits for the other's
// frames: the warm-up here, with a pause after each view's, and the
// interleaved blocks, with theirs.
void Drain() { PumpFor(200); }

template <typename Decorated>
Series TimeSeries(const char* name, Decorated& decorated, TileView& plain, int rounds) {
  constexpr int kBlock = 50;
  constexpr int kPassesPerRound = 200;
  constexpr int kWarmUp = 20;  // new state: Wine's and Mesa's shaders made
  TimeBlock(decorated, kWarmUp);
  Drain();
  TimeBlock(plain, kWarmUp);
  Drain();
  const InterleavedCost cost =
      TimeInterleaved(decorated, plain, rounds * kPassesPerRound / kBlock, kBlock, 0);
  const double passes = static_cast<double>(rounds) * kPassesPerRound;
  return Series{name,
                cost.first_ms / passes,
                cost.second_ms / passes,
                cost.first_ms / cost.second_ms,
                Median(cost.block_ratios),
                *std::min_element(cost.block_ratios.begin(), cost.block_ratios.end()),
                *std::max_element(cost.block_ratios.begin(), cost.block_ratios.end())};
}

int RunPasses(HWND window, const std::vector<std::int32_t>& paths, int rounds) {
  std::printf("pass: nine 1280x720 I420 pictures in a %dx%d window (3 x 3), vz_refresh in "
              "interleaved blocks of 50, %d passes per series; ms a pass\n",
              kWindowW, kWindowH, rounds * 200);
  int failures = 0;
  std::vector<std::pair<std::int32_t, Series>> all;
  for (const std::int32_t path : paths) {
    const char* path_name = path == VZ_PATH_SHADER ? "shader" : "surface";
    TileView plain(window, path, false);
    Drain();
    TileView decorated(window, path, true);
    Drain();
    plain.Pass();
    Drain();
    decorated.Pass();
    Drain();
    if (plain.last() != VZ_OK || decorated.last() != VZ_OK) {
      std::printf("%s: vz_refresh answered %s / %s\n", path_name, vz_result_text(plain.last()),
                  vz_result_text(decorated.last()));
      ++failures;
      continue;
    }
    const std::uint32_t drawn = StatsOf(decorated.view()).draw_path;
    if (drawn != static_cast<std::uint32_t>(path) ||
        StatsOf(plain.view()).draw_path != static_cast<std::uint32_t>(path)) {
      std::printf("%s: the views draw in path %u\n", path_name, drawn);
      ++failures;
      continue;
    }
    const MemoryUse memory = MeasureMemory();
    std::printf("%s: both views drawn; working set %.0f MiB, committed %.0f MiB\n", path_name,
                memory.working_set / 1048576.0, memory.committed / 1048576.0);
    std::fflush(stdout);
    const std::uint32_t passes_before = StatsOf(decorated.view()).passes;
    std::vector<Series> series;
    // Each series as it ends (a run that stops early keeps what it had).
    const auto print = [path_name](const Series& s) {
      std::printf("  %-8s %-24s decorated %7.3f  plain %7.3f  ratio %.3f (blocks: median "
                  "%.3f, %.3f-%.3f)\n",
                  path_name, s.name, s.decorated_ms, s.plain_ms, s.ratio, s.median_block,
                  s.min_block, s.max_block);
      std::fflush(stdout);
    };
    series.push_back(TimeSeries("opaque border", decorated, plain, rounds));
    print(series.back());
    decorated.SetBorder(kTranslucentBorder);
    series.push_back(TimeSeries("translucent border", decorated, plain, rounds));
    print(series.back());
    decorated.SetBorder(kOpaqueBorder);
    ReplacedLabels replaced(decorated);
    series.push_back(TimeSeries("opaque, labels replaced", replaced, plain, rounds));
    print(series.back());
    // What each part costs: the overlays alone, then the opaque border alone.
    decorated.SetBorder(kOpaqueBorder, 0);
    series.push_back(TimeSeries("label and icon alone", decorated, plain, rounds));
    print(series.back());
    decorated.RemoveOverlays();
    decorated.SetBorder(kOpaqueBorder);
    series.push_back(TimeSeries("opaque border alone", decorated, plain, rounds));
    print(series.back());
    // The first series again, last: what the order of the series adds.
    decorated.AddOverlays();
    series.push_back(TimeSeries("opaque border, again", decorated, plain, rounds));
    print(series.back());
    // The decorations as the last series drew them (those of the first),
    // read back; then that series once more after the read-back (one made
    // right after the view, before its first series, was once followed by
    // slower passes in the 64-bit shader path).
    Drain();
    const std::string drawn_check = CheckDrawn(decorated, kOpaqueBorder);
    if (!drawn_check.empty()) {
      std::printf("%s: decorations not shown: %s\n", path_name, drawn_check.c_str());
      ++failures;
    }
    series.push_back(TimeSeries("opaque, after vz_snapshot", decorated, plain, rounds));
    print(series.back());
    if (decorated.last() != VZ_OK || plain.last() != VZ_OK ||
        StatsOf(decorated.view()).passes - passes_before < 7u * rounds * 200) {
      std::printf("%s: passes did not all run (%s / %s)\n", path_name,
                  vz_result_text(decorated.last()), vz_result_text(plain.last()));
      ++failures;
    }
    for (const Series& s : series) all.emplace_back(path, s);
  }
  std::printf("pass summary (decorated / plain, all blocks; goal <= 1.3):\n");
  for (const auto& [path, s] : all) {
    std::printf("  %-8s %-24s %.3f %s\n", path == VZ_PATH_SHADER ? "shader" : "surface",
                s.name, s.ratio, s.ratio <= 1.3 ? "met" : "MISSED");
  }
  return failures;
}

// --- vz_set_overlay beside memcpy --------------------------------------------

double TicksPerMicrosecond() {
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  const std::uint64_t tsc_start = __rdtsc();
  do {
    QueryPerformanceCounter(&now);
  } while (now.QuadPart - start.QuadPart < frequency.QuadPart / 10);
  const double us = 1e6 * static_cast<double>(now.QuadPart - start.QuadPart) /
                    static_cast<double>(frequency.QuadPart);
  return static_cast<double>(__rdtsc() - tsc_start) / us;
}

// Keeps the counter's reads from moving past the timed work (lfence written
// out: the 32-bit build is not compiled for SSE2).
inline void Fence() { asm volatile("lfence" ::: "memory"); }

template <typename Work>
std::uint64_t Ticks(Work work) {
  Fence();
  const std::uint64_t start = __rdtsc();
  work();
  Fence();
  return __rdtsc() - start;
}

double Quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(q * (values.size() - 1))];
}

struct Paired {
  std::vector<double> ratios;
  std::vector<double> ours_us;
  std::vector<double> peer_us;
};

// `samples` samples, each timing `ours` and `peer` back to back in
// alternating order, `before` (untimed) ahead of each side.
template <typename Ours, typename Peer, typename Before>
Paired TimePaired(int samples, double ticks_per_us, Ours ours, Peer peer, Before before) {
  Paired paired;
  for (int i = 0; i < samples; ++i) {
    std::uint64_t ours_ticks = 0;
    std::uint64_t peer_ticks = 0;
    if (i % 2 == 0) {
      before();
      ours_ticks = Ticks(ours);
      before();
      peer_ticks = Ticks(peer);
    } else {
      before();
      peer_ticks = Ticks(peer);
      before();
      ours_ticks = Ticks(ours);
    }
    if (peer_ticks == 0) continue;
    paired.ratios.push_back(static_cast<double>(ours_ticks) / peer_ticks);
    paired.ours_us.push_back(ours_ticks / ticks_per_us);
    paired.peer_us.push_back(peer_ticks / ticks_per_us);
  }
  return paired;
}

int RunOverlay(HWND window, int rounds) {
  const double ticks_per_us = TicksPerMicrosecond();
  std::printf("overlay: vz_set_overlay of a 200x40 label replacing one of its size, refresh 0, "
              "beside memcpy of its 32000 bytes; paired; %.0f TSC ticks a microsecond\n",
              ticks_per_us);
  TileView view(window, VZ_PATH_AUTO, true);
  view.Pass();
  if (view.last() != VZ_OK) {
    std::printf("vz_refresh answered %s\n", vz_result_text(view.last()));
    return 1;
  }
  const std::vector<std::uint8_t> label = Label(2, kLabelW * 4);
  const std::vector<std::uint8_t> padded = Label(3, kLabelW * 4 + 32);
  std::vector<std::vector<std::uint8_t>> copies(kTiles, std::vector<std::uint8_t>(kLabelBytes));
  std::vector<std::uint8_t> other_work(std::size_t{48} << 20, 1);
  const std::string key = Key(4);
  const auto set = [&](const std::string& k, const std::uint8_t* bgra, std::int32_t stride) {
    return vz_set_overlay(view.view(), k.data(), static_cast<std::uint32_t>(k.size()), 1, 1,
                          bgra, stride, kLabelW, kLabelH, 8, 192, 0);
  };
  if (set(key, label.data(), kLabelW * 4) != VZ_OK) {
    std::printf("vz_set_overlay refused the label\n");
    return 1;
  }
  std::vector<std::string> keys;
  for (int i = 0; i < kTiles; ++i) keys.push_back(Key(i));
  volatile std::uint8_t sink = 0;
  const auto nothing = [] {};
  const auto empty_caches = [&] {
    for (std::size_t i = 0; i < other_work.size(); i += 64) ++other_work[i];
    sink = other_work[other_work.size() / 2];
  };
  struct Case {
    const char* name;
    std::vector<double> medians;
    std::vector<double> ours_us;
    std::vector<double> peer_us;
    double q1 = 0, q3 = 0;
  };
  Case cases[] = {{"16 calls on one label / 16 memcpy", {}, {}, {}},
                  {"the nine tiles' labels / 9 memcpy into 9 buffers", {}, {}, {}},
                  {"one call / one memcpy, cold (48 MiB before each)", {}, {}, {}},
                  {"16 calls, rows 832 bytes apart / 16 memcpy", {}, {}, {}}};
  for (int round = 0; round < rounds; ++round) {
    for (int c = 0; c < 4; ++c) {
      Paired paired;
      if (c == 0) {
        paired = TimePaired(
            2000, ticks_per_us,
            [&] {
              for (int i = 0; i < 16; ++i) set(key, label.data(), kLabelW * 4);
            },
            [&] {
              for (int i = 0; i < 16; ++i) std::memcpy(copies[0].data(), label.data(), kLabelBytes);
              sink = copies[0][kLabelBytes / 2];
            },
            nothing);
      } else if (c == 1) {
        paired = TimePaired(
            2000, ticks_per_us,
            [&] {
              for (int i = 0; i < kTiles; ++i) set(keys[i], label.data(), kLabelW * 4);
            },
            [&] {
              for (int i = 0; i < kTiles; ++i) {
                std::memcpy(copies[i].data(), label.data(), kLabelBytes);
              }
              sink = copies[kTiles - 1][kLabelBytes / 2];
            },
            nothing);
      } else if (c == 2) {
        paired = TimePaired(
            150, ticks_per_us, [&] { set(key, label.data(), kLabelW * 4); },
            [&] {
              std::memcpy(copies[0].data(), label.data(), kLabelBytes);
              sink = copies[0][kLabelBytes / 2];
            },
            empty_caches);
      } else {
        paired = TimePaired(
            2000, ticks_per_us,
            [&] {
              for (int i = 0; i < 16; ++i) set(key, padded.data(), kLabelW * 4 + 32);
            },
            [&] {
              for (int i = 0; i < 16; ++i) std::memcpy(copies[0].data(), label.data(), kLabelBytes);
              sink = copies[0][kLabelBytes / 2];
            },
            nothing);
      }
      Case& out = cases[c];
      out.medians.push_back(Median(paired.ratios));
      out.ours_us.push_back(Median(paired.ours_us));
      out.peer_us.push_back(Median(paired.peer_us));
      if (round == 0) {
        out.q1 = Quantile(paired.ratios, 0.25);
        out.q3 = Quantile(paired.ratios, 0.75);
      }
    }
  }
  std::printf("overlay summary (median of %d rounds' median ratios, their range; the first "
              "round's quartiles; goal <= 2):\n", rounds);
  for (const Case& c : cases) {
    const double median = Median(c.medians);
    std::printf("  %-52s %.3f (%.3f-%.3f; quartiles %.3f, %.3f) %.2f us / %.2f us %s\n", c.name,
                median, *std::min_element(c.medians.begin(), c.medians.end()),
                *std::max_element(c.medians.begin(), c.medians.end()), c.q1, c.q3,
                Median(c.ours_us), Median(c.peer_us), median <= 2 ? "met" : "MISSED");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> parts;
  std::vector<std::int32_t> paths;
  int rounds = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--part" && i + 1 < argc) {
      parts.push_back(argv[++i]);
    } else if (argument == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (argument == "--paths" && i + 1 < argc) {
      const std::string list = argv[++i];
      if (list.find("shader") != std::string::npos) paths.push_back(VZ_PATH_SHADER);
      if (list.find("surface") != std::string::npos) paths.push_back(VZ_PATH_SURFACE);
    } else {
      std::fprintf(stderr,
                   "usage: %s [--part pass|overlay]... [--rounds N] [--paths shader,surface]\n",
                   argv[0]);
      return 2;
    }
  }
  if (parts.empty()) parts = {"pass", "overlay"};
  if (paths.empty()) paths = {VZ_PATH_SHADER, VZ_PATH_SURFACE};
  HWND window = OpenWindow(L"vurozizi3r decoration bench", kWindowW, kWindowH);
  if (window == nullptr) {
    std::printf("CreateWindowEx failed\n");
    return 1;
  }
  std::printf("vurozizi3r_c %d-bit\n", static_cast<int>(sizeof(void*) * 8));
  int failures = 0;
  for (const std::string& part : parts) {
    if (part == "pass") {
      failures += RunPasses(window, paths, rounds);
    } else if (part == "overlay") {
      failures += RunOverlay(window, rounds);
    } else {
      std::fprintf(stderr, "no part %s\n", part.c_str());
      failures += 1;
    }
    std::fflush(stdout);
  }
  DestroyWindow(window);
  PumpMessages();
  return failures == 0 ? 0 : 1;
}
