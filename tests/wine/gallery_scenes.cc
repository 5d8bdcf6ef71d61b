// A gallery of participants on Wine's Direct3D 9: many small windows with a
// view each, as a call client shows its tiles, and many sub-views in one
// window. Every tile's picture is checked on the screen; what each further
// view or sub-view costs in memory is reported as figures (KiB), never
// asserted.
//
// The tiles are 200 x 150 windows owned by the scene's window, in six
// columns over it; a 1280 x 1024 screen holds six rows of them. Tiles past
// the 36th lie over the first ones and are checked there, then hidden so
// that the first ones are checked in turn.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "host_support.h"
#include "scene.h"
#include "vurozizi3r/vurozizi3r.h"

namespace {

using quillon::av::AVVideoRootView;
using quillon::av::RenderMode;
using quillon::av::SubviewLayout;
using quillon::av::VideoFrame;
using namespace wine_host;

constexpr int kTileWidth = 200;
constexpr int kTileHeight = 150;
constexpr int kColumns = 6;
constexpr int kSlots = 36;
constexpr int kGalleryWidth = kColumns * kTileWidth;
constexpr int kGalleryHeight = (kSlots / kColumns) * kTileHeight;
// A participant's small stream.
constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 240;

const Yuv kPalette[] = {kRed, kGreen, kBlue, kYellow, kCyan, kMagenta, kWhite};
constexpr int kPaletteSize = sizeof(kPalette) / sizeof(kPalette[0]);

// Tile i's picture: its left half one colour, its right half another, a pair
// no other of the first 49 tiles has.
Yuv LeftColour(int i) { return kPalette[i % kPaletteSize]; }
Yuv RightColour(int i) { return kPalette[(i / kPaletteSize + i) % kPaletteSize]; }

std::vector<std::uint8_t> TilePicture(int i) {
  return MakePicture(kPictureWidth, kPictureHeight, [i](int x, int) {
    return x < kPictureWidth / 2 ? LeftColour(i) : RightColour(i);
  });
}

VideoFrame FrameOf(const char* key, const std::vector<std::uint8_t>& picture) {
  VideoFrame frame{};
  frame.identifier = key;
  frame.source_type = 1;
  frame.width = kPictureWidth;
  frame.height = kPictureHeight;
  frame.data_size = static_cast<std::uint32_t>(picture.size());
  frame.data = picture.data();
  return frame;
}

// Checks a picture of two halves in a rectangle of the scene's window.
void ExpectTile(Scene& s, int i, const RECT& r) {
  const std::string label = "tile " + std::to_string(i);
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  const int middle = r.left + width / 2;
  const int quarter = width / 4;
  s.Expect(r.left + quarter, r.top + height / 2, LeftColour(i),
           label + "/left");
  s.Expect(r.left + 3, r.top + 3, LeftColour(i), label + "/top-left");
  s.Expect(r.left + 3, r.bottom - 4, LeftColour(i), label + "/bottom-left");
  s.Expect(middle + quarter, r.top + height / 2, RightColour(i),
           label + "/right");
  s.Expect(r.right - 4, r.top + 3, RightColour(i), label + "/top-right");
  s.Expect(r.right - 4, r.bottom - 4, RightColour(i), label + "/bottom-right");
}

// Memory after each step, and the figures: the first step's cost over the
// baseline, and the mean and largest cost of each further one.
class MemoryLog {
 public:
  MemoryLog() : baseline_(MeasureMemory()) {}
  void Step() { steps_.push_back(MeasureMemory()); }

  void Report(Scene& s, const std::string& what) const {
    if (steps_.empty()) return;
    Report(s, what + "_working_set", &MemoryUse::working_set);
    Report(s, what + "_committed", &MemoryUse::committed);
    const MemoryUse& last = steps_.back();
    s.Figure("total_working_set_kib", last.working_set / 1024.0);
    s.Figure("total_committed_kib", last.committed / 1024.0);
  }

 private:
  void Report(Scene& s, const std::string& name,
              std::uint64_t MemoryUse::*field) const {
    const auto kib = [field](const MemoryUse& use, const MemoryUse& before) {
      return (static_cast<double>(use.*field) -
              static_cast<double>(before.*field)) / 1024.0;
    };
    s.Figure((name + "_first_kib").c_str(), kib(steps_.front(), baseline_));
    if (steps_.size() < 2) return;
    double largest = 0;
    for (std::size_t i = 1; i < steps_.size(); ++i) {
      largest = std::max(largest, kib(steps_[i], steps_[i - 1]));
    }
    s.Figure((name + "_each_further_kib").c_str(),
             kib(steps_.back(), steps_.front()) / (steps_.size() - 1));
    s.Figure((name + "_largest_further_kib").c_str(), largest);
  }

