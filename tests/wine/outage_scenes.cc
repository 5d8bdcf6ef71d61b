// Outages through the tests' own d3d9.dll, played through the C interface
// (its answers and counts say what each call achieved): a gallery of views
// at 30 fps while every device fails for 10 s, a device that drew and is
// lost, a driver whose every device fails before it presents, and the first
// picture of a new device. Each asserts what the library decides (which
// answers, how many creations, every newest picture on the screen once the
// driver is well); the time the host spent inside the library and how long
// the pictures took to come back are reported as figures. The views draw
// with the path VUROZIZI3R_TEST_DRAW_PATH asks for (c_draw_path.h).
#include <windows.h>
#include <d3d9.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "c_draw_path.h"
#include "fault_support.h"
#include "host_support.h"
#include "scene.h"
#include "vurozizi3r/vurozizi3r_c.h"

namespace {

using namespace wine_host;

constexpr int kForever = 1 << 30;
constexpr int kTileWidth = 200;
constexpr int kTileHeight = 150;
constexpr int kColumns = 6;
constexpr int kGalleryWidth = kColumns * kTileWidth;
constexpr int kGalleryHeight = 6 * kTileHeight;
constexpr int kPictureWidth = 64;
constexpr int kPictureHeight = 48;
constexpr char kKey[] = "participant";
constexpr std::uint32_t kKeyLength = sizeof kKey - 1;
// A hang guard, not a budget: a gallery whose pictures are not back by then
// is reported as such.
constexpr double kGiveUpMs = 60000;

const Yuv kPalette[] = {kRed, kGreen, kBlue, kYellow, kCyan, kMagenta, kWhite};
constexpr int kPaletteSize = sizeof(kPalette) / sizeof(kPalette[0]);

vz_frame I420Frame(const std::vector<std::uint8_t>& picture) {
  vz_frame frame{};
  frame.format = VZ_FORMAT_I420;
  frame.width = kPictureWidth;
  frame.height = kPictureHeight;
  frame.rotation = VZ_ROTATE_0;
  const int luma = kPictureWidth * kPictureHeight;
  frame.planes[0] = picture.data();
  frame.planes[1] = picture.data() + luma;
  frame.planes[2] = picture.data() + luma + luma / 4;
  frame.strides[0] = kPictureWidth;
  frame.strides[1] = kPictureWidth / 2;
  frame.strides[2] = kPictureWidth / 2;
  return frame;
}

vz_subview_stats CountsOf(vz_view* view) {
  vz_subview_stats counts{};
  counts.struct_size = sizeof counts;
  vz_get_subview_stats(view, kKey, kKeyLength, 1, &counts);
  return counts;
}

// The newest frame taken has been shown by a pass the host could see.
bool ShowsNewest(vz_view* view) {
  const vz_subview_stats counts = CountsOf(view);
  return counts.frames_taken != 0 && counts.last_shown_frame == counts.frames_taken;
}

std::string ResultName(vz_result result) { return vz_result_text(result); }

// Views in tile windows over the scene's window, one full-view sub-view
// each, and a frame source per view whose colour is set per phase.
class Gallery {
 public:
  Gallery(Scene& s, int count) : s_(s) {
    POINT origin{0, 0};
    ClientToScreen(s.window(), &origin);
    for (int i = 0; i < count; ++i) {
      const int x = (i % kColumns) * kTileWidth;
      const int y = (i / kColumns) * kTileHeight;
      HWND window = OpenTileWindow(nullptr, origin.x + x, origin.y + y,
                                   kTileWidth, kTileHeight);
      vz_view* view = nullptr;
      if (window == nullptr || vz_create(&view) != VZ_OK) {
        s.Fail("could not open tile " + std::to_string(i));
        break;
      }
      ApplyDrawPath(s, view);
      PumpMessages();
#if !defined(_WIN64)
      // Under Wine each device that draws with the shader path costs Mesa's
      // software rasteriser about 145 MiB on its first draw (its compiled
      // pipeline): a 32-bit process runs out of address space at about six
      // such views. The back-off under test is the same code in both paths.
      vz_set_draw_path(view, VZ_PATH_SURFACE);
      SurfacePathForced() = true;
#endif
      vz_attach_window(view, window);
      vz_set_background_color(view, kBackground);
      const vz_layout full{VZ_RENDER_FILL, 1, 0, 0, 0, 0, 1};
      vz_set_subview(view, kKey, kKeyLength, 1, &full, 0);
      windows_.push_back(window);
      views_.push_back(view);
      slots_.push_back(RECT{x, y, x + kTileWidth, y + kTileHeight});
    }
    Paint(0);
  }
  ~Gallery() {
    for (vz_view* view : views_) vz_destroy(view);
    for (HWND window : windows_) DestroyWindow(window);
    PumpMessages();
  }
  Gallery(const Gallery&) = delete;
  Gallery& operator=(const Gallery&) = delete;

