// This build's DLL against another build of it, side by side in one process
// and one run: refresh passes of 1, 4 and 9 sub-views in a 640 x 360 window,
// and what a view of nine sub-views costs in memory. Made to weigh a back
// buffer the size of the desktop against a fixed 4096 x 4096 one: copy the
// other build's vurozizi3r.dll beside this host under another name and name
// it with --other.
//
// Usage: vurozizi3r-wine-back-buffer-bench --other FILE.dll [--rounds N]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host_support.h"
#include "vurozizi3r/vurozizi3r.h"

namespace {

using quillon::av::AVVideoRootView;
using quillon::av::RenderMode;
using quillon::av::SubviewLayout;
using quillon::av::VideoFrame;
using namespace wine_host;

using CreateFn = AVVideoRootView* (*)();

constexpr int kPassesPerRound = 200;
constexpr int kBlock = 50;
constexpr int kWarmUpPasses = 20;
constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 480;
constexpr D3DCOLOR kBackground = 0xFF604020;
const Yuv kColours[] = {kRed, kGreen, kBlue, kYellow, kCyan,
                        kMagenta, kWhite, kRed, kGreen};

std::string KeyOf(int index) { return "stream" + std::to_string(index); }

// A view of one DLL with `count` sub-views in a near-square grid over the
// window, each shown once.
class Passes {
 public:
  Passes(CreateFn create, HWND window, int count) : view_(create()) {
    view_->AttachWindow(window);
    view_->SetBackgroundColor(kBackground);
    int columns = 1;
    while (columns * columns < count) ++columns;
    const int rows = (count + columns - 1) / columns;
    for (int i = 0; i < count; ++i) {
      const int column = i % columns;
      const int row = i / columns;
      const int left = column * kWindowWidth / columns;
      const int top = row * kWindowHeight / rows;
      const SubviewLayout layout{
          RenderMode::Fill,
          false,
          left,
          top,
          static_cast<std::uint32_t>((column + 1) * kWindowWidth / columns - left),
          static_cast<std::uint32_t>((row + 1) * kWindowHeight / rows - top),
          static_cast<std::uint32_t>(i)};
      view_->SetSubview(KeyOf(i), 1, &layout, false);
      pictures_.push_back(SolidPicture(kFrameWidth, kFrameHeight, kColours[i]));
      VideoFrame frame{};
      const std::string key = KeyOf(i);
      frame.identifier = key.c_str();
      frame.source_type = 1;
      frame.width = kFrameWidth;
      frame.height = kFrameHeight;
      frame.data_size = static_cast<std::uint32_t>(pictures_.back().size());
      frame.data = pictures_.back().data();
      view_->DrawFrame(&frame);
    }
    Pass();
  }
  ~Passes() { view_->Destroy(); }
  Passes(const Passes&) = delete;
  Passes& operator=(const Passes&) = delete;

  // A refresh pass and nothing else: no sub-view has this key.
  void Pass() { view_->RemoveSubview("no such stream", 0, true); }

