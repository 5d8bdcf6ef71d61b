// The scenes of the Wine suite: layouts, render modes, rotations, frame
// streams, ReleaseResources and a soak, each checked by what reaches the
// screen (the line protocol is in scene.h).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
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

// A picture in four quadrants: red top left, green top right, blue bottom
// left, yellow bottom right.
std::vector<std::uint8_t> QuadrantPicture(int width, int height) {
  return MakePicture(width, height, [=](int x, int y) {
    const bool right = x >= width / 2;
    const bool bottom = y >= height / 2;
    if (!bottom) return right ? kGreen : kRed;
    return right ? kYellow : kBlue;
  });
}

void PlayBackground(Scene& s) {
  const auto red = SolidPicture(64, 48, kRed);
  s.Set(kAlice, Full(RenderMode::Fill, 1), false);
  s.Frame(kAlice, red, 64, 48);
  s.SettleNewDevice();
  s.view()->RemoveAllSubviews(true);
  s.ExpectBackgroundEverywhere(kBackground);
  s.Checkpoint("background-only");
}

void PlayFill(Scene& s) {
  s.Set(kAlice, Own(RenderMode::Fill, 100, 50, 200, 150, 1), false);
  s.Frame(kAlice, SolidPicture(64, 48, kRed), 64, 48);
  s.ExpectArea(100, 50, 200, 150, kRed, "fill");
  s.Expect(99, 125, kBackground, "left of the rectangle");
  s.Expect(100, 125, kRed, "first column");
  s.Expect(299, 125, kRed, "last column");
  s.Expect(300, 125, kBackground, "right of the rectangle");
  s.Expect(200, 49, kBackground, "above the rectangle");
  s.Expect(200, 50, kRed, "first row");
  s.Expect(200, 199, kRed, "last row");
  s.Expect(200, 200, kBackground, "below the rectangle");
  s.Checkpoint("fill");
}

void PlayFit(Scene& s) {
  // 4:3 into 16:9: 480 x 360 at x = 80, two bars of 80 columns.
  s.Set(kAlice, Full(RenderMode::Fit, 1), false);
  s.Frame(kAlice, SolidPicture(320, 240, kGreen), 320, 240);
  s.Expect(4, 180, kBackground, "left bar");
  s.Expect(79, 180, kBackground, "left bar, last column");
  s.Expect(80, 180, kGreen, "picture, first column");
  s.Expect(559, 180, kGreen, "picture, last column");
  s.Expect(560, 180, kBackground, "right bar, first column");
  s.Expect(635, 180, kBackground, "right bar");
  s.Expect(40, 4, kBackground, "left bar, top");
  s.Expect(600, 355, kBackground, "right bar, bottom");
  s.ExpectArea(80, 0, 480, 360, kGreen, "picture");
  s.Checkpoint("fit");
}

void PlayOverlap(Scene& s) {
  // Declared in the opposite order of their z_order.
  s.Set(kBob, Own(RenderMode::Fill, 200, 100, 300, 200, 2), false);
  s.Set(kAlice, Own(RenderMode::Fill, 50, 50, 300, 200, 1), false);
  s.Frame(kBob, SolidPicture(64, 48, kBlue), 64, 48);
  s.SettleNewDevice();
  s.Frame(kAlice, SolidPicture(64, 48, kRed), 64, 48);
  s.view()->RemoveSubview("nobody", 0, true);
  s.ExpectArea(200, 100, 150, 150, kBlue, "overlap, bob above");
  s.Expect(100, 100, kRed, "alice alone");
  s.Expect(450, 270, kBlue, "bob alone");
  s.Expect(600, 320, kBackground, "background");
  s.Checkpoint("bob-above");

  s.Set(kAlice, Own(RenderMode::Fill, 50, 50, 300, 200, 3), true);
  s.ExpectArea(200, 100, 150, 150, kRed, "overlap, alice raised");
  s.Expect(100, 100, kRed, "alice alone");
  s.Expect(450, 270, kBlue, "bob alone");
  s.Checkpoint("alice-raised");
}