  // Tile i's colour in phase p.
  static Yuv Colour(int i, int phase) {
    return kPalette[(i + 3 * phase) % kPaletteSize];
  }
  void Paint(int phase) {
    phase_ = phase;
    pictures_.clear();
    for (std::size_t i = 0; i < views_.size(); ++i) {
      pictures_.push_back(SolidPicture(kPictureWidth, kPictureHeight,
                                       Colour(static_cast<int>(i), phase)));
    }
  }
  // One 30 fps tick: a frame to every view, then the message loop, as a
  // host's decoder callbacks and window would. `answer` sees each result;
  // answers the time spent inside vz_draw_frame.
  template <typename Answer>
  double Tick(Answer&& answer) {
    double inside = 0;
    for (std::size_t i = 0; i < views_.size(); ++i) {
      const vz_frame frame = I420Frame(pictures_[i]);
      const double before = NowMs();
      const vz_result result = vz_draw_frame(views_[i], kKey, kKeyLength, 1, &frame);
      const double took = NowMs() - before;
      inside += took;
      longest_call_ms_ = std::max(longest_call_ms_, took);
      answer(static_cast<int>(i), result);
    }
    PumpMessages();
    return inside;
  }
  // Ticks every 33 ms for `ms` milliseconds (or until `done` after a tick).
  template <typename Answer, typename Done>
  double Stream(double ms, Answer&& answer, Done&& done, int* ticks = nullptr) {
    const double start = NowMs();
    double next = start;
    double inside = 0;
    while (NowMs() - start < ms) {
      inside += Tick(answer);
      if (ticks != nullptr) ++*ticks;
      if (done()) break;
      next += 33;
      while (NowMs() < next) {
        PumpMessages();
        Sleep(1);
      }
    }
    return inside;
  }
  void ExpectTiles(const std::string& label) {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      const RECT& r = slots_[i];
      s_.ExpectArea(r.left, r.top, r.right - r.left, r.bottom - r.top,
                    ShownThroughCInterface(Colour(static_cast<int>(i), phase_),
                                           kPictureWidth, kPictureHeight),
                    label + "/tile " + std::to_string(i));
    }
  }

  const std::vector<vz_view*>& views() const { return views_; }
  double longest_call_ms() const { return longest_call_ms_; }
  void ResetLongestCall() { longest_call_ms_ = 0; }

 private:
  Scene& s_;
  std::vector<HWND> windows_;
  std::vector<vz_view*> views_;
  std::vector<RECT> slots_;
  std::vector<std::vector<std::uint8_t>> pictures_;
  int phase_ = 0;
  double longest_call_ms_ = 0;
};