  MemoryUse baseline_;
  std::vector<MemoryUse> steps_;
};

// False, failing the scene, when the screen cannot show the whole gallery.
bool ScreenHoldsGallery(Scene& s) {
  POINT origin{0, 0};
  ClientToScreen(s.window(), &origin);
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  if (origin.x + kGalleryWidth <= width && origin.y + kGalleryHeight <= height) {
    return true;
  }
  s.Fail("the screen is " + std::to_string(width) + " x " +
         std::to_string(height) + "; the gallery needs " +
         std::to_string(origin.x + kGalleryWidth) + " x " +
         std::to_string(origin.y + kGalleryHeight));
  return false;
}

RECT Slot(int slot) {
  const int x = (slot % kColumns) * kTileWidth;
  const int y = (slot / kColumns) * kTileHeight;
  return RECT{x, y, x + kTileWidth, y + kTileHeight};
}

// `count` tiles, each a window with a view of its own showing one stream in
// full; each view is made, given its picture and drawn before the next is
// made, and memory is measured after each.
void PlayWindows(Scene& s, int count) {
  if (!ScreenHoldsGallery(s)) return;
  POINT origin{0, 0};
  ClientToScreen(s.window(), &origin);
  std::vector<HWND> windows;
  std::vector<AVVideoRootView*> views;
  std::vector<std::vector<std::uint8_t>> pictures;
  MemoryLog memory;
  const double started = NowMs();
  const SubviewLayout full = Full(RenderMode::Fill, 1);
  for (int i = 0; i < count; ++i) {
    const RECT r = Slot(i % kSlots);
    HWND window = OpenTileWindow(nullptr, origin.x + r.left,
                                 origin.y + r.top, kTileWidth, kTileHeight);
    if (window == nullptr) {
      s.Fail("could not open tile window " + std::to_string(i));
      break;
    }
    PumpMessages();
    AVVideoRootView* view = AVAPI_CreateInstance();
    view->AttachWindow(window);
    view->SetBackgroundColor(kBackground);
    view->SetSubview("participant", 1, &full, false);
    pictures.push_back(TilePicture(i));
    const VideoFrame frame = FrameOf("participant", pictures.back());
    view->DrawFrame(&frame);
    windows.push_back(window);
    views.push_back(view);
    PumpMessages();
    memory.Step();
  }
  s.Figure("tiles", static_cast<double>(views.size()));
  s.Figure("tiles_made_in_ms", NowMs() - started);
  memory.Report(s, "view");

  // A pass for every tile, as after a repaint, then the screen is checked:
  // first what is on top (the tiles past the 36th over the first ones).
  for (AVVideoRootView* view : views) view->RemoveSubview("nobody", 0, true);
  const int tiles = static_cast<int>(views.size());
  for (int i = 0; i < tiles; ++i) {
    const bool covered = i < kSlots && i + kSlots < tiles;
    if (!covered) ExpectTile(s, i, Slot(i % kSlots));
  }
  s.Checkpoint("tiles-on-top");
  if (tiles > kSlots) {
    for (int i = kSlots; i < tiles; ++i) ShowWindow(windows[i], SW_HIDE);
    PumpFor(100);
    for (int i = 0; i + kSlots < tiles; ++i) {
      views[i]->RemoveSubview("nobody", 0, true);
      ExpectTile(s, i, Slot(i));
    }
    s.Checkpoint("tiles-uncovered");
  }
  for (AVVideoRootView* view : views) view->Destroy();
  for (HWND window : windows) DestroyWindow(window);
  PumpMessages();
}

void PlayWindows24(Scene& s) { PlayWindows(s, 24); }
void PlayWindows40(Scene& s) { PlayWindows(s, 40); }

// `count` sub-views in one window's view, eight columns of 150 x 112 cells:
// each gets its picture and a pass before the next is added, and memory is
// measured after each.
void PlaySubviews(Scene& s, int count) {
  if (!ScreenHoldsGallery(s)) return;
  constexpr int kCellColumns = 8;
  constexpr int kCellWidth = kGalleryWidth / kCellColumns;
  constexpr int kCellHeight = 112;
  const auto cell = [](int i) {
    const int x = (i % kCellColumns) * kCellWidth;
    const int y = (i / kCellColumns) * kCellHeight;
    return RECT{x, y, x + kCellWidth, y + kCellHeight};
  };
  MemoryLog memory;
  std::vector<std::string> keys;
  std::vector<std::vector<std::uint8_t>> pictures;
  for (int i = 0; i < count; ++i) {
    const RECT r = cell(i);
    keys.push_back("participant " + std::to_string(i));
    const SubviewLayout layout{RenderMode::Fill,
                               false,
                               r.left,
                               r.top,
                               static_cast<std::uint32_t>(kCellWidth),
                               static_cast<std::uint32_t>(kCellHeight),
                               static_cast<std::uint32_t>(i + 1)};
    s.view()->SetSubview(keys.back(), 1, &layout, false);
    pictures.push_back(TilePicture(i));
    const VideoFrame frame = FrameOf(keys.back().c_str(), pictures.back());
    s.view()->DrawFrame(&frame);
    s.view()->RemoveSubview("nobody", 0, true);
    PumpMessages();
    memory.Step();
  }
  s.Figure("subviews", count);
  memory.Report(s, "subview");
  for (int i = 0; i < count; ++i) ExpectTile(s, i, cell(i));
  s.Checkpoint("every-subview");
}

void PlaySubviews24(Scene& s) { PlaySubviews(s, 24); }
void PlaySubviews40(Scene& s) { PlaySubviews(s, 40); }

const SceneEntry kScenes[] = {
    {"gallery-windows-24", PlayWindows24, kGalleryWidth, kGalleryHeight},
    {"gallery-windows-40", PlayWindows40, kGalleryWidth, kGalleryHeight},
    {"gallery-subviews-24", PlaySubviews24, kGalleryWidth, kGalleryHeight},
    {"gallery-subviews-40", PlaySubviews40, kGalleryWidth, kGalleryHeight},
};

}  // namespace

int main(int argc, char** argv) {
  return wine_host::RunSceneHost(argc, argv, kScenes,
                                 sizeof(kScenes) / sizeof(kScenes[0]));
}