void PlayPictureInPicture(Scene& s) {
  s.Set(kAlice, Full(RenderMode::Fill, 0), false);
  s.Frame(kAlice, SolidPicture(320, 180, kGreen), 320, 180);
  s.Set(kCarol, Own(RenderMode::Fill, 440, 240, 160, 90, 1), true);
  // Heights here are multiples of 4: Wine's YV12 conversion tints the edge
  // rows of a picture whose chroma height is odd (160 x 90 does, 160 x 88
  // does not).
  s.ComposedFrame(kCarol, SolidPicture(160, 88, kRed), 160, 88);
  s.ExpectArea(440, 240, 160, 90, kRed, "small view");
  s.Expect(4, 4, kGreen, "full view, top left");
  s.Expect(320, 180, kGreen, "full view, centre");
  s.Expect(635, 355, kGreen, "full view, bottom right");
  s.Expect(436, 285, kGreen, "full view left of the small view");
  s.Expect(520, 335, kGreen, "full view below the small view");
  s.Checkpoint("picture-in-picture");
}

void PlayOtherRenderModes(Scene& s) {
  SubviewLayout mode3 = Own(RenderMode::Fill, 40, 40, 200, 150, 1);
  mode3.render_mode = static_cast<RenderMode>(3);
  SubviewLayout mode0 = Full(RenderMode::Fill, 2);
  mode0.render_mode = static_cast<RenderMode>(0);
  s.Set(kAlice, mode3, false);
  s.Set(kBob, mode0, false);
  s.Set(kCarol, Own(RenderMode::Fill, 400, 200, 160, 120, 3), false);
  s.Frame(kAlice, SolidPicture(64, 48, kRed), 64, 48);
  s.Frame(kBob, SolidPicture(64, 48, kYellow), 64, 48);
  s.ComposedFrame(kCarol, SolidPicture(64, 48, kBlue), 64, 48);
  s.view()->RemoveSubview("nobody", 0, true);
  s.ExpectArea(40, 40, 200, 150, kBackground, "mode 3 area");
  s.Expect(1, 1, kBackground, "origin (mode 0 full view)");
  s.Expect(320, 100, kBackground, "mode 0 full view");
  s.ExpectArea(400, 200, 160, 120, kBlue, "Fill sub-view");
  s.Checkpoint("modes-0-and-3-unseen");
}

// The quadrants of QuadrantPicture after each rotation code, in the order
// top left, top right, bottom left, bottom right.
struct TurnedQuadrants {
  Yuv top_left, top_right, bottom_left, bottom_right;
};
constexpr TurnedQuadrants kTurned[4] = {
    {kRed, kGreen, kBlue, kYellow},   // 0: as sent
    {kBlue, kRed, kYellow, kGreen},   // 1: quarter turn clockwise
    {kBlue, kYellow, kRed, kGreen},   // 2: rows in reverse order
    {kGreen, kYellow, kRed, kBlue},   // 3: quarter turn counter-clockwise
};

void ExpectQuadrants(Scene& s, int x, int y, int width, int height,
                     std::uint32_t code, const std::string& label) {
  const TurnedQuadrants& q = kTurned[code];
  const int half_w = width / 2;
  const int half_h = height / 2;
  s.ExpectArea(x, y, half_w, half_h, q.top_left, label + " top-left");
  s.ExpectArea(x + half_w, y, half_w, half_h, q.top_right,
               label + " top-right");
  s.ExpectArea(x, y + half_h, half_w, half_h, q.bottom_left,
               label + " bottom-left");
  s.ExpectArea(x + half_w, y + half_h, half_w, half_h, q.bottom_right,
               label + " bottom-right");
}

void PlayRotation(Scene& s, std::uint32_t code) {
  // A 16:9 picture in full view, Fit: codes 0 and 2 fill the window; codes 1
  // and 3 give a 180 x 320 picture, 202 x 360 at x = 219 between two bars.
  s.Set(kAlice, Full(RenderMode::Fit, 1), false);
  s.Frame(kAlice, QuadrantPicture(320, 180), 320, 180, code);
  const std::string label = "code " + std::to_string(code);
  if (code == 1 || code == 3) {
    ExpectQuadrants(s, 219, 0, 202, 360, code, label);
    s.Expect(100, 180, kBackground, "left bar");
    s.Expect(540, 180, kBackground, "right bar");
  } else {
    ExpectQuadrants(s, 0, 0, 640, 360, code, label);
  }
  s.Checkpoint("turned");
}