// A gallery at 30 fps while the driver fails every device for 10 s: the
// process makes one try per back-off interval, every call of the outage
// answers VZ_ERROR_NO_DEVICE, and once the driver is well every tile shows
// its newest picture.
void PlayGalleryOutage(Scene& s, int count) {
  FaultProxy proxy;
  if (!proxy.loaded()) {
    s.Fail("the tests' d3d9.dll is not loaded");
    return;
  }
  Gallery gallery(s, count);
  const auto ignore = [](int, vz_result) {};
  const auto never = [] { return false; };
  gallery.Stream(1000, ignore, never);  // every view drew
  // Repaints, as WM_PAINT would, until every view has shown its picture (a
  // tile window mapped late on a loaded machine may lose a present).
  int shown = 0;
  for (double start = NowMs(); shown != count && NowMs() - start < kGiveUpMs / 10;) {
    shown = 0;
    for (vz_view* view : gallery.views()) {
      if (!ShowsNewest(view)) vz_refresh(view);
      shown += ShowsNewest(view) ? 1 : 0;
    }
    PumpFor(20);
  }
  if (shown != count) {
    s.Fail(std::to_string(shown) + " of " + std::to_string(count) +
           " views showed their picture before the outage");
  }
  CheckDrawPaths(s, gallery.views().data(), gallery.views().size(), "before the outage");

  // The outage: every device alive must be reset, every creation fails.
  const int creations_before = proxy.Calls("CreateDevice");
  const int objects_before = proxy.Calls("Direct3DCreate9");
  const int probes_before = proxy.Calls("GetAdapterDisplayMode");
  proxy.FailNext("CreateDevice", D3DERR_NOTAVAILABLE, kForever);
  proxy.BreakDevices(D3DERR_DEVICENOTRESET);
  gallery.Paint(1);
  gallery.ResetLongestCall();
  int answered_ok = 0;
  int answers = 0;
  int ticks = 0;
  const double outage_start = NowMs();
  const double inside = gallery.Stream(
      10000,
      [&](int, vz_result result) {
        ++answers;
        if (result != VZ_ERROR_NO_DEVICE) ++answered_ok;
      },
      never, &ticks);
  const double outage_ms = NowMs() - outage_start;
  const int creations = proxy.Calls("CreateDevice") - creations_before;
  const int objects = proxy.Calls("Direct3DCreate9") - objects_before;
  s.Figure("views", count);
  s.Figure("outage_ms", outage_ms);
  s.Figure("outage_ticks_of_300", ticks);
  s.Figure("inside_library_pct_of_outage", 100.0 * inside / outage_ms);
  s.Figure("longest_call_in_outage_ms", gallery.longest_call_ms());
  s.Figure("creations_in_outage", creations);
  // Where a failing try's time goes: making the Direct3D object, and the
  // probes from the display mode to the failing CreateDevice.
  {
    std::vector<double> object_ms;
    std::vector<double> probes_ms;
    for (int k = 0; k < objects; ++k) {
      const double made = proxy.CallTime("Direct3DCreate9", objects_before + k);
      const double mode = proxy.CallTime("GetAdapterDisplayMode", probes_before + k);
      const double create = proxy.CallTime("CreateDevice", creations_before + k);
      if (made < 0 || mode < 0 || create < 0) break;
      object_ms.push_back(mode - made);
      probes_ms.push_back(create - mode);
    }
    std::sort(object_ms.begin(), object_ms.end());
    std::sort(probes_ms.begin(), probes_ms.end());
    if (!object_ms.empty()) {
      s.Figure("try_direct3d_object_ms_median", object_ms[object_ms.size() / 2]);
      s.Figure("try_probes_ms_median", probes_ms[probes_ms.size() / 2]);
    }
  }
  s.Figure("direct3d_objects_in_outage", objects);
  if (answered_ok != 0) {
    s.Fail(std::to_string(answered_ok) + " of " + std::to_string(answers) +
           " calls of the outage did not answer VZ_ERROR_NO_DEVICE");
  }
  // One try at a time for the process: the first loss, then 1 s, then 2 s
  // waits (longer when a try took long), however many views call.
  const int most = 2 + static_cast<int>(outage_ms / 1000);
  if (creations > most) {
    s.Fail(std::to_string(creations) + " creations in " +
           std::to_string(static_cast<int>(outage_ms)) + " ms of outage, at most " +
           std::to_string(most) + " allowed by one back-off for the process");
  }

  // The driver is well again; the streams go on with new pictures.
  proxy.FailNext("CreateDevice", D3D_OK, 0);
  const int recovery_creations = proxy.Calls("CreateDevice");
  const int recovery_clears = proxy.Calls("Clear");
  gallery.Paint(2);
  gallery.ResetLongestCall();
  std::vector<double> back_ms(gallery.views().size(), -1);
  const double well = NowMs();
  int bad_answers = 0;
  gallery.Stream(
      kGiveUpMs,
      [&](int i, vz_result result) {
        if (result != VZ_OK && result != VZ_ERROR_NO_DEVICE) ++bad_answers;
        if (back_ms[i] < 0 && result == VZ_OK && ShowsNewest(gallery.views()[i])) {
          back_ms[i] = NowMs() - well;
        }
      },
      [&] {
        return std::all_of(back_ms.begin(), back_ms.end(),
                           [](double ms) { return ms >= 0; });
      });
  double slowest = 0;
  int missing = 0;
  for (double ms : back_ms) {
    if (ms < 0) ++missing;
    slowest = std::max(slowest, ms);
  }
  s.Figure("slowest_view_back_ms", slowest);
  s.Figure("median_view_back_ms", [&] {
    std::vector<double> sorted = back_ms;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }());
  s.Figure("longest_call_in_recovery_ms", gallery.longest_call_ms());
  {
    // A made device's CreateDevice, up to its first Clear.
    const double create = proxy.CallTime("CreateDevice", recovery_creations);
    const double clear = proxy.CallTime("Clear", recovery_clears);
    if (create >= 0 && clear >= create) s.Figure("create_device_ms", clear - create);
  }
  if (bad_answers != 0) s.Fail(std::to_string(bad_answers) + " unexpected answers");
  if (missing != 0) {
    s.Fail(std::to_string(missing) + " views did not show their newest picture in " +
           std::to_string(static_cast<int>(kGiveUpMs)) + " ms");
  }
  // A repaint of every tile, as WM_PAINT would, then the screen.
  for (vz_view* view : gallery.views()) vz_refresh(view);
  CheckDrawPaths(s, gallery.views().data(), gallery.views().size(), "after the outage");
  gallery.ExpectTiles("after the outage");
  s.Checkpoint("gallery-back");
}

