// What the C interface (vurozizi3r_c.dll on Wine's own d3d9.dll) draws with
// and over the pictures, pixel by pixel: every scene plays once in the
// shader path and once in the surface path (a view of its own each), checks
// what vz_snapshot reads against colours computed from the picture's own
// colour in that path (read first without the decoration), and names the
// same points, with the same colours, for the harness to find on the screen.
//
//  - deco-overlay-alpha: a premultiplied overlay of a 50 % white ring, a
//    transparent and an opaque part over a picture, and the same over the
//    background as a view overlay: each edge's outermost and innermost
//    pixel and its neighbour, within 4 of the computed blend.
//  - deco-overlay-moves: two overlays of a sub-view, in id order, moving
//    with it through vz_set_subview (refresh), lying under a sub-view above
//    it, gone with it; view overlays above both tiles, the gap between them
//    and a sub-view's overlay.
//  - deco-borders: borders of 1, 2 and 8 pixels, opaque and translucent, in
//    Fill and in Fit both ways: on each side the outermost and innermost
//    border pixel, the first picture pixel and the pixel outside, and the
//    corners (a translucent corner blended once).
//  - deco-highlight: a border switched between four tiles 30 times a second
//    by vz_set_subview_style with refresh and no frame, checked half way and
//    at the end.
//  - deco-placeholder: opaque, translucent and transparent placeholders
//    before the first frame, a border around one, the pictures, the
//    placeholders again after vz_clear_picture (a Fit tile's whole area),
//    the pictures back after a new frame.
//  - deco-crops: a picture of four quadrants in every rotation code, plain
//    and mirrored, cropped to one quadrant that fills its tile; crops of
//    other aspects in Fit tiles, turned and not; the whole picture beside
//    them, for its own edges.
//  - deco-corners: corners of radius 0, 8 and 24: the background in the
//    corner, every pixel of each corner's square against the part of it the
//    arc covers, an icon clipped with its tile, a border that follows the
//    arc.
//  - deco-corner-border: a rounded tile's border along the arc by coverage,
//    and an icon over the border inside the arc as along the straight edge.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "host_support.h"
#include "scene.h"
#include "vurozizi3r/vurozizi3r_c.h"
#include "yuv_reference.h"

namespace {

using namespace wine_host;

// The goal for a computed blend, per channel.
constexpr int kBlendTolerance = 4;
// A uniform picture's colour against the conversion of its path: the
// textbook equations in the shader path, Wine's full-range BT.601 in the
// surface path (measured 1 off it by the colour scenes).
constexpr int kShaderPictureTolerance = 2;
constexpr int kSurfacePictureTolerance = 4;

struct Path {
  std::int32_t path;
  const char* name;
};
const Path kPaths[] = {{VZ_PATH_SHADER, "shader"}, {VZ_PATH_SURFACE, "surface"}};

// A red of the middle of the range (about 200, 40, 40 in either path), so
// that a blend too strong or too weak shows in every channel.
constexpr Yuv kMidRed{91, 104, 198};

std::string Describe(Rgb c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

int Deviation(Rgb a, Rgb b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

Rgb RgbOf(std::uint32_t argb) {
  return {static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
          static_cast<int>(argb & 0xFF)};
}

int RoundedChannel(double value) { return static_cast<int>(std::lround(value)); }

// A colour of straight alpha (a border, a placeholder) over `under`.
Rgb Blend(Rgb over, int alpha, Rgb under) {
  const auto mix = [alpha](int o, int u) { return RoundedChannel((o * alpha + u * (255.0 - alpha)) / 255.0); };
  return {mix(over.r, under.r), mix(over.g, under.g), mix(over.b, under.b)};
}

// A premultiplied colour (an overlay's) over `under`: ONE, INVSRCALPHA.
Rgb PremultipliedOver(Rgb over, int alpha, Rgb under) {
  const auto mix = [alpha](int o, int u) {
    return std::min(255, RoundedChannel(o + u * (255.0 - alpha) / 255.0));
  };
  return {mix(over.r, under.r), mix(over.g, under.g), mix(over.b, under.b)};
}

// What a uniform picture of `colour`, width x height as sent, shows as in
// a path, with a sub-view's default colour (VZ_MATRIX_AUTO, limited).
Rgb PictureColour(std::int32_t path, Yuv colour, int width, int height) {
  if (path == VZ_PATH_SURFACE) return ShownAs(colour);
  return Converted(colour, ResolvedMatrix(VZ_MATRIX_AUTO, width, height), VZ_RANGE_LIMITED);
}

int PictureTolerance(std::int32_t path) {
  return path == VZ_PATH_SURFACE ? kSurfacePictureTolerance : kShaderPictureTolerance;
}

void Must(Scene& s, vz_result result, const std::string& what) {
  if (result != VZ_OK) s.Fail(what + " answered " + vz_result_text(result));
}

// --- Pictures and overlays -----------------------------------------------------

// A packed I420 picture and the frame that hands it over.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bytes;

  vz_frame Frame(std::int32_t rotation = VZ_ROTATE_0) const {
    vz_frame frame{};
    frame.format = VZ_FORMAT_I420;
    frame.width = width;
    frame.height = height;
    frame.rotation = rotation;
    const std::size_t luma = static_cast<std::size_t>(width) * height;
    frame.planes[0] = bytes.data();
    frame.planes[1] = bytes.data() + luma;
    frame.planes[2] = bytes.data() + luma + luma / 4;
    frame.strides[0] = width;
    frame.strides[1] = width / 2;
    frame.strides[2] = width / 2;
    return frame;
  }
};

Picture Solid(int width, int height, Yuv colour) {
  return {width, height, SolidPicture(width, height, colour)};
}

// B, G, R, A bytes, premultiplied, rows packed.
struct OverlayImage {
  std::uint32_t width;
  std::uint32_t height;
  std::vector<std::uint8_t> bgra;

  OverlayImage(std::uint32_t w, std::uint32_t h) : width(w), height(h), bgra(std::size_t{w} * h * 4, 0) {}
  // Fills [x0, x1) x [y0, y1) with the premultiplied colour.
  void Fill(int x0, int y0, int x1, int y1, Rgb premultiplied, int alpha) {
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        std::uint8_t* p = &bgra[(static_cast<std::size_t>(y) * width + x) * 4];
        p[0] = static_cast<std::uint8_t>(premultiplied.b);
        p[1] = static_cast<std::uint8_t>(premultiplied.g);
        p[2] = static_cast<std::uint8_t>(premultiplied.r);
        p[3] = static_cast<std::uint8_t>(alpha);
      }
    }
  }
};

OverlayImage SolidOverlay(std::uint32_t width, std::uint32_t height, Rgb premultiplied, int alpha) {
  OverlayImage image(width, height);
  image.Fill(0, 0, static_cast<int>(width), static_cast<int>(height), premultiplied, alpha);
  return image;
}

// --- Tiles -----------------------------------------------------------------------

struct Tile {
  std::string key;
  RECT area;
  std::int32_t mode = VZ_RENDER_FILL;

  const char* k() const { return key.data(); }
  std::uint32_t n() const { return static_cast<std::uint32_t>(key.size()); }
  int width() const { return area.right - area.left; }
  int height() const { return area.bottom - area.top; }
  POINT centre() const { return POINT{(area.left + area.right) / 2, (area.top + area.bottom) / 2}; }
};

Tile MakeTile(const std::string& key, int x, int y, int width, int height,
              std::int32_t mode = VZ_RENDER_FILL) {
  return Tile{key, RECT{x, y, x + width, y + height}, mode};
}

void Place(Scene& s, vz_view* view, const Tile& tile, std::uint32_t z, std::int32_t refresh = 0) {
  const vz_layout layout{tile.mode, 0, tile.area.left, tile.area.top,
                         static_cast<std::uint32_t>(tile.width()),
                         static_cast<std::uint32_t>(tile.height()), z};
  const vz_result result = vz_set_subview(view, tile.k(), tile.n(), 1, &layout, refresh);
  Must(s, result, "vz_set_subview " + tile.key);
}

void Draw(Scene& s, vz_view* view, const Tile& tile, const Picture& picture,
          std::int32_t rotation = VZ_ROTATE_0) {
  const vz_frame frame = picture.Frame(rotation);
  const vz_result result = vz_draw_frame(view, tile.k(), tile.n(), 1, &frame);
  Must(s, result, "vz_draw_frame " + tile.key);
}

void Style(Scene& s, vz_view* view, const Tile& tile, std::uint32_t border_argb,
           std::uint32_t border_width, std::uint32_t placeholder_argb, std::int32_t refresh = 0,
           std::uint32_t corner_radius = 0) {
  const vz_tile_style style{sizeof(vz_tile_style), border_argb, border_width, corner_radius,
                            placeholder_argb};
  Must(s, vz_set_subview_style(view, tile.k(), tile.n(), 1, &style, refresh),
       "vz_set_subview_style " + tile.key);
}