void PlayReleaseResources(Scene& s) {
  s.Set(kAlice, Own(RenderMode::Fill, 20, 20, 280, 320, 1), false);
  // 320 x 180 turned clockwise: 180 x 320, fitted 180 x 320 at x = 390.
  s.Set(kBob, Own(RenderMode::Fit, 340, 20, 280, 320, 2), false);
  s.Frame(kAlice, SolidPicture(64, 48, kRed), 64, 48);
  s.ComposedFrame(kBob, QuadrantPicture(320, 180), 320, 180, 1);
  s.ExpectArea(20, 20, 280, 320, kRed, "alice");
  ExpectQuadrants(s, 390, 20, 180, 320, 1, "bob");
  s.Expect(360, 180, kBackground, "bob's left bar");
  s.Checkpoint("before-release");

  s.view()->ReleaseResources();
  // A new background proves that the refresh drew; no frame follows.
  s.view()->SetBackgroundColor(kOtherBackground);
  s.view()->RemoveSubview("nobody", 0, true);
  s.ExpectArea(20, 20, 280, 320, kRed, "alice back");
  ExpectQuadrants(s, 390, 20, 180, 320, 1, "bob back");
  s.Expect(360, 180, kOtherBackground, "bob's left bar");
  s.Expect(600, 180, kOtherBackground, "bob's right bar");
  s.Expect(10, 10, kOtherBackground, "background");
  s.Checkpoint("refreshed-after-release");
}

void PlayRemoveSubview(Scene& s) {
  s.Set(kAlice, Own(RenderMode::Fill, 40, 40, 200, 150, 1), false);
  s.Set(kBob, Own(RenderMode::Fill, 360, 160, 200, 150, 2), false);
  s.Frame(kAlice, SolidPicture(64, 48, kRed), 64, 48);
  s.ComposedFrame(kBob, SolidPicture(64, 48, kBlue), 64, 48);
  s.ExpectArea(40, 40, 200, 150, kRed, "alice");
  s.ExpectArea(360, 160, 200, 150, kBlue, "bob");
  s.Checkpoint("both");

  s.view()->RemoveSubview(kAlice.identifier, kAlice.source_type, true);
  s.ExpectArea(40, 40, 200, 150, kBackground, "where alice was");
  s.ExpectArea(360, 160, 200, 150, kBlue, "bob");
  s.Checkpoint("alice-removed");
}

void PlayFrameStream(Scene& s) {
  s.Set(kAlice, Own(RenderMode::Fill, 0, 0, 320, 360, 1), false);
  s.Set(kBob, Own(RenderMode::Fill, 320, 0, 320, 360, 2), false);
  const Yuv cycle[] = {kRed, kGreen, kBlue, kCyan};
  std::vector<std::uint8_t> pictures[4];
  for (int i = 0; i < 4; ++i) pictures[i] = SolidPicture(160, 120, cycle[i]);
  // Faster than the 33 ms limit: most frames are only uploaded.
  for (int i = 0; i < 60; ++i) {
    s.Frame(kAlice, pictures[i % 4], 160, 120);
    s.Frame(kBob, pictures[(i + 1) % 4], 160, 120);
    PumpFor(10);
  }
  // Bob's last frame right after a pass is only uploaded; alice's last one,
  // more than 33 ms later, composes and shows both.
  s.ComposedFrame(kAlice, SolidPicture(160, 120, kMagenta), 160, 120);
  s.Frame(kBob, SolidPicture(160, 120, kWhite), 160, 120);
  s.ComposedFrame(kAlice, SolidPicture(160, 120, kYellow), 160, 120);
  s.ExpectArea(0, 0, 320, 360, kYellow, "alice's last frame");
  s.ExpectArea(320, 0, 320, 360, kWhite, "bob's last frame");
  s.Checkpoint("last-frames");
}