void PlayGallery12(Scene& s) { PlayGalleryOutage(s, 12); }
void PlayGallery32(Scene& s) { PlayGalleryOutage(s, 32); }

// A view of the scene's window with one sub-view at kTile, nothing drawn.
constexpr RECT kTile{100, 60, 540, 300};
vz_view* OpenTileView(Scene& s) {
  vz_view* view = nullptr;
  vz_create(&view);
  ApplyDrawPath(s, view);
  vz_attach_window(view, s.window());
  vz_set_background_color(view, kBackground);
  const vz_layout tile{VZ_RENDER_FILL, 0, kTile.left, kTile.top,
                       kTile.right - kTile.left, kTile.bottom - kTile.top, 1};
  vz_set_subview(view, kKey, kKeyLength, 1, &tile, 0);
  return view;
}

void ExpectTile(Scene& s, Yuv colour, const std::string& label) {
  s.ExpectArea(kTile.left, kTile.top, kTile.right - kTile.left, kTile.bottom - kTile.top,
               ShownThroughCInterface(colour, kPictureWidth, kPictureHeight), label);
}

// One view that drew: its device is lost twice, then must be reset. The
// refresh that finds it not reset makes the Direct3D object and the device
// anew at once and draws nothing; the next shows the kept picture, also one
// taken while its surface could not be made.
void PlayDrewThenLost(Scene& s) {
  FaultProxy proxy;
  if (!proxy.loaded()) {
    s.Fail("the tests' d3d9.dll is not loaded");
    return;
  }
  vz_view* view = OpenTileView(s);
  const std::vector<std::uint8_t> first = SolidPicture(kPictureWidth, kPictureHeight, kRed);
  vz_frame frame = I420Frame(first);
  if (vz_draw_frame(view, kKey, kKeyLength, 1, &frame) != VZ_OK) s.Fail("the first frame");
  PumpFor(100);
  const int objects = proxy.Calls("Direct3DCreate9");
  const int creations = proxy.Calls("CreateDevice");
  const int presents = proxy.Calls("Present");
  proxy.BreakDevices(D3DERR_DEVICELOST);
  for (int i = 0; i < 2; ++i) {
    const vz_result result = vz_refresh(view);
    if (result != VZ_ERROR_NO_DEVICE) s.Fail("a lost device answered " + ResultName(result));
  }
  if (proxy.Calls("Direct3DCreate9") != objects) s.Fail("a lost device was not waited for");
  proxy.BreakDevices(D3DERR_DEVICENOTRESET);
  const vz_result rebuilt = vz_refresh(view);
  if (rebuilt != VZ_ERROR_NO_DEVICE) s.Fail("the rebuilding refresh answered " + ResultName(rebuilt));
  if (proxy.Calls("Direct3DCreate9") != objects + 1 ||
      proxy.Calls("CreateDevice") != creations + 1) {
    s.Fail("the refresh that found the device not reset did not make a new object and device");
  }
  if (proxy.Calls("Present") != presents) s.Fail("the rebuilding refresh presented");
  // A frame whose surface cannot be made is kept for the next pass.
  const std::vector<std::uint8_t> second = SolidPicture(kPictureWidth, kPictureHeight, kGreen);
  frame = I420Frame(second);
  proxy.FailNext("CreateOffscreenPlainSurface", D3DERR_OUTOFVIDEOMEMORY, 1);
  vz_draw_frame(view, kKey, kKeyLength, 1, &frame);
  PumpFor(50);
  const vz_result back = vz_refresh(view);
  if (back != VZ_OK) s.Fail("the refresh on the new device answered " + ResultName(back));
  s.Figure("presents_after_rebuild", proxy.Calls("Present") - presents);
  CheckDrawPath(s, view, "rebuilt");
  ExpectTile(s, kGreen, "the frame kept after a failed surface");
  s.Expect(50, 30, kBackground, "background");
  s.Checkpoint("rebuilt");
  vz_destroy(view);
}