void SetOverlay(Scene& s, vz_view* view, const Tile* tile, std::uint32_t id,
                const OverlayImage& image, int x, int y, std::int32_t refresh = 0) {
  const vz_result result =
      vz_set_overlay(view, tile != nullptr ? tile->k() : nullptr, tile != nullptr ? tile->n() : 0, 1,
                     id, image.bgra.data(), static_cast<std::int32_t>(image.width * 4), image.width,
                     image.height, x, y, refresh);
  Must(s, result, "vz_set_overlay " + (tile != nullptr ? tile->key : std::string("(view)")) + " " +
                      std::to_string(id));
}

// Every picture taken has been presented: vz_poll until nothing waits.
void PollUntilShown(Scene& s, vz_view* view) {
  for (int i = 0; i < 100; ++i) {
    std::int32_t next_ms = -1;
    Must(s, vz_poll(view, &next_ms), "vz_poll");
    if (next_ms < 0) return;
    PumpFor(std::max(1, static_cast<int>(next_ms)));
  }
  s.Fail("vz_poll still had a picture waiting after 100 calls");
}

// A pass the harness can see: on a new device Wine may lose the first
// presents, so the message loop runs and the view presents once more.
void RefreshSeen(Scene& s, vz_view* view) {
  Must(s, vz_refresh(view), "vz_refresh");
  PumpFor(100);
  Must(s, vz_refresh(view), "vz_refresh");
}

vz_stats StatsOf(vz_view* view) {
  vz_stats stats{};
  stats.struct_size = sizeof stats;
  vz_get_stats(view, &stats);
  return stats;
}

vz_subview_stats StatsOf(vz_view* view, const Tile& tile) {
  vz_subview_stats stats{};
  stats.struct_size = sizeof stats;
  vz_get_subview_stats(view, tile.k(), tile.n(), 1, &stats);
  return stats;
}

// --- Judging -----------------------------------------------------------------------

struct Snapshot {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bgra;
  Rgb At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {-1000, -1000, -1000};
    const std::uint8_t* p = &bgra[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[2], p[1], p[0]};
  }
};

// Checks points of one path's view: each against the last snapshot now and
// handed to the harness as an expected point of the screen at the next
// checkpoint, within the same tolerance. Keeps, per group of points, how
// far the snapshot was from the computed colours.
class Judge {
 public:
  Judge(Scene& s, vz_view* view, const Path& path) : s_(s), view_(view), path_(path) {}

  Scene& scene() { return s_; }
  vz_view* view() const { return view_; }
  std::int32_t path() const { return path_.path; }
  std::string name(const std::string& what) const { return std::string(path_.name) + " " + what; }
  const Snapshot& shot() const { return shot_; }

  // The view's client area through vz_snapshot; false (with a failure) when
  // the call fails or a fourth byte is not 255.
  bool Shoot(const std::string& what) {
    shot_.width = s_.width();
    shot_.height = s_.height();
    shot_.bgra.assign(static_cast<std::size_t>(shot_.width) * shot_.height * 4, 0);
    const vz_result result = vz_snapshot(view_, shot_.bgra.data(), shot_.width * 4,
                                         static_cast<std::uint32_t>(shot_.width),
                                         static_cast<std::uint32_t>(shot_.height));
    shot_ok_ = result == VZ_OK;
    if (!shot_ok_) {
      s_.Fail(name(what) + ": vz_snapshot answered " + vz_result_text(result));
      return false;
    }
    for (std::size_t i = 3; i < shot_.bgra.size(); i += 4) {
      if (shot_.bgra[i] != 255) {
        s_.Fail(name(what) + ": a snapshot pixel's fourth byte is not 255");
        shot_ok_ = false;
        return false;
      }
    }
    return true;
  }

  // A point that must show `expected` within `tolerance`, in the snapshot
  // just taken and on the screen at the next checkpoint.
  void Point(int x, int y, Rgb expected, int tolerance, const std::string& group,
             const std::string& label) {
    if (tolerance != tolerance_) {
      s_.Tolerance(tolerance);
      tolerance_ = tolerance;
    }
    const std::string full = std::string(path_.name) + "/" + group + "/" + label;
    s_.Expect(x, y, expected, full);
    if (!shot_ok_) return;
    const Rgb seen = shot_.At(x, y);
    const int deviation = Record(group, label, x, y, seen, expected);
    if (deviation > tolerance && ++printed_ <= 12) {
      s_.Fail(name("snapshot: ") + group + "/" + label + " at (" + std::to_string(x) + ", " +
              std::to_string(y) + ") is " + Describe(seen) + ", expected " + Describe(expected) +
              " within " + std::to_string(tolerance));
    }
  }

  // A point whose colour may be a mix (an edge sampled bilinearly) but must
  // lie nearer palette[want] than any other colour of the palette, in the
  // snapshot (unless not `judged`: then only its difference is kept); the
  // screen must show what the snapshot shows there.
  void Nearest(int x, int y, const std::vector<Rgb>& palette, std::size_t want,
               const std::string& group, const std::string& label, bool judged = true) {
    if (!shot_ok_) return;
    const Rgb seen = shot_.At(x, y);
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < palette.size(); ++i) {
      if (Deviation(seen, palette[i]) < Deviation(seen, palette[nearest])) nearest = i;
    }
    if (Deviation(seen, palette[nearest]) == Deviation(seen, palette[want])) nearest = want;
    Record(group, label, x, y, seen, palette[want]);
    if (judged && nearest != want && ++printed_ <= 12) {
      s_.Fail(name("snapshot: ") + group + "/" + label + " at (" + std::to_string(x) + ", " +
              std::to_string(y) + ") is " + Describe(seen) + ", nearer " + Describe(palette[nearest]) +
              " than " + Describe(palette[want]));
    }
    if (tolerance_ != 0) {
      s_.Tolerance(0);
      tolerance_ = 0;
    }
    s_.Expect(x, y, seen, std::string(path_.name) + "/" + group + "/" + label + " as in the snapshot");
  }

  // Keeps a point's difference in its group; answers it.
  int Record(const std::string& group, const std::string& label, int x, int y, Rgb seen,
             Rgb expected) {
    const int deviation = Deviation(seen, expected);
    Group& g = GroupNamed(group);
    ++g.points;
    if (deviation > g.largest) {
      g.largest = deviation;
      g.worst = label + " at (" + std::to_string(x) + ", " + std::to_string(y) + ") " +
                Describe(seen) + " for " + Describe(expected);
    }
    return deviation;
  }

  // The screen: the points named since the last one, checked by the harness.
  void Screen(const std::string& checkpoint) {
    s_.Checkpoint((std::string(path_.name) + "-" + checkpoint).c_str());
    tolerance_ = 24;  // the harness's own after a checkpoint
  }

  // The largest difference of each group, as notes.
  void Report() {
    for (const Group& g : groups_) {
      s_.Note(std::string(path_.name) + " path, " + g.name + ": " + std::to_string(g.points) +
              " points, largest difference " + std::to_string(g.largest) +
              (g.largest > 0 ? " (" + g.worst + ")" : ""));
    }
  }

  int Largest(const std::string& group) {
    return GroupNamed(group).largest;
  }

 private:
  struct Group {
    std::string name;
    int points = 0;
    int largest = 0;
    std::string worst;
  };
  Group& GroupNamed(const std::string& group) {
    for (Group& g : groups_) {
      if (g.name == group) return g;
    }
    groups_.push_back(Group{group, 0, 0, {}});
    return groups_.back();
  }

  Scene& s_;
  vz_view* view_;
  Path path_;
  Snapshot shot_;
  bool shot_ok_ = false;
  int tolerance_ = 24;
  int printed_ = 0;
  std::vector<Group> groups_;
};

// Plays `body` once per path, each in a view of its own (made and destroyed
// in turn, so that a 32-bit process holds one device at a time).
template <typename Body>
void InBothPaths(Scene& s, Body body) {
  for (const Path& path : kPaths) {
    vz_view* view = nullptr;
    Must(s, vz_create(&view), "vz_create");
    if (view == nullptr) return;
    Must(s, vz_set_draw_path(view, path.path), "vz_set_draw_path");
    Must(s, vz_attach_window(view, s.window()), "vz_attach_window");
    Must(s, vz_set_background_color(view, kBackground), "vz_set_background_color");
    Judge judge(s, view, path);
    body(judge);
    const std::uint32_t drawn = StatsOf(view).draw_path;
    if (drawn != static_cast<std::uint32_t>(path.path)) {
      s.Fail(std::string(path.name) + " path: vz_stats.draw_path " + std::to_string(drawn));
    }
    judge.Report();
    vz_destroy(view);
  }
}

// The picture's colour at the tile's centre against its path's conversion;
// answers what the snapshot shows there.
Rgb CheckPicture(Judge& j, const Tile& tile, Yuv colour, int width, int height) {
  const POINT c = tile.centre();
  j.Point(c.x, c.y, PictureColour(j.path(), colour, width, height), PictureTolerance(j.path()),
          "picture", tile.key);
  return j.shot().At(c.x, c.y);
}