void PlayMove(Scene& s) {
  s.Set(kAlice, Own(RenderMode::Fill, 40, 40, 160, 120, 1), false);
  s.Frame(kAlice, SolidPicture(64, 48, kRed), 64, 48);
  s.ExpectArea(40, 40, 160, 120, kRed, "old place");
  s.ExpectArea(400, 200, 160, 120, kBackground, "new place");
  s.Checkpoint("before-move");

  s.Set(kAlice, Own(RenderMode::Fill, 400, 200, 160, 120, 1), true);
  s.ExpectArea(40, 40, 160, 120, kBackground, "old place");
  s.ExpectArea(400, 200, 160, 120, kRed, "new place, last picture");
  s.Checkpoint("moved");

  s.ComposedFrame(kAlice, SolidPicture(64, 48, kGreen), 64, 48);
  s.ExpectArea(40, 40, 160, 120, kBackground, "old place");
  s.ExpectArea(400, 200, 160, 120, kGreen, "new place, new frame");
  s.Checkpoint("new-frame-at-new-place");
}

void PlayCheckD3D(Scene& s) {
  // Before any view exists, and again once a success is remembered.
  const bool first = AVAPI_CheckD3DOK();
  const bool second = AVAPI_CheckD3DOK();
  s.Figure("check_d3d_first", first ? 1 : 0);
  s.Figure("check_d3d_second", second ? 1 : 0);
  if (!first || !second) s.Fail("AVAPI_CheckD3DOK answered false");
  s.Set(kAlice, Full(RenderMode::Fill, 1), false);
  s.Frame(kAlice, SolidPicture(64, 48, first ? kGreen : kRed), 64, 48);
  s.ExpectArea(0, 0, 640, 360, kGreen, "drawn after a true answer");
  s.Checkpoint("check-d3d");
}

// In a 32-bit process a data_size of 2 GiB or more cannot be kept:
// std::length_error leaves DrawFrame, reaches this catch, and the picture
// shown stays until the next frame replaces it. (A 64-bit process holds any
// data_size; there the scene shows the two pictures only.)
void PlayLengthError(Scene& s) {
  const auto red = SolidPicture(64, 48, kRed);
  s.Set(kAlice, Full(RenderMode::Fill, 1), false);
  s.ComposedFrame(kAlice, red, 64, 48);
  if (sizeof(void*) == 4) {
    VideoFrame frame{};
    frame.identifier = kAlice.identifier;
    frame.source_type = kAlice.source_type;
    frame.width = 64;
    frame.height = 48;
    frame.data_size = 0xFFFFFFF0u;
    frame.data = red.data();
    PumpFor(40);
    bool caught = false;
    try {
      s.view()->DrawFrame(&frame);
    } catch (const std::length_error&) {
      caught = true;
    }
    if (!caught) s.Fail("DrawFrame of 4 GiB did not throw std::length_error");
  }
  s.ExpectArea(0, 0, 640, 360, kRed, "the last picture");
  s.Checkpoint("after-the-exception");
  s.ComposedFrame(kAlice, SolidPicture(64, 48, kGreen), 64, 48);
  s.ExpectArea(0, 0, 640, 360, kGreen, "the next picture");
  s.Checkpoint("next-frame");
}