// A driver whose every device fails before it presents (each Present fails,
// and each device must be reset by the next call), at the call rate of a
// host that only repaints: 1 call a second, then one every 2 s. Every
// answer says nothing was drawn, and there is at most one creation per
// back-off interval.
void PlayNeverPresents(Scene& s) {
  FaultProxy proxy;
  if (!proxy.loaded()) {
    s.Fail("the tests' d3d9.dll is not loaded");
    return;
  }
  vz_view* view = OpenTileView(s);
  const std::vector<std::uint8_t> picture = SolidPicture(kPictureWidth, kPictureHeight, kBlue);
  const vz_frame frame = I420Frame(picture);
  vz_draw_frame(view, kKey, kKeyLength, 1, &frame);
  PumpFor(100);
  proxy.FailNext("Present", D3DERR_DEVICELOST, kForever);
  for (int period : {1000, 2000}) {
    const int creations = proxy.Calls("CreateDevice");
    std::vector<double> made_at;
    int drew = 0;
    const double start = NowMs();
    for (int call = 0; call < 10; ++call) {
      proxy.BreakDevices(D3DERR_DEVICENOTRESET);  // every device alive fails
      const int before = proxy.Calls("CreateDevice");
      if (vz_refresh(view) != VZ_ERROR_NO_DEVICE) ++drew;
      if (proxy.Calls("CreateDevice") != before) made_at.push_back(NowMs() - start);
      PumpFor(period);
    }
    const std::string rate = std::to_string(period) + "ms";
    s.Figure(("creations_in_10_calls_" + rate).c_str(),
             proxy.Calls("CreateDevice") - creations);
    if (drew != 0) s.Fail(std::to_string(drew) + " calls said they drew, " + rate + " apart");
    // Each creation waits one back-off interval (at least 1 s) after the
    // failure of the one before; the first is the device that drew.
    for (std::size_t i = 2; i < made_at.size(); ++i) {
      if (made_at[i] - made_at[i - 1] < 1000 - 50) {
        s.Fail("two creations " + std::to_string(static_cast<int>(made_at[i] - made_at[i - 1])) +
               " ms apart, " + rate + " apart");
      }
    }
    if (static_cast<int>(made_at.size()) > 1 + 10 * period / 1000 / 2 + 1) {
      s.Fail(std::to_string(made_at.size()) + " creations in 10 calls " + rate + " apart");
    }
  }
  // The driver is well: the kept picture comes back.
  proxy.FailNext("Present", D3D_OK, 0);
  proxy.BreakDevices(D3D_OK);
  vz_release_resources(view);
  vz_refresh(view);
  PumpFor(100);
  vz_refresh(view);
  CheckDrawPath(s, view, "back");
  ExpectTile(s, kBlue, "the kept picture");
  s.Checkpoint("back");
  vz_destroy(view);
}