// --- deco-overlay-alpha -----------------------------------------------------------

constexpr int kRingWidth = 8;
constexpr int kRingOverlayWidth = 64;
constexpr int kRingOverlayHeight = 48;
constexpr Rgb kHalfWhite{128, 128, 128};  // premultiplied, alpha 128
constexpr Rgb kOpaqueGreen{0, 200, 0};

// A 64 x 48 overlay: a ring of 8 pixels of 50 % white (premultiplied 128,
// alpha 128) around a transparent left half and an opaque green right half.
OverlayImage RingOverlay() {
  OverlayImage image(kRingOverlayWidth, kRingOverlayHeight);
  image.Fill(0, 0, kRingOverlayWidth, kRingOverlayHeight, kHalfWhite, 128);
  image.Fill(kRingWidth, kRingWidth, kRingOverlayWidth / 2, kRingOverlayHeight - kRingWidth, {0, 0, 0}, 0);
  image.Fill(kRingOverlayWidth / 2, kRingWidth, kRingOverlayWidth - kRingWidth,
             kRingOverlayHeight - kRingWidth, kOpaqueGreen, 255);
  return image;
}

// The ring overlay at (ox, oy) of the client area over what `before` showed:
// every edge's outermost and innermost pixel and the pixels beside them.
void RingPoints(Judge& j, const Snapshot& before, int ox, int oy, const std::string& over) {
  enum Kind { kOutside, kTransparent, kHalf, kOpaque };
  struct P {
    int x, y;
    Kind kind;
    const char* label;
  };
  const int w = kRingOverlayWidth, h = kRingOverlayHeight, r = kRingWidth, mid = w / 2;
  const P points[] = {
      {-1, h / 2, kOutside, "left/outside"},       {0, h / 2, kHalf, "left/outermost"},
      {r - 1, h / 2, kHalf, "left/innermost"},     {r, h / 2, kTransparent, "left/inside"},
      {w, h / 2, kOutside, "right/outside"},       {w - 1, h / 2, kHalf, "right/outermost"},
      {w - r, h / 2, kHalf, "right/innermost"},    {w - r - 1, h / 2, kOpaque, "right/inside"},
      {20, -1, kOutside, "top/outside"},           {20, 0, kHalf, "top/outermost"},
      {20, r - 1, kHalf, "top/innermost"},         {20, r, kTransparent, "top/inside"},
      {44, r - 1, kHalf, "top-right/innermost"},   {44, r, kOpaque, "top-right/inside"},
      {20, h, kOutside, "bottom/outside"},         {20, h - 1, kHalf, "bottom/outermost"},
      {20, h - r, kHalf, "bottom/innermost"},      {20, h - r - 1, kTransparent, "bottom/inside"},
      {44, h - r, kHalf, "bottom-right/innermost"}, {44, h - r - 1, kOpaque, "bottom-right/inside"},
      {mid - 1, h / 2, kTransparent, "middle/last transparent"},
      {mid, h / 2, kOpaque, "middle/first opaque"},
      {-1, -1, kOutside, "corner/outside"},        {0, 0, kHalf, "corner/top-left"},
      {w - 1, 0, kHalf, "corner/top-right"},       {0, h - 1, kHalf, "corner/bottom-left"},
      {w - 1, h - 1, kHalf, "corner/bottom-right"}, {w, h, kOutside, "corner/outside bottom-right"},
      {4, 4, kHalf, "ring"},                       {16, h / 2, kTransparent, "transparent"},
      {48, h / 2 - 4, kOpaque, "opaque"},
  };
  for (const P& p : points) {
    const int x = ox + p.x, y = oy + p.y;
    const Rgb under = before.At(x, y);
    switch (p.kind) {
      case kOutside:
        j.Point(x, y, under, kBlendTolerance, "beside the overlay over " + over, p.label);
        break;
      case kTransparent:
        j.Point(x, y, under, kBlendTolerance, "transparent part over " + over, p.label);
        break;
      case kHalf:
        j.Point(x, y, PremultipliedOver(kHalfWhite, 128, under), kBlendTolerance,
                "50% white over " + over, p.label);
        break;
      case kOpaque:
        j.Point(x, y, kOpaqueGreen, kBlendTolerance, "opaque part over " + over, p.label);
        break;
    }
  }
}

void PlayOverlayAlpha(Scene& s) {
  InBothPaths(s, [&](Judge& j) {
    vz_view* view = j.view();
    const Tile cam = MakeTile("cam", 40, 40, 320, 240);
    const Picture picture = Solid(160, 120, kMidRed);
    Place(s, view, cam, 1);
    Draw(s, view, cam, picture);
    RefreshSeen(s, view);
    if (!j.Shoot("the picture alone")) return;
    CheckPicture(j, cam, kMidRed, picture.width, picture.height);
    j.Point(20, 20, ShownAs(kBackground), 0, "background", "left of the tile");
    const Snapshot before = j.shot();
    j.Screen("picture");

    // Over the picture at (40, 30) of the tile, and over the background as
    // a view overlay; the last call's refresh composes at once.
    const OverlayImage ring = RingOverlay();
    constexpr int kTileX = 40, kTileY = 30, kViewX = 420, kViewY = 120;
    SetOverlay(s, view, &cam, 1, ring, kTileX, kTileY);
    SetOverlay(s, view, nullptr, 1, ring, kViewX, kViewY, 1);
    if (!j.Shoot("the overlays")) return;
    RingPoints(j, before, cam.area.left + kTileX, cam.area.top + kTileY, "the picture");
    RingPoints(j, before, kViewX, kViewY, "the background");
    j.Screen("overlays");
    Line("figure half_white_over_picture_largest_%s %d", kPaths[j.path() - 1].name,
         j.Largest("50% white over the picture"));
  });
}

// --- deco-overlay-moves -------------------------------------------------------------

void PlayOverlayMoves(Scene& s) {
  InBothPaths(s, [&](Judge& j) {
    vz_view* view = j.view();
    Tile a = MakeTile("a", 40, 40, 200, 150);
    const Tile b = MakeTile("b", 300, 40, 200, 150);
    const Picture blue = Solid(160, 120, kBlue);
    const Picture green = Solid(160, 120, kGreen);
    Place(s, view, a, 1);
    Place(s, view, b, 2);
    Draw(s, view, a, blue);
    Draw(s, view, b, green);
    RefreshSeen(s, view);
    if (!j.Shoot("the pictures")) return;
    const Rgb pa = CheckPicture(j, a, kBlue, 160, 120);
    const Rgb pb = CheckPicture(j, b, kGreen, 160, 120);
    const Rgb bg = ShownAs(kBackground);
    j.Screen("pictures");

    const Rgb yellow{220, 220, 0}, magenta{200, 0, 200}, cyan{0, 220, 220}, grey{230, 230, 230};
    // Over a: id 1 at (10, 10), id 2 at (30, 20), 40 x 30 each: id 2 on top.
    SetOverlay(s, view, &a, 2, SolidOverlay(40, 30, magenta, 255), 30, 20);
    SetOverlay(s, view, &a, 1, SolidOverlay(40, 30, yellow, 255), 10, 10);
    // Over b: id 1 at (150, 110) of it.
    SetOverlay(s, view, &b, 1, SolidOverlay(40, 30, cyan, 255), 150, 110);
    // Over the view: an opaque band across a's right edge, the gap and b's
    // left edge; a 50 % white one over b's overlay, b and the background.
    SetOverlay(s, view, nullptr, 5, SolidOverlay(100, 20, grey, 255), 220, 150);
    SetOverlay(s, view, nullptr, 6, SolidOverlay(40, 10, kHalfWhite, 128), 470, 160, 1);
    if (!j.Shoot("placed")) return;
    const auto half = [](Rgb under) { return PremultipliedOver(kHalfWhite, 128, under); };
    j.Point(55, 55, yellow, 0, "overlay of a", "id 1 alone");
    j.Point(80, 70, magenta, 0, "overlay of a", "id 2 over id 1");
    j.Point(105, 85, magenta, 0, "overlay of a", "id 2 alone");
    j.Point(49, 55, pa, 0, "picture beside an overlay", "left of id 1");
    j.Point(455, 155, cyan, 0, "overlay of b", "id 1");
    j.Point(230, 160, grey, 0, "view overlay", "over a");
    j.Point(270, 160, grey, 0, "view overlay", "over the gap");
    j.Point(310, 160, grey, 0, "view overlay", "over b");
    j.Point(219, 160, pa, 0, "picture beside an overlay", "left of the band");
    j.Point(320, 160, pb, 0, "picture beside an overlay", "right of the band");
    j.Point(230, 149, pa, 0, "picture beside an overlay", "above the band");
    j.Point(475, 165, half(cyan), kBlendTolerance, "50% white view overlay", "over b's overlay");
    j.Point(495, 165, half(pb), kBlendTolerance, "50% white view overlay", "over b");
    j.Point(505, 165, half(bg), kBlendTolerance, "50% white view overlay", "over the background");
    j.Screen("placed");

    // a moves down: its overlays with it, at once (the layout's refresh).
    a = MakeTile("a", 60, 190, 200, 150);
    Place(s, view, a, 1, 1);
    if (!j.Shoot("moved")) return;
    j.Point(75, 205, yellow, 0, "overlay of a", "moved: id 1 alone");
    j.Point(100, 220, magenta, 0, "overlay of a", "moved: id 2 over id 1");
    j.Point(120, 235, magenta, 0, "overlay of a", "moved: id 2 alone");
    j.Point(55, 55, bg, 0, "where a was", "id 1's old place");
    j.Point(80, 70, bg, 0, "where a was", "id 2's old place");
    j.Point(150, 230, pa, 0, "picture beside an overlay", "a moved");
    j.Point(230, 160, grey, 0, "view overlay", "over the background");
    j.Point(219, 160, bg, 0, "where a was", "left of the band");
    j.Point(455, 155, cyan, 0, "overlay of b", "id 1, b unmoved");
    j.Point(475, 165, half(cyan), kBlendTolerance, "50% white view overlay", "over b's overlay");
    j.Screen("moved");

    // a under b (b's z is higher): a's overlays lie under b's picture,
    // where they meet; the view's band above both.
    a = MakeTile("a", 280, 100, 200, 150);
    Place(s, view, a, 1, 1);
    if (!j.Shoot("under b")) return;
    j.Point(295, 115, yellow, 0, "overlay of a", "under b: id 1 beside b");
    j.Point(310, 115, pb, 0, "b over a's overlays", "id 1 under b");
    j.Point(340, 140, pb, 0, "b over a's overlays", "id 2 under b");
    j.Point(285, 210, pa, 0, "picture beside an overlay", "a beside b");
    j.Point(400, 220, pa, 0, "picture beside an overlay", "a below b");
    j.Point(290, 160, grey, 0, "view overlay", "over a, under b's edge");
    j.Point(310, 160, grey, 0, "view overlay", "over b over a");
    j.Screen("under-b");

    // a removed with its overlays; the band taken away.
    Must(s, vz_remove_subview(view, a.k(), a.n(), 1, 0), "vz_remove_subview");
    Must(s, vz_set_overlay(view, nullptr, 0, 1, 5, nullptr, 0, 0, 0, 0, 0, 1),
         "vz_set_overlay remove");
    if (!j.Shoot("removed")) return;
    j.Point(295, 115, bg, 0, "a removed", "id 1's place");
    j.Point(400, 220, bg, 0, "a removed", "a's place");
    j.Point(270, 160, bg, 0, "band removed", "the gap");
    j.Point(310, 160, pb, 0, "band removed", "over b");
    j.Point(455, 155, cyan, 0, "overlay of b", "id 1 stays");
    j.Point(475, 165, half(cyan), kBlendTolerance, "50% white view overlay", "stays");
    j.Screen("removed");
  });
}