void PlayClip(Scene& s) {
  // Left half red, right half blue, 320 wide at x = -100: red shows in
  // columns 0..59, blue in 60..219.
  s.Set(kAlice, Own(RenderMode::Fill, -100, 60, 320, 240, 1), false);
  s.Frame(kAlice, MakePicture(320, 240, [](int x, int) {
            return x < 160 ? kRed : kBlue;
          }), 320, 240);
  // Top half green, bottom half yellow, 180 high at y = -60: green shows in
  // rows 0..29, yellow in 30..119.
  s.Set(kBob, Own(RenderMode::Fill, 400, -60, 200, 180, 2), false);
  s.ComposedFrame(kBob, MakePicture(200, 180, [](int, int y) {
                    return y < 90 ? kGreen : kYellow;
                  }), 200, 180);
  s.Expect(3, 180, kRed, "left part, cut off");
  s.Expect(54, 180, kRed, "left part, near its end");
  s.Expect(66, 180, kBlue, "right part, near its start");
  s.Expect(214, 180, kBlue, "right part, near its end");
  s.Expect(226, 180, kBackground, "right of the sub-view");
  s.Expect(500, 3, kGreen, "top part, cut off");
  s.Expect(500, 24, kGreen, "top part, near its end");
  s.Expect(500, 36, kYellow, "bottom part, near its start");
  s.Expect(500, 114, kYellow, "bottom part, near its end");
  s.Expect(500, 126, kBackground, "below the sub-view");
  s.Checkpoint("clipped");
}

