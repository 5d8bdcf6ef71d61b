// What the pass benchmarks share: a view whose sub-views tile the window,
// timed blocks of refresh passes, and two pass sources timed side by side.
#ifndef VUROZIZI3R_TESTS_WINE_PASS_TIMING_H_
#define VUROZIZI3R_TESTS_WINE_PASS_TIMING_H_

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "host_support.h"
#include "vurozizi3r/vurozizi3r.h"

namespace wine_host {

constexpr int kPassFrameWidth = 640;
constexpr int kPassFrameHeight = 480;
constexpr D3DCOLOR kPassBackground = 0xFF604020;
inline const Yuv kPassColours[] = {kRed,     kGreen, kBlue, kYellow, kCyan,
                                   kMagenta, kWhite, kRed,  kGreen};

// Cells of a near-square grid over the window, one per sub-view.
inline std::vector<RECT> GridCells(int count) {
  int columns = 1;
  while (columns * columns < count) ++columns;
  const int rows = (count + columns - 1) / columns;
  std::vector<RECT> cells;
  for (int i = 0; i < count; ++i) {
    const int column = i % columns;
    const int row = i / columns;
    cells.push_back(RECT{column * kWindowWidth / columns,
                         row * kWindowHeight / rows,
                         (column + 1) * kWindowWidth / columns,
                         (row + 1) * kWindowHeight / rows});
  }
  return cells;
}

inline std::string StreamKey(int index) { return "stream" + std::to_string(index); }

// A view (of the DLL that `create` comes from) with `count` sub-views over
// the grid, each given one 640 x 480 picture.
class ViewPasses {
 public:
  using CreateFn = quillon::av::AVVideoRootView* (*)();

  ViewPasses(HWND window, int count, CreateFn create = AVAPI_CreateInstance)
      : view_(create()) {
    view_->AttachWindow(window);
    view_->SetBackgroundColor(kPassBackground);
    const std::vector<RECT> cells = GridCells(count);
    for (int i = 0; i < count; ++i) {
      const RECT& c = cells[i];
      const quillon::av::SubviewLayout layout{
          quillon::av::RenderMode::Fill,
          false,
          c.left,
          c.top,
          static_cast<std::uint32_t>(c.right - c.left),
          static_cast<std::uint32_t>(c.bottom - c.top),
          static_cast<std::uint32_t>(i)};
      view_->SetSubview(StreamKey(i), 1, &layout, false);
      pictures_.push_back(
          SolidPicture(kPassFrameWidth, kPassFrameHeight, kPassColours[i]));
      Frame(i);
    }
  }
  ~ViewPasses() { view_->Destroy(); }
  ViewPasses(const ViewPasses&) = delete;
  ViewPasses& operator=(const ViewPasses&) = delete;

  void Frame(int index) {
    quillon::av::VideoFrame frame{};
    frame.identifier = StreamKey(index);
    frame.source_type = 1;
    frame.width = kPassFrameWidth;
    frame.height = kPassFrameHeight;
    frame.data_size = static_cast<std::uint32_t>(pictures_[index].size());
    frame.data = pictures_[index].data();
    view_->DrawFrame(&frame);
  }

  // A refresh pass and nothing else: no sub-view has this key.
  void Pass() { view_->RemoveSubview("no such stream", 0, true); }

 private:
  quillon::av::AVVideoRootView* view_;
  std::vector<std::vector<std::uint8_t>> pictures_;
};

// Milliseconds that `count` passes take. Messages are pumped between passes,
// as a host does.
template <typename Passes>
double TimeBlock(Passes& passes, int count) {
  const double start = NowMs();
  for (int i = 0; i < count; ++i) {
    passes.Pass();
    PumpMessages();
  }
  return NowMs() - start;
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct InterleavedCost {
  double first_ms = 0;   // all of the first source's blocks
  double second_ms = 0;
  std::vector<double> block_ratios;  // first / second, block by block
};

// Both sources draw into the same window in `blocks` interleaved pairs of
// blocks of `block` passes, alternating which goes first, with a pause
// between blocks that lets queued work drain; so a change in the machine's
// load falls on both alike.
template <typename First, typename Second>
InterleavedCost TimeInterleaved(First& first, Second& second, int blocks,
                                int block, int warm_up) {
  TimeBlock(first, warm_up);
  TimeBlock(second, warm_up);
  InterleavedCost cost;
  for (int i = 0; i < blocks; ++i) {
    double first_block = 0;
    double second_block = 0;
    for (int half = 0; half < 2; ++half) {
      PumpFor(60);
      if ((half == 0) == (i % 2 == 0)) {
        first_block = TimeBlock(first, block);
      } else {
        second_block = TimeBlock(second, block);
      }
    }
    cost.first_ms += first_block;
    cost.second_ms += second_block;
    cost.block_ratios.push_back(first_block / second_block);
  }
  return cost;
}

}  // namespace wine_host

#endif  // VUROZIZI3R_TESTS_WINE_PASS_TIMING_H_