// --- deco-borders ------------------------------------------------------------------------

// The border of `width` pixels inside `rect`, over what `before` showed there:
// on each side (at its middle) the outermost and innermost border pixel, the
// first pixel inside and the pixel outside; the four corners, outermost and
// innermost, and the first inside pixel on each diagonal.
void BorderPoints(Judge& j, const Snapshot& before, const RECT& rect, int width,
                  std::uint32_t argb, const std::string& name) {
  const Rgb colour = RgbOf(argb);
  const int alpha = static_cast<int>(argb >> 24);
  const std::string kind = alpha == 255 ? "opaque border" : "translucent border";
  const auto border = [&](int x, int y, const std::string& label) {
    j.Point(x, y, Blend(colour, alpha, before.At(x, y)), kBlendTolerance, kind, name + " " + label);
  };
  const auto unchanged = [&](int x, int y, const std::string& label) {
    j.Point(x, y, before.At(x, y), kBlendTolerance, "beside a border", name + " " + label);
  };
  const int l = rect.left, t = rect.top, r = rect.right - 1, b = rect.bottom - 1;
  const int mx = (l + r) / 2, my = (t + b) / 2, w = width;
  border(l, my, "left/outermost");
  border(l + w - 1, my, "left/innermost");
  unchanged(l + w, my, "left/first inside");
  unchanged(l - 1, my, "left/outside");
  border(r, my, "right/outermost");
  border(r - w + 1, my, "right/innermost");
  unchanged(r - w, my, "right/first inside");
  unchanged(r + 1, my, "right/outside");
  border(mx, t, "top/outermost");
  border(mx, t + w - 1, "top/innermost");
  unchanged(mx, t + w, "top/first inside");
  unchanged(mx, t - 1, "top/outside");
  border(mx, b, "bottom/outermost");
  border(mx, b - w + 1, "bottom/innermost");
  unchanged(mx, b - w, "bottom/first inside");
  unchanged(mx, b + 1, "bottom/outside");
  const int xs[2] = {l, r}, ys[2] = {t, b}, in[2] = {1, -1};
  for (int i = 0; i < 2; ++i) {
    for (int k = 0; k < 2; ++k) {
      const std::string corner = std::string(k == 0 ? "top" : "bottom") + (i == 0 ? "-left" : "-right");
      border(xs[i], ys[k], corner + "/outermost");
      border(xs[i] + in[i] * (w - 1), ys[k] + in[k] * (w - 1), corner + "/innermost");
      unchanged(xs[i] + in[i] * w, ys[k] + in[k] * w, corner + "/first inside");
      unchanged(xs[i] - in[i], ys[k] - in[k], corner + "/outside");
    }
  }
}

void PlayBorders(Scene& s) {
  InBothPaths(s, [&](Judge& j) {
    vz_view* view = j.view();
    struct Bordered {
      Tile tile;
      std::uint32_t argb;
      std::uint32_t width;
      RECT picture;  // where the picture is drawn
    };
    constexpr std::uint32_t kOpaque = 0xFFFFC800u, kTranslucent = 0x6000FF00u;
    std::vector<Bordered> tiles;
    const std::uint32_t widths[3] = {1, 2, 8};
    for (int row = 0; row < 2; ++row) {
      for (int i = 0; i < 3; ++i) {
        const Tile tile = MakeTile("fill-" + std::to_string(widths[i]) + (row == 0 ? "-opaque" : "-translucent"),
                                   20 + 210 * i, 20 + 160 * row, 180, 140);
        tiles.push_back({tile, row == 0 ? kOpaque : kTranslucent, widths[i], tile.area});
      }
    }
    // Fit: bars at the sides (2, opaque) and above and below (8, translucent).
    tiles.push_back({MakeTile("fit-2-opaque", 20, 340, 300, 160, VZ_RENDER_FIT), kOpaque, 2,
                     RECT{20 + 43, 340, 20 + 300 - 43, 500}});
    tiles.push_back({MakeTile("fit-8-translucent", 340, 340, 120, 160, VZ_RENDER_FIT), kTranslucent, 8,
                     RECT{340, 340 + 35, 460, 500 - 35}});
    const Picture picture = Solid(160, 120, kMidRed);
    std::uint32_t z = 0;
    for (const Bordered& t : tiles) {
      Place(s, view, t.tile, ++z);
      Draw(s, view, t.tile, picture);
    }
    RefreshSeen(s, view);
    if (!j.Shoot("the pictures")) return;
    for (const Bordered& t : tiles) CheckPicture(j, t.tile, kMidRed, 160, 120);
    // The Fit rectangles, by their bars.
    j.Point(20 + 42, 420, ShownAs(kBackground), 0, "fit's bars", "left of fit-2");
    j.Point(20 + 43, 420, PictureColour(j.path(), kMidRed, 160, 120), PictureTolerance(j.path()),
            "fit's bars", "fit-2's first column");
    j.Point(400, 340 + 34, ShownAs(kBackground), 0, "fit's bars", "above fit-8");
    j.Point(400, 340 + 35, PictureColour(j.path(), kMidRed, 160, 120), PictureTolerance(j.path()),
            "fit's bars", "fit-8's first row");
    const Snapshot before = j.shot();
    j.Screen("pictures");

    for (std::size_t i = 0; i < tiles.size(); ++i) {
      Style(s, view, tiles[i].tile, tiles[i].argb, tiles[i].width, 0, i + 1 == tiles.size() ? 1 : 0);
    }
    if (!j.Shoot("the borders")) return;
    for (const Bordered& t : tiles) BorderPoints(j, before, t.picture, static_cast<int>(t.width), t.argb, t.tile.key);
    j.Screen("borders");
  });
}

// --- deco-highlight ------------------------------------------------------------------------