// Four 640 x 480 streams, each with a bar moving across its top rows, for
// 660 ticks of 30 fps (22 s on a machine that keeps up): the working set
// from the 150th tick (5 s) to the end grows by less than 1 MiB. That is
// judged when the machine kept up, the ticks from the 150th to the end at
// 20 a second or more. The platform's own growth depends on the pace
// (measured, in MiB: 0.55 to 0.62 at 21 to 30 ticks a second, 0.74 at 20,
// 0.8 to 1.3 at 6 to 12 in the 64-bit build; 0.37 to 0.43 at 18 to 30 and
// 0.66 at 10 in the 32-bit one; 1.25 and 1.35 where late ticks came back to
// back to catch up, as they no longer do). Below that pace the scene cannot judge and
// says so, and the harness plays it again; a soak that can no longer keep
// up stops there.
void PlaySoak(Scene& s) {
  constexpr int kWidth = 640;
  constexpr int kHeight = 480;
  constexpr long kTicks = 660;
  constexpr long kBaselineTick = 150;
  constexpr long kSampleTicks = 150;
  constexpr double kFrameMs = 1000.0 / 30.0;
  constexpr double kKeptUpPerSecond = 20;
  constexpr double kKeptUpMs = 1000.0 / kKeptUpPerSecond;
  constexpr std::uint64_t kAllowedGrowth = 1 << 20;
  const Key keys[4] = {kAlice, kBob, kCarol, kDave};
  const Yuv colours[4] = {kRed, kGreen, kBlue, kYellow};
  std::vector<std::uint8_t> base[4];
  std::vector<std::uint8_t> frame[4];
  for (int i = 0; i < 4; ++i) {
    const int x = (i % 2) * 320;
    const int y = (i / 2) * 180;
    s.Set(keys[i], Own(RenderMode::Fill, x, y, 320, 180, i), false);
    base[i] = SolidPicture(kWidth, kHeight, colours[i]);
    frame[i] = base[i];
    s.ExpectArea(x, y + 90, 320, 90, colours[i], "stream " + std::to_string(i));
  }

  const double start = NowMs();
  double next = start;
  double baseline_at = 0;
  std::uint64_t working_set_at_baseline = 0;
  std::vector<std::uint64_t> samples;
  long frames = 0;
  long tick = 0;
  bool behind = false;
  for (; tick < kTicks; ++tick) {
    if (tick >= kBaselineTick && (tick - kBaselineTick) % kSampleTicks == 0) {
      // The baseline first; later samples show a trend.
      const std::uint64_t bytes = WorkingSetBytes();
      if (working_set_at_baseline == 0) {
        working_set_at_baseline = bytes;
        baseline_at = NowMs();
      }
      samples.push_back(bytes);
    }
    // Too slow to keep up by the end, before or after the baseline.
    behind = tick < kBaselineTick
                 ? NowMs() - start > kTicks * kKeptUpMs
                 : NowMs() - baseline_at > (kTicks - kBaselineTick) * kKeptUpMs;
    if (behind) break;
    const int bar = static_cast<int>((tick * 8) % (kWidth - 32));
    for (int i = 0; i < 4; ++i) {
      // Restore the last bar's columns, then draw the new bar (luma only).
      std::memcpy(frame[i].data(), base[i].data(),
                  static_cast<std::size_t>(kWidth) * kHeight / 4);
      for (int row = 0; row < kHeight / 4; ++row) {
        std::memset(frame[i].data() + row * kWidth + bar, 235, 32);
      }
      s.Frame(keys[i], frame[i], kWidth, kHeight);
      ++frames;
    }
    // A late tick moves the next one on, as a camera drops the frames it
    // missed: ticks never come back to back to catch up, which would hand
    // the platform frames faster than it shows them.
    next = std::max(next + kFrameMs, NowMs());
    while (NowMs() < next) {
      PumpMessages();
      Sleep(1);
    }
  }
  const double end = NowMs();
  const double seconds = (end - start) / 1000.0;
  const double judged_per_second =
      baseline_at > 0 && tick > kBaselineTick
          ? 1000.0 * (tick - kBaselineTick) / (end - baseline_at)
          : 0;
  const std::uint64_t working_set_at_end = WorkingSetBytes();
  const std::int64_t growth = static_cast<std::int64_t>(working_set_at_end) -
                              static_cast<std::int64_t>(working_set_at_baseline);
  s.Figure("soak_seconds", seconds);
  s.Figure("soak_frames", static_cast<double>(frames));
  s.Figure("soak_frames_per_second_per_stream", frames / 4.0 / seconds);
  s.Figure("soak_judged_ticks_per_second", judged_per_second);
  s.Figure("working_set_at_5s_bytes", static_cast<double>(working_set_at_baseline));
  s.Figure("working_set_at_end_bytes", static_cast<double>(working_set_at_end));
  s.Figure("working_set_growth_bytes", static_cast<double>(growth));
  std::string trend;
  for (std::uint64_t bytes : samples) {
    trend += " " + std::to_string(bytes / 1024);
  }
  Line("note working set KiB every 150 ticks from the 150th:%s", trend.c_str());
  if (behind || judged_per_second < kKeptUpPerSecond) {
    char reason[160];
    std::snprintf(reason, sizeof(reason),
                  "the machine did not keep up (%.0f of 30 fps; %ld of %ld"
                  " ticks in %.0f s)",
                  baseline_at > 0 ? judged_per_second
                                  : 1000.0 * tick / (end - start),
                  tick, kTicks, seconds);
    s.Unjudged(reason);
    return;
  }
  if (working_set_at_baseline == 0 || working_set_at_end == 0) {
    s.Fail("GetProcessMemoryInfo gave no working set");
  } else if (growth >= static_cast<std::int64_t>(kAllowedGrowth)) {
    s.Fail("working set grew by " + std::to_string(growth) +
           " bytes (limit 1048576)");
  }
  // What a host's WM_PAINT would do: the stream has ended, and on a busy
  // machine the window may have been exposed after its last pass.
  PumpFor(100);
  s.view()->RemoveSubview("nobody", 0, true);
  s.Checkpoint("after-soak");
}

const SceneEntry kScenes[] = {
    {"background-only", PlayBackground},
    {"fill", PlayFill},
    {"fit-two-bars", PlayFit},
    {"overlap-z-order", PlayOverlap},
    {"picture-in-picture", PlayPictureInPicture},
    {"rotate-0", [](Scene& s) { PlayRotation(s, 0); }},
    {"rotate-1", [](Scene& s) { PlayRotation(s, 1); }},
    {"rotate-2", [](Scene& s) { PlayRotation(s, 2); }},
    {"rotate-3", [](Scene& s) { PlayRotation(s, 3); }},
    {"other-render-modes", PlayOtherRenderModes},
    {"release-resources", PlayReleaseResources},
    {"remove-subview", PlayRemoveSubview},
    {"frame-stream", PlayFrameStream},
    {"move-subview", PlayMove},
    {"check-d3d-ok", PlayCheckD3D},
    {"clip-outside-back-buffer", PlayClip},
    {"length-error", PlayLengthError},
    {"soak", PlaySoak},
};

}  // namespace

int main(int argc, char** argv) {
  return wine_host::RunSceneHost(argc, argv, kScenes,
                                 sizeof(kScenes) / sizeof(kScenes[0]));
}