// The first picture of a new device, a still, reaches the window although
// the device's first presents may be lost before the window's drawable is
// mapped: the host follows vz_poll with a timer and its message loop, as
// the header says, and vz_poll asks it back until a present it could see.
void PlayFirstPictureOfANewDevice(Scene& s) {
  vz_view* view = OpenTileView(s);
  const auto follow_polls = [&](const char* what) {
    // A timer of the host's own, pumped as its message loop would.
    std::int32_t next_ms = 0;
    vz_poll(view, &next_ms);
    int polls = 0;
    while (next_ms >= 0 && polls < 200) {
      if (next_ms > 50) s.Fail(std::string(what) + ": vz_poll asked for " + std::to_string(next_ms) + " ms");
      SetTimer(s.window(), 7, static_cast<UINT>(std::max(next_ms, 1)), nullptr);
      MSG message;
      while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        const bool timer = message.message == WM_TIMER && message.wParam == 7;
        TranslateMessage(&message);
        DispatchMessageA(&message);
        if (timer) break;
      }
      KillTimer(s.window(), 7);
      vz_poll(view, &next_ms);
      ++polls;
    }
    s.Figure((std::string(what) + "_polls").c_str(), polls);
    if (next_ms != -1) s.Fail(std::string(what) + ": vz_poll never answered -1");
    if (!ShowsNewest(view)) s.Fail(std::string(what) + ": the picture was not counted as shown");
  };
  const std::vector<std::uint8_t> picture = SolidPicture(kPictureWidth, kPictureHeight, kYellow);
  const vz_frame frame = I420Frame(picture);
  vz_draw_frame(view, kKey, kKeyLength, 1, &frame);  // makes the device, presents
  follow_polls("first_frame");
  CheckDrawPath(s, view, "first frame");
  ExpectTile(s, kYellow, "a new view's only frame");
  s.Checkpoint("first-frame");
  vz_release_resources(view);
  vz_refresh(view);  // a new device for the kept still
  follow_polls("still_after_release");
  ExpectTile(s, kYellow, "the still on a new device");
  s.Checkpoint("still-after-release");
  vz_destroy(view);
}

const SceneEntry kScenes[] = {
    {"outage-gallery-12", PlayGallery12, kGalleryWidth, kGalleryHeight},
    {"outage-gallery-32", PlayGallery32, kGalleryWidth, kGalleryHeight},
    {"outage-drew-then-lost", PlayDrewThenLost},
    {"outage-never-presents", PlayNeverPresents},
    {"outage-first-picture", PlayFirstPictureOfANewDevice},
};

}  // namespace

int main(int argc, char** argv) {
  return wine_host::RunSceneHost(argc, argv, kScenes,
                                 sizeof(kScenes) / sizeof(kScenes[0]));
}