void PlayHighlight(Scene& s) {
  InBothPaths(s, [&](Judge& j) {
    vz_view* view = j.view();
    const Yuv colours[4] = {kBlue, kGreen, kMidRed, kMagenta};
    std::vector<Tile> tiles;
    for (int i = 0; i < 4; ++i) {
      tiles.push_back(MakeTile("speaker-" + std::to_string(i), 10 + 320 * (i % 2), 10 + 180 * (i / 2), 300, 160));
      Place(s, view, tiles.back(), static_cast<std::uint32_t>(i + 1));
      Draw(s, view, tiles.back(), Solid(160, 120, colours[i]));
    }
    RefreshSeen(s, view);
    if (!j.Shoot("the pictures")) return;
    for (int i = 0; i < 4; ++i) CheckPicture(j, tiles[i], colours[i], 160, 120);
    const Snapshot before = j.shot();
    j.Screen("pictures");

    // Clockwise, so that each switch goes to a neighbour.
    const int order[4] = {0, 1, 3, 2};
    constexpr std::uint32_t kHighlight = 0xFFFFFFFFu;
    constexpr int kWidth = 2;
    constexpr int kSwitches = 60;
    constexpr double kIntervalMs = 1000.0 / 30.0;
    const std::uint32_t frames_before = StatsOf(view).frames_taken;
    const std::uint32_t passes_before = StatsOf(view).passes;
    int highlighted = -1;
    double slowest_ms = 0, total_ms = 0;
    const auto check = [&](const std::string& when) {
      if (!j.Shoot(when)) return;
      for (int i = 0; i < 4; ++i) {
        const RECT& r = tiles[i].area;
        const int my = (r.top + r.bottom) / 2, mx = (r.left + r.right) / 2;
        const std::string key = tiles[i].key + " " + when;
        const std::pair<int, int> edges[8] = {{r.left, my},           {r.left + kWidth - 1, my},
                                              {r.right - 1, my},      {r.right - kWidth, my},
                                              {mx, r.top},            {mx, r.top + kWidth - 1},
                                              {mx, r.bottom - 1},     {mx, r.bottom - kWidth}};
        const std::pair<int, int> inside[4] = {{r.left + kWidth, my}, {r.right - kWidth - 1, my},
                                               {mx, r.top + kWidth}, {mx, r.bottom - kWidth - 1}};
        for (const auto& p : edges) {
          if (i == highlighted) {
            j.Point(p.first, p.second, RgbOf(kHighlight), 0, "the highlighted tile's border", key);
          } else {
            j.Point(p.first, p.second, before.At(p.first, p.second), 0, "the other tiles' edges", key);
          }
        }
        for (const auto& p : inside) {
          j.Point(p.first, p.second, before.At(p.first, p.second), 0, "inside a border", key);
        }
      }
      j.Screen(when);
    };
    double next = NowMs();
    for (int n = 0; n < kSwitches; ++n) {
      while (NowMs() < next) {
        PumpMessages();
        Sleep(1);
      }
      next += kIntervalMs;
      const int to = order[n % 4];
      const double started = NowMs();
      if (highlighted >= 0) Style(s, view, tiles[highlighted], 0, 0, 0);
      Style(s, view, tiles[to], kHighlight, kWidth, 0, 1);
      const double took = NowMs() - started;
      slowest_ms = std::max(slowest_ms, took);
      total_ms += took;
      highlighted = to;
      if (n + 1 == kSwitches / 2) {
        check("half-way");
        next = NowMs();
      }
    }
    check("end");
    const vz_stats after = StatsOf(view);
    if (after.frames_taken != frames_before) s.Fail(j.name("a frame was taken while the highlight moved"));
    if (after.passes - passes_before < static_cast<std::uint32_t>(kSwitches)) {
      s.Fail(j.name("the switches presented ") + std::to_string(after.passes - passes_before) +
             " passes, expected at least " + std::to_string(kSwitches));
    }
    char text[200];
    std::snprintf(text, sizeof text,
                  "%s path: %d switches at 30 a second, vz_set_subview_style x 2 with its pass: "
                  "%.2f ms on average, %.2f ms at most",
                  kPaths[j.path() - 1].name, kSwitches, total_ms / kSwitches, slowest_ms);
    s.Note(text);
  });
}

// --- deco-placeholder ------------------------------------------------------------------------

void PlayPlaceholder(Scene& s) {
  InBothPaths(s, [&](Judge& j) {
    vz_view* view = j.view();
    const Tile boxed = MakeTile("opaque", 20, 20, 190, 140);
    const Tile veiled = MakeTile("translucent", 230, 20, 190, 140);
    const Tile clear = MakeTile("transparent", 440, 20, 180, 140);
    const Tile fit = MakeTile("fit", 20, 190, 300, 150, VZ_RENDER_FIT);
    const Tile fit_picture = MakeTile("fit's picture", 70, 190, 200, 150);  // 4:3 in it
    constexpr std::uint32_t kBoxed = 0xFF3080C0u, kVeiled = 0x80FFFFFFu, kClear = 0x00FF0000u,
                            kFit = 0xFFC04080u, kBorder = 0xFFFFFFFFu;
    constexpr int kBorderWidth = 2;
    Place(s, view, boxed, 1);
    Place(s, view, veiled, 2);
    Place(s, view, clear, 3);
    Place(s, view, fit, 4);
    Style(s, view, boxed, kBorder, kBorderWidth, kBoxed);
    Style(s, view, veiled, 0, 0, kVeiled);
    Style(s, view, clear, 0, 0, kClear);
    Style(s, view, fit, 0, 0, kFit, 1);
    PumpFor(100);
    Must(s, vz_refresh(view), "vz_refresh");
    const Rgb bg = ShownAs(kBackground);
    // The area of a tile filled with `colour`, and the background outside it.
    const auto area = [&](const Tile& t, Rgb colour, int tolerance, const std::string& group,
                          const std::string& when) {
      const RECT& r = t.area;
      const std::string key = t.key + " " + when;
      const POINT c = t.centre();
      j.Point(c.x, c.y, colour, tolerance, group, key + "/centre");
      j.Point(r.left + kBorderWidth + 1, r.top + kBorderWidth + 1, colour, tolerance, group, key + "/top-left");
      j.Point(r.right - kBorderWidth - 2, r.bottom - kBorderWidth - 2, colour, tolerance, group,
              key + "/bottom-right");
      j.Point(r.left - 1, c.y, bg, 0, "background beside", key + "/left");
      j.Point(r.right, c.y, bg, 0, "background beside", key + "/right");
    };
    const auto border = [&](const Tile& t, Rgb inside, const std::string& when) {
      const RECT& r = t.area;
      const int my = (r.top + r.bottom) / 2, mx = (r.left + r.right) / 2;
      const std::string key = t.key + " " + when;
      for (const std::pair<int, int>& p : {std::pair<int, int>{r.left, my}, {r.left + kBorderWidth - 1, my},
                                           {r.right - 1, my}, {mx, r.top}, {mx, r.bottom - kBorderWidth}}) {
        j.Point(p.first, p.second, RgbOf(kBorder), 0, "border", key);
      }
      j.Point(r.left + kBorderWidth, my, inside, 0, "inside the border", key);
      j.Point(mx, r.bottom - kBorderWidth - 1, inside, 0, "inside the border", key);
    };
    if (!j.Shoot("before the first frame")) return;
    area(boxed, RgbOf(kBoxed), 0, "opaque placeholder", "before");
    border(boxed, RgbOf(kBoxed), "before");
    area(veiled, Blend(RgbOf(kVeiled), 0x80, bg), kBlendTolerance, "translucent placeholder", "before");
    area(clear, bg, 0, "transparent placeholder", "before");
    area(fit, RgbOf(kFit), 0, "opaque placeholder", "before (the whole area)");
    if (StatsOf(view).frames_taken != 0) s.Fail(j.name("a frame counted before the first"));
    j.Screen("before-frames");

    // The pictures: Fit's bars show the background, not the placeholder.
    const Picture red = Solid(160, 120, kMidRed);
    for (const Tile* t : {&boxed, &veiled, &clear, &fit}) Draw(s, view, *t, red);
    PollUntilShown(s, view);
    const Rgb pr = PictureColour(j.path(), kMidRed, 160, 120);
    const int pt = PictureTolerance(j.path());
    if (!j.Shoot("the pictures")) return;
    for (const Tile* t : {&veiled, &clear, &fit_picture}) area(*t, pr, pt, "picture", "first frame");
    const Rgb seen = j.shot().At(boxed.centre().x, boxed.centre().y);
    area(boxed, pr, pt, "picture", "first frame");
    border(boxed, seen, "first frame");
    j.Point(20 + 10, 265, bg, 0, "fit's bars", "first frame");  // fit: x 20 + 50 to 20 + 250
    j.Point(20 + 49, 265, bg, 0, "fit's bars", "first frame, last bar column");
    j.Point(20 + 50, 265, pr, pt, "picture", "fit's first column");
    j.Screen("pictures");

    // The cameras of two turned off: their placeholders again.
    Must(s, vz_clear_picture(view, boxed.k(), boxed.n(), 1, 0), "vz_clear_picture");
    Must(s, vz_clear_picture(view, fit.k(), fit.n(), 1, 1), "vz_clear_picture");
    if (!j.Shoot("cleared")) return;
    area(boxed, RgbOf(kBoxed), 0, "opaque placeholder", "cleared");
    border(boxed, RgbOf(kBoxed), "cleared");
    area(fit, RgbOf(kFit), 0, "opaque placeholder", "cleared (the whole area)");
    j.Point(20 + 10, 265, RgbOf(kFit), 0, "opaque placeholder", "cleared, in fit's bar");
    area(veiled, pr, pt, "picture", "beside the cleared");
    area(clear, pr, pt, "picture", "beside the cleared");
    if (StatsOf(view, boxed).frames_taken != 1) s.Fail(j.name("vz_clear_picture changed the counts"));
    j.Screen("cleared");

    // On again, with another picture.
    const Picture green = Solid(160, 120, kGreen);
    PumpFor(40);
    Draw(s, view, boxed, green);
    Draw(s, view, fit, green);
    PollUntilShown(s, view);
    const Rgb pg = PictureColour(j.path(), kGreen, 160, 120);
    if (!j.Shoot("back")) return;
    area(boxed, pg, pt, "picture", "back");
    border(boxed, j.shot().At(boxed.centre().x, boxed.centre().y), "back");
    area(fit_picture, pg, pt, "picture", "back");
    j.Point(20 + 10, 265, bg, 0, "fit's bars", "back");
    j.Screen("back");
  });
}