 private:
  AVVideoRootView* view_;
  std::vector<std::vector<std::uint8_t>> pictures_;
};

double TimeBlock(Passes& passes, int count) {
  const double start = NowMs();
  for (int i = 0; i < count; ++i) {
    passes.Pass();
    PumpMessages();
  }
  return NowMs() - start;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Both DLLs draw into the same window in interleaved blocks, alternating
// which goes first, with a pause between blocks that lets queued work
// drain; so a change in the machine's load falls on both alike.
void RunPassCost(CreateFn ours, CreateFn other, HWND window, int rounds) {
  std::printf("pass cost: %d refresh passes per series and round, %d rounds, "
              "in blocks of %d; milliseconds per pass\n", kPassesPerRound,
              rounds, kBlock);
  std::printf("%-10s %12s %12s %12s %14s %14s\n", "sub-views", "this build",
              "other", "ratio", "median block", "block ratios");
  for (int count : {1, 4, 9}) {
    Passes mine(ours, window, count);
    Passes theirs(other, window, count);
    TimeBlock(mine, kWarmUpPasses);
    TimeBlock(theirs, kWarmUpPasses);
    double mine_ms = 0;
    double theirs_ms = 0;
    std::vector<double> ratios;
    for (int block = 0; block < rounds * kPassesPerRound / kBlock; ++block) {
      double mine_block = 0;
      double theirs_block = 0;
      for (int half = 0; half < 2; ++half) {
        PumpFor(60);
        if ((half == 0) == (block % 2 == 0)) {
          mine_block = TimeBlock(mine, kBlock);
        } else {
          theirs_block = TimeBlock(theirs, kBlock);
        }
      }
      mine_ms += mine_block;
      theirs_ms += theirs_block;
      ratios.push_back(mine_block / theirs_block);
    }
    const double passes = static_cast<double>(rounds) * kPassesPerRound;
    std::printf("%-10d %12.3f %12.3f %12.3f %14.3f %7.3f..%.3f\n", count,
                mine_ms / passes, theirs_ms / passes, mine_ms / theirs_ms,
                Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    std::fflush(stdout);
  }
  std::printf("ratio: this build's time / the other's over all blocks\n");
}

// What one view of nine sub-views adds, made and drawn once, for each DLL
// in turn (this build's first, then the other's, then this build's again,
// each view kept): MiB of the working set and of the committed bytes.
void RunMemory(CreateFn ours, CreateFn other, HWND window) {
  std::printf("memory a view of 9 sub-views adds, MiB: working set, "
              "committed\n");
  std::vector<Passes*> kept;
  const struct {
    const char* name;
    CreateFn create;
  } order[] = {{"this build", ours}, {"other", other}, {"this build", ours},
               {"other", other}};
  for (const auto& step : order) {
    const MemoryUse before = MeasureMemory();
    kept.push_back(new Passes(step.create, window, 9));
    PumpFor(100);
    const MemoryUse after = MeasureMemory();
    const auto mib = [](std::uint64_t a, std::uint64_t b) {
      return (static_cast<double>(a) - static_cast<double>(b)) / (1024 * 1024);
    };
    std::printf("%-12s %8.1f %8.1f\n", step.name,
                mib(after.working_set, before.working_set),
                mib(after.committed, before.committed));
    std::fflush(stdout);
  }
  for (Passes* passes : kept) delete passes;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 3;
  std::string other_path;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (argument == "--other" && i + 1 < argc) {
      other_path = argv[++i];
    } else {
      other_path.clear();
      break;
    }
  }
  if (other_path.empty()) {
    std::fprintf(stderr, "usage: %s --other FILE.dll [--rounds N]\n", argv[0]);
    return 2;
  }
  HMODULE other = LoadLibraryA(other_path.c_str());
  const auto other_create = other == nullptr
                                ? CreateFn{}
                                : reinterpret_cast<CreateFn>(
                                      reinterpret_cast<void*>(GetProcAddress(
                                          other, "AVAPI_CreateInstance")));
  if (other_create == nullptr || other_create == &AVAPI_CreateInstance) {
    std::printf("%s: not another build's DLL\n", other_path.c_str());
    return 1;
  }
  std::printf("desktop %d x %d\n", GetSystemMetrics(SM_CXVIRTUALSCREEN),
              GetSystemMetrics(SM_CYVIRTUALSCREEN));
  HWND window = OpenWindow(L"vurozizi3r back buffer bench");
  if (window == nullptr) {
    std::printf("CreateWindowEx failed\n");
    return 1;
  }
  RunMemory(&AVAPI_CreateInstance, other_create, window);
  RunPassCost(&AVAPI_CreateInstance, other_create, window, rounds);
  DestroyWindow(window);
  PumpMessages();
  return 0;
}