// --- deco-crops ----------------------------------------------------------------------------

constexpr int kQuadWidth = 160;
constexpr int kQuadHeight = 120;
const Yuv kQuadrants[4] = {kMidRed, kGreen, kBlue, kYellow};  // TL, TR, BL, BR

Picture QuadrantPicture() {
  return {kQuadWidth, kQuadHeight, MakePicture(kQuadWidth, kQuadHeight, [](int x, int y) {
            return kQuadrants[(y >= kQuadHeight / 2 ? 2 : 0) + (x >= kQuadWidth / 2 ? 1 : 0)];
          })};
}

// Where the pixel (x, y) of a w x h picture lands in it turned by `rotation`,
// as the header defines the codes (as colour_scenes.cc).
POINT Landing(std::int32_t rotation, int w, int h, int x, int y) {
  POINT p{x, y};
  switch (rotation & 3) {
    case VZ_ROTATE_90: p = POINT{h - 1 - y, x}; break;
    case VZ_ROTATE_FLIP: p = POINT{x, h - 1 - y}; break;
    case VZ_ROTATE_270: p = POINT{y, w - 1 - x}; break;
    default: break;
  }
  const int turned_width = (rotation & 1) != 0 ? h : w;
  if ((rotation & VZ_MIRROR) != 0) p.x = turned_width - 1 - p.x;
  return p;
}

// The colour of each quadrant of the picture turned by `rotation` (TL, TR,
// BL, BR of the turned picture).
void TurnedQuadrants(std::int32_t rotation, Yuv out[4]) {
  const int tw = (rotation & 1) != 0 ? kQuadHeight : kQuadWidth;
  const int th = (rotation & 1) != 0 ? kQuadWidth : kQuadHeight;
  for (int q = 0; q < 4; ++q) {
    const POINT p = Landing(rotation, kQuadWidth, kQuadHeight, (q % 2) * kQuadWidth / 2 + kQuadWidth / 4,
                            (q / 2) * kQuadHeight / 2 + kQuadHeight / 4);
    out[(p.y >= th / 2 ? 2 : 0) + (p.x >= tw / 2 ? 1 : 0)] = kQuadrants[q];
  }
}

std::string RotationName(std::int32_t rotation) {
  static const char* const kTurns[] = {"0", "90", "flip", "270"};
  return std::string(kTurns[rotation & 3]) + ((rotation & VZ_MIRROR) != 0 ? "+mirror" : "");
}

void Crop(Scene& s, vz_view* view, const Tile& tile, int x, int y, int width, int height) {
  Must(s, vz_set_subview_crop(view, tile.k(), tile.n(), 1, static_cast<std::uint32_t>(x),
                              static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(width),
                              static_cast<std::uint32_t>(height)),
       "vz_set_subview_crop " + tile.key);
}

// A scaled picture is sampled bilinearly, chroma from half the resolution,
// so a crop's edge pixels take part of what lies beyond the crop: in the
// shader path the two outermost pixels at an edge inside the picture (a
// picture's own edges are clamped, exact). Such an edge pixel must lie
// nearer the crop's colour than any other quadrant's (a crop a pixel off
// would show its neighbour's whole: the quadrants are over 100 apart in
// some channel). Wine's surface path (StretchRect of YV12) takes chroma
// from 3 pixels beyond an edge and, at a picture's left edge, from its
// right edge: its edge pixels are kept as figures, not judged. Points
// kCropInset inside are clear of both.
constexpr int kCropInset = 5;

void PlayCrops(Scene& s) {
  InBothPaths(s, [&](Judge& j) {
    vz_view* view = j.view();
    const Picture picture = QuadrantPicture();
    struct Cropped {
      Tile tile;
      std::int32_t rotation;
      int quadrant;  // of the turned picture
    };
    std::vector<Cropped> tiles;
    for (int mirror = 0; mirror < 2; ++mirror) {
      for (int code = 0; code < 4; ++code) {
        const std::int32_t rotation = code | (mirror != 0 ? VZ_MIRROR : 0);
        tiles.push_back({MakeTile("crop-" + RotationName(rotation), 10 + 157 * code, 10 + 120 * mirror, 150, 110),
                         rotation, (code + 2 * mirror) % 4});
      }
    }
    std::uint32_t z = 0;
    for (const Cropped& c : tiles) {
      Place(s, view, c.tile, ++z);
      const int tw = (c.rotation & 1) != 0 ? kQuadHeight : kQuadWidth;
      const int th = (c.rotation & 1) != 0 ? kQuadWidth : kQuadHeight;
      Crop(s, view, c.tile, (c.quadrant % 2) * tw / 2, (c.quadrant / 2) * th / 2, tw / 2, th / 2);
      Draw(s, view, c.tile, picture, c.rotation);
    }
    // Fit with crops of other aspects: a 4:1 strip of the picture as sent
    // (60 columns of TL, 20 of TR) in a 2:1 tile: 200 x 50, bars above and
    // below; a 1:2 strip across the four quadrants of the picture turned a
    // quarter, 50 x 100, bars at the sides; a quadrant of the half-turned,
    // mirrored picture (BR as sent), 133 x 100.
    const Tile wide = MakeTile("fit-wide", 10, 250, 200, 100, VZ_RENDER_FIT);
    const Tile tall = MakeTile("fit-tall", 230, 250, 200, 100, VZ_RENDER_FIT);
    const Tile half = MakeTile("fit-half-turn", 450, 250, 180, 100, VZ_RENDER_FIT);
    Place(s, view, wide, ++z);
    Place(s, view, tall, ++z);
    Place(s, view, half, ++z);
    Crop(s, view, wide, 20, 20, 80, 20);
    Crop(s, view, tall, 40, 40, 40, 80);
    Crop(s, view, half, 0, 0, 80, 60);
    Draw(s, view, wide, picture);
    Draw(s, view, tall, picture, VZ_ROTATE_90);
    Draw(s, view, half, picture, VZ_ROTATE_FLIP | VZ_MIRROR);
    // And the whole picture at the same scale as the quadrants, uncropped.
    const Tile whole = MakeTile("whole", 10, 360, 300, 220);
    Place(s, view, whole, ++z);
    Draw(s, view, whole, picture);
    RefreshSeen(s, view);
    if (!j.Shoot("the crops")) return;
    const int pt = PictureTolerance(j.path());
    const auto colour = [&](Yuv yuv) { return PictureColour(j.path(), yuv, kQuadWidth, kQuadHeight); };
    std::vector<Rgb> palette;
    for (const Yuv& q : kQuadrants) palette.push_back(colour(q));
    const auto index_of = [&](Yuv yuv) {
      for (std::size_t i = 0; i < 4; ++i) {
        if (kQuadrants[i].y == yuv.y && kQuadrants[i].u == yuv.u && kQuadrants[i].v == yuv.v) return i;
      }
      return std::size_t{4};
    };
    // A tile filled with one colour: its centre and points kCropInset in
    // from each corner, and the middle of each edge by the nearest colour.
    // An edge pixel of the colour palette[i]: on a picture's own edge
    // (`outer`) exact in the shader path, else the nearest.
    const auto edge = [&](int x, int y, std::size_t i, bool outer, const std::string& group,
                          const std::string& label) {
      if (j.path() == VZ_PATH_SHADER && outer) {
        j.Point(x, y, palette[i], pt, group + ", the picture's own edges", label);
      } else {
        j.Nearest(x, y, palette, i, group + (outer ? ", the picture's own edges" : ", edges inside the picture"),
                  label, j.path() == VZ_PATH_SHADER);
      }
    };
    const auto filled = [&](const Tile& tile, Yuv yuv, int quadrant, const std::string& key,
                            const std::string& group) {
      const Rgb want = colour(yuv);
      const RECT& r = tile.area;
      const POINT m = tile.centre();
      const int in = kCropInset;
      j.Point(m.x, m.y, want, pt, group, key + "/centre");
      j.Point(r.left + in, r.top + in, want, pt, group, key + "/top-left");
      j.Point(r.right - 1 - in, r.top + in, want, pt, group, key + "/top-right");
      j.Point(r.left + in, r.bottom - 1 - in, want, pt, group, key + "/bottom-left");
      j.Point(r.right - 1 - in, r.bottom - 1 - in, want, pt, group, key + "/bottom-right");
      const std::size_t i = index_of(yuv);
      const bool outer_left = quadrant % 2 == 0, outer_top = quadrant / 2 == 0;
      edge(r.left, m.y, i, outer_left, group, key + "/left");
      edge(r.right - 1, m.y, i, !outer_left, group, key + "/right");
      edge(m.x, r.top, i, outer_top, group, key + "/top");
      edge(m.x, r.bottom - 1, i, !outer_top, group, key + "/bottom");
    };
    for (const Cropped& c : tiles) {
      Yuv turned[4];
      TurnedQuadrants(c.rotation, turned);
      filled(c.tile, turned[c.quadrant], c.quadrant,
             c.tile.key + " quadrant " + std::to_string(c.quadrant), "a quadrant filling its tile");
    }
    // The whole picture, for its outer edges: each corner's quadrant.
    {
      const RECT& r = whole.area;
      const int mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
      const int in = kCropInset;
      const int xs[2] = {r.left + in, r.right - 1 - in}, ys[2] = {r.top + in, r.bottom - 1 - in};
      for (int q = 0; q < 4; ++q) {
        j.Point(xs[q % 2], ys[q / 2], palette[q], pt, "the whole picture", "quadrant " + std::to_string(q));
      }
      for (std::size_t q = 0; q < 4; ++q) {
        const int x = q % 2 == 0 ? mx - 20 : mx + 20, y = q / 2 == 0 ? my - 20 : my + 20;
        const std::string key = "quadrant " + std::to_string(q);
        edge(q % 2 == 0 ? r.left : r.right - 1, y, q, true, "the whole picture",
             key + (q % 2 == 0 ? "/left" : "/right"));
        edge(x, q / 2 == 0 ? r.top : r.bottom - 1, q, true, "the whole picture",
             key + (q / 2 == 0 ? "/top" : "/bottom"));
      }
    }
    const Rgb bg = ShownAs(kBackground);
    // fit-wide: x 10 to 210, y 275 to 325; TL to x 10 + 150.
    j.Point(10 + 75, 300, colour(kQuadrants[0]), pt, "fit of a crop", "wide/TL part");
    j.Point(10 + 180, 300, colour(kQuadrants[1]), pt, "fit of a crop", "wide/TR part");
    j.Point(10 + 75, 275, colour(kQuadrants[0]), pt, "fit of a crop", "wide/first row");
    j.Point(10 + 75, 324, colour(kQuadrants[0]), pt, "fit of a crop", "wide/last row");
    j.Point(10 + 75, 274, bg, 0, "fit's bars", "wide/above");
    j.Point(10 + 75, 325, bg, 0, "fit's bars", "wide/below");
    // fit-tall: x 305 to 355, y 250 to 350, the turned quadrants' corner at
    // (330, 300).
    Yuv turned[4];
    TurnedQuadrants(VZ_ROTATE_90, turned);
    j.Point(317, 275, colour(turned[0]), pt, "fit of a crop", "tall/TL part");
    j.Point(342, 275, colour(turned[1]), pt, "fit of a crop", "tall/TR part");
    j.Point(317, 325, colour(turned[2]), pt, "fit of a crop", "tall/BL part");
    j.Point(342, 325, colour(turned[3]), pt, "fit of a crop", "tall/BR part");
    j.Point(305, 275, colour(turned[0]), pt, "fit of a crop", "tall/first column");
    j.Point(354, 325, colour(turned[3]), pt, "fit of a crop", "tall/last column");
    j.Point(304, 275, bg, 0, "fit's bars", "tall/left");
    j.Point(355, 325, bg, 0, "fit's bars", "tall/right");
    // fit-half-turn: x 473 to 606 (607 - 1).
    TurnedQuadrants(VZ_ROTATE_FLIP | VZ_MIRROR, turned);
    if (index_of(turned[0]) != 3) s.Fail("the half turn's top-left quadrant is not the picture's bottom-right");
    j.Point(540, 300, colour(turned[0]), pt, "fit of a crop", "half turn/centre");
    j.Point(473 + kCropInset, 250 + kCropInset, colour(turned[0]), pt, "fit of a crop", "half turn/top-left");
    j.Point(606 - kCropInset, 349 - kCropInset, colour(turned[0]), pt, "fit of a crop", "half turn/bottom-right");
    edge(473, 300, 3, true, "fit of a crop", "half turn/first column");
    edge(606, 300, 3, false, "fit of a crop", "half turn/last column");
    j.Point(472, 300, bg, 0, "fit's bars", "half turn/left");
    j.Point(607, 300, bg, 0, "fit's bars", "half turn/right");
    j.Screen("crops");
  });
}

// --- deco-corners --------------------------------------------------------------------------

// A rounded corner of radius r at a tile's top-left: the arc's centre is at
// (left + r, top + r), a pixel's at (x + 0.5, y + 0.5). Answers how far the
// pixel (left + dx, top + dy)'s centre lies outside the arc (negative:
// inside).
double OutsideArc(int r, int dx, int dy) {
  const double cx = r - (dx + 0.5), cy = r - (dy + 0.5);
  if (cx <= 0 || cy <= 0) return -1e9;  // beside the corner's square
  return std::sqrt(cx * cx + cy * cy) - r;
}

// The part of the pixel (dx, dy) from a top-left corner inside a circle of
// radius `circle` about (r, r), or beside the corner's square: 8 x 8
// samples.
double PartInside(int r, double circle, int dx, int dy) {
  int in = 0;
  for (int i = 0; i < 8; ++i) {
    for (int k = 0; k < 8; ++k) {
      const double x = dx + (i + 0.5) / 8, y = dy + (k + 0.5) / 8;
      const double cx = r - x, cy = r - y;
      if (cx <= 0 || cy <= 0 || cx * cx + cy * cy <= circle * circle) ++in;
    }
  }
  return in / 64.0;
}

// Every pixel of a rounded corner's square, r x r from the corner pixel
// (x0, y0) inwards (sx, sy: +1 or -1), against the background, `edge`
// (what lies inside the arc: the picture, an icon, or a border of
// `border_width` in the ring inside it) and `deeper` (inside the ring),
// each weighted by the part of the pixel it covers. Through the snapshot
// only; the largest difference is kept per group.
void CheckCornerSquare(Judge& j, int x0, int y0, int sx, int sy, int r, Rgb background, Rgb edge,
                       Rgb deeper, int border_width, int tolerance, const std::string& group,
                       const std::string& key) {
  int worst = 0, off = 0;
  Rgb worst_seen{}, worst_expected{};
  POINT worst_at{};
  for (int dy = 0; dy < r; ++dy) {
    for (int dx = 0; dx < r; ++dx) {
      const double outer = PartInside(r, r, dx, dy);
      const double inner = border_width > 0 ? PartInside(r, r - border_width, dx, dy) : outer;
      const auto mix = [&](int b, int e, int d) {
        return RoundedChannel(b * (1 - outer) + e * (outer - inner) + d * inner);
      };
      const Rgb expected{mix(background.r, edge.r, deeper.r), mix(background.g, edge.g, deeper.g),
                         mix(background.b, edge.b, deeper.b)};
      const int x = x0 + sx * dx, y = y0 + sy * dy;
      const Rgb seen = j.shot().At(x, y);
      const int deviation = Deviation(seen, expected);
      if (deviation > tolerance) ++off;
      if (deviation > worst) {
        worst = deviation;
        worst_seen = seen;
        worst_expected = expected;
        worst_at = POINT{x, y};
      }
    }
  }
  j.Record(group, key, static_cast<int>(worst_at.x), static_cast<int>(worst_at.y), worst_seen, worst_expected);
  if (off != 0) {
    j.scene().Fail(j.name(group + ": " + key + ": ") + std::to_string(off) + " of " + std::to_string(r * r) +
                   " pixels off by more than " + std::to_string(tolerance) + ", the most at (" +
                   std::to_string(worst_at.x) + ", " + std::to_string(worst_at.y) + "): " +
                   Describe(worst_seen) + " for " + Describe(worst_expected));
  }
}

// A corner pixel against the part of it each colour covers: room for
// another measure of a pixel's part (the distance of its centre from the
// arc, say) than the 8 x 8 samples here.
constexpr int kCornerTolerance = 12;

// The first pixel on a corner's diagonal whose centre lies `inside` pixels
// inside the arc (negative: outside).
int DiagonalAt(int r, double inside) {
  int k = 0;
  while (k < r && OutsideArc(r, k, k) > -inside) ++k;
  return k;
}

void PlayCorners(Scene& s) {
  InBothPaths(s, [&](Judge& j) {
    vz_view* view = j.view();
    const int radii[3] = {0, 8, 24};
    constexpr std::uint32_t kBorder = 0xFFFFC800u;
    constexpr int kBorderWidth = 3;
    const Rgb icon{0, 200, 0};
    // The first row plain, with an opaque icon over the top-left corner;
    // the second row with a border.
    std::vector<Tile> tiles;
    for (int row = 0; row < 2; ++row) {
      for (int i = 0; i < 3; ++i) {
        tiles.push_back(MakeTile("radius-" + std::to_string(radii[i]) + (row == 0 ? "" : "-border"),
                                 20 + 210 * i, 20 + 170 * row, 180, 140));
      }
    }
    const Picture picture = Solid(160, 120, kMidRed);
    std::uint32_t z = 0;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      const bool bordered = i >= 3;
      Place(s, view, tiles[i], ++z);
      Style(s, view, tiles[i], bordered ? kBorder : 0, bordered ? kBorderWidth : 0, 0, 0,
            static_cast<std::uint32_t>(radii[i % 3]));
      if (!bordered) SetOverlay(s, view, &tiles[i], 1, SolidOverlay(40, 40, icon, 255), 0, 0);
      Draw(s, view, tiles[i], picture);
    }
    RefreshSeen(s, view);
    if (!j.Shoot("the corners")) return;
    const Rgb bg = ShownAs(kBackground);
    const Rgb pr = PictureColour(j.path(), kMidRed, 160, 120);
    const Rgb border = RgbOf(kBorder);
    const int pt = PictureTolerance(j.path());
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      const Tile& t = tiles[i];
      const int r = radii[i % 3];
      const bool bordered = i >= 3;
      const RECT& a = t.area;
      struct Corner {
        const char* name;
        int x0, y0, sx, sy;  // the corner pixel, and the way inwards
      };
      const Corner corners[4] = {{"top-left", a.left, a.top, 1, 1},
                                 {"top-right", a.right - 1, a.top, -1, 1},
                                 {"bottom-left", a.left, a.bottom - 1, 1, -1},
                                 {"bottom-right", a.right - 1, a.bottom - 1, -1, -1}};
      for (const Corner& c : corners) {
        const bool iconed = !bordered && c.sx == 1 && c.sy == 1;
        // What lies just inside the tile's edge there.
        const Rgb edge = iconed ? icon : bordered ? border : pr;
        const int edge_tolerance = iconed || bordered ? 0 : pt;
        const std::string key = t.key + " " + c.name;
        const auto at = [&](int k, int along) { return POINT{c.x0 + c.sx * k, c.y0 + c.sy * along}; };
        if (r == 0) {
          const POINT p = at(0, 0);
          j.Point(p.x, p.y, edge, edge_tolerance, "square corner", key + "/corner pixel");
          continue;
        }
        // Wholly outside the arc (the pixel's centre 1.5 outside): the
        // background, whatever the tile drew there.
        j.Point(c.x0, c.y0, bg, kBlendTolerance, "background in a rounded corner", key + "/corner pixel");
        const int outside = DiagonalAt(r, -1.5) - 1;
        if (outside > 0) {
          const POINT p = at(outside, outside);
          j.Point(p.x, p.y, bg, kBlendTolerance, "background in a rounded corner", key + "/diagonal, outside");
        }
        // Wholly inside (1.5 inside): the icon, the border's ring, the picture.
        const int inside = DiagonalAt(r, 1.5);
        const POINT in = at(inside, inside);
        j.Point(in.x, in.y, edge, edge_tolerance, "inside a rounded corner", key + "/diagonal, inside");
        if (bordered) {
          // The border follows the arc: inside its inner edge, the picture.
          const int deeper = DiagonalAt(r, kBorderWidth + 1.5);
          const POINT p = at(deeper, deeper);
          j.Point(p.x, p.y, pr, pt, "inside a rounded corner", key + "/diagonal, inside the border");
        }
        // Where the arc meets the straight edge, the edge as it is.
        const POINT straight = at(r, 0);
        j.Point(straight.x, straight.y, edge, edge_tolerance, "a rounded corner's straight edge",
                key + "/where the arc ends");
        if (bordered) {
          const POINT p = at(r, kBorderWidth);
          j.Point(p.x, p.y, pr, pt, "a rounded corner's straight edge", key + "/inside the border");
        }
        // (A bordered corner's square: deco-corner-border.)
        if (!bordered) {
          CheckCornerSquare(j, c.x0, c.y0, c.sx, c.sy, r, bg, edge, edge, 0, kCornerTolerance,
                            "a corner's square, by coverage", key);
        }
      }
      j.Point(t.centre().x, a.top, bordered ? border : pr, bordered ? 0 : pt,
              "a rounded corner's straight edge", t.key + " top middle");
    }
    j.Screen("corners");
  });
}

// A rounded tile's border: along its arc, the anti-aliased pixels weighted
// by the part of each pixel the background, the ring and the picture
// cover, as the plain corners of deco-corners are; and an overlay over the
// corner lies above the border inside the arc as it does along the
// straight edge.
void PlayCornerBorder(Scene& s) {
  InBothPaths(s, [&](Judge& j) {
    vz_view* view = j.view();
    constexpr std::uint32_t kBorder = 0xFFFFC800u;
    constexpr int kBorderWidth = 3;
    const Rgb icon{0, 200, 0};
    const int radii[3] = {0, 24, 8};
    std::vector<Tile> tiles;
    for (int i = 0; i < 3; ++i) {
      tiles.push_back(MakeTile("radius-" + std::to_string(radii[i]), 20 + 210 * i, 20, 180, 140));
      Place(s, view, tiles[i], static_cast<std::uint32_t>(i + 1));
      Style(s, view, tiles[i], kBorder, kBorderWidth, 0, 0, static_cast<std::uint32_t>(radii[i]));
      // An icon over the top-left corner of the first two.
      if (i < 2) SetOverlay(s, view, &tiles[i], 1, SolidOverlay(40, 40, icon, 255), 0, 0);
      Draw(s, view, tiles[i], Solid(160, 120, kMidRed));
    }
    RefreshSeen(s, view);
    if (!j.Shoot("the borders")) return;
    const Rgb bg = ShownAs(kBackground);
    const Rgb pr = j.shot().At(tiles[0].centre().x, tiles[0].centre().y);
    for (int i = 0; i < 2; ++i) {
      const RECT& a = tiles[i].area;
      const int in = DiagonalAt(std::max(radii[i], 1), 1.5);
      j.Point(a.left + 30, a.top + 1, icon, 0, "icon over the border", tiles[i].key + "/straight edge");
      j.Point(a.left + 1, a.top + 30, icon, 0, "icon over the border", tiles[i].key + "/straight side");
      j.Point(a.left + in, a.top + in, icon, 0, "icon over the border", tiles[i].key + "/corner, inside the arc");
    }
    for (int i = 1; i < 3; ++i) {
      const RECT& a = tiles[i].area;
      const int r = radii[i];
      const struct {
        const char* name;
        int x0, y0, sx, sy;
      } corners[4] = {{"top-left", a.left, a.top, 1, 1},
                      {"top-right", a.right - 1, a.top, -1, 1},
                      {"bottom-left", a.left, a.bottom - 1, 1, -1},
                      {"bottom-right", a.right - 1, a.bottom - 1, -1, -1}};
      for (const auto& c : corners) {
        if (i == 1 && c.sx == 1 && c.sy == 1) continue;  // the icon's
        CheckCornerSquare(j, c.x0, c.y0, c.sx, c.sy, r, bg, RgbOf(kBorder), pr, kBorderWidth,
                          kCornerTolerance, "a bordered corner's square, by coverage",
                          tiles[i].key + " " + c.name);
      }
    }
    j.Screen("borders");
  });
}

constexpr int kBordersHeight = 520;
constexpr int kCropsHeight = 590;

const SceneEntry kScenes[] = {
    {"deco-overlay-alpha", PlayOverlayAlpha, 0, 0},
    {"deco-overlay-moves", PlayOverlayMoves, 0, 0},
    {"deco-borders", PlayBorders, 0, kBordersHeight},
    {"deco-highlight", PlayHighlight, 0, 0},
    {"deco-placeholder", PlayPlaceholder, 0, 0},
    {"deco-crops", PlayCrops, 0, kCropsHeight},
    {"deco-corners", PlayCorners, 0, 0},
    {"deco-corner-border", PlayCornerBorder, 0, 0},
};

}  // namespace

int main(int argc, char** argv) {
  return wine_host::RunSceneHost(argc, argv, kScenes, sizeof(kScenes) / sizeof(kScenes[0]));
}
