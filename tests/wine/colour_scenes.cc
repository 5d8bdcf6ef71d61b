// The C interface's shader path (vurozizi3r_c.dll on Wine's own d3d9.dll)
// against computed colours, read back with vz_snapshot and, where the
// screen is checked, compared with what reaches it:
//
//  - colour-turns: a picture of 16 coloured blocks in every rotation code,
//    plain and mirrored, in I420 and NV12; every block centre, after every
//    matrix (AUTO, BT.601, BT.709) and range (limited, full), against the
//    textbook equations (yuv_reference.h) within 2 per channel; then the
//    same kept pictures in the surface path, which turns them on the CPU,
//    each block where the shader path put it (Wine's conversion, within
//    24), and back in the shader path.
//  - colour-auto-matrix: VZ_MATRIX_AUTO by the picture's size as sent, at
//    the edges of the rule and with the turns that swap the sides.
//  - colour-snapshot: the snapshot against the screen, point by point, in
//    either path; a snapshot presents nothing and counts nothing as shown.
//  - colour-psnr: a picture of gradients and edges in every code x mirror x
//    matrix x range, both formats, at 1:1 and scaled 1.5x, against a
//    reference made here: chroma upsampled to 4:4:4 (bilinear, centred
//    siting), converted with the exact equations, then turned, mirrored and
//    scaled (bilinear) in RGB. At least 45 dB at 1:1 and 35 dB scaled.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host_support.h"
#include "scene.h"
#include "vurozizi3r/vurozizi3r_c.h"
#include "yuv_reference.h"

namespace {

using namespace wine_host;

constexpr double kGoalOneToOneDb = 45.0;
constexpr double kGoalScaledDb = 35.0;
// Per channel, against the textbook equations (as tests/wine/shader_check.cc).
constexpr int kShaderTolerance = 2;
// Per channel, for the surface path, whose conversion is the driver's.
constexpr int kSurfaceTolerance = 24;

const std::int32_t kMatrices[] = {VZ_MATRIX_AUTO, VZ_MATRIX_BT601, VZ_MATRIX_BT709};
const std::int32_t kRanges[] = {VZ_RANGE_LIMITED, VZ_RANGE_FULL};
const std::int32_t kFormats[] = {VZ_FORMAT_I420, VZ_FORMAT_NV12};

const char* MatrixName(std::int32_t matrix) {
  return matrix == VZ_MATRIX_AUTO ? "AUTO" : matrix == VZ_MATRIX_BT601 ? "BT.601" : "BT.709";
}
const char* RangeName(std::int32_t range) {
  return range == VZ_RANGE_FULL ? "full" : "limited";
}
const char* FormatName(std::int32_t format) {
  return format == VZ_FORMAT_NV12 ? "NV12" : "I420";
}
std::string RotationName(std::int32_t rotation) {
  static const char* const kTurns[] = {"0", "90", "flip", "270"};
  return std::string(kTurns[rotation & 3]) + ((rotation & VZ_MIRROR) != 0 ? "+mirror" : "");
}

// --- Pictures ---------------------------------------------------------------

// A 4:2:0 picture in the host's memory.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> y, u, v;  // u, v: (width / 2) x (height / 2)
};

// The planes of a picture as a host hands them over: rows padded past their
// bytes, I420 in three planes or NV12 in two.
class FramePlanes {
 public:
  FramePlanes(const Picture& picture, std::int32_t format, std::int32_t rotation) {
    const int w = picture.width, h = picture.height, cw = w / 2, ch = h / 2;
    frame_.format = format;
    frame_.width = w;
    frame_.height = h;
    frame_.rotation = rotation;
    const int luma_stride = w + 32;
    planes_[0].assign(static_cast<std::size_t>(luma_stride) * h, 0xEE);
    for (int r = 0; r < h; ++r) {
      std::copy_n(&picture.y[static_cast<std::size_t>(r) * w], w, &planes_[0][r * luma_stride]);
    }
    frame_.strides[0] = luma_stride;
    if (format == VZ_FORMAT_NV12) {
      const int stride = w + 16;
      planes_[1].assign(static_cast<std::size_t>(stride) * ch, 0xEE);
      for (int r = 0; r < ch; ++r) {
        for (int c = 0; c < cw; ++c) {
          planes_[1][r * stride + 2 * c] = picture.u[r * cw + c];
          planes_[1][r * stride + 2 * c + 1] = picture.v[r * cw + c];
        }
      }
      frame_.strides[1] = stride;
    } else {
      const int stride = cw + 16;
      for (int p = 1; p <= 2; ++p) {
        const std::vector<std::uint8_t>& from = p == 1 ? picture.u : picture.v;
        planes_[p].assign(static_cast<std::size_t>(stride) * ch, 0xEE);
        for (int r = 0; r < ch; ++r) {
          std::copy_n(&from[static_cast<std::size_t>(r) * cw], cw, &planes_[p][r * stride]);
        }
        frame_.strides[p] = stride;
      }
    }
    for (int p = 0; p < 3; ++p) frame_.planes[p] = planes_[p].empty() ? nullptr : planes_[p].data();
  }
  const vz_frame* frame() const { return &frame_; }

 private:
  vz_frame frame_{};
  std::vector<std::uint8_t> planes_[3];
};

// The test colours of the blocks: studio black, white and a grey, the six
// colour-bar colours, colours whose conversion leaves the gamut in some
// matrix and range (clamped), and four inside it everywhere. Under Wine's
// YV12 conversion any two are at least 38 apart in some channel; the
// chromatic ones differ between BT.601 and BT.709 by 3 to 39.
const Yuv kBlockColours[16] = {
    {16, 128, 128},  {235, 128, 128}, {126, 128, 128}, {81, 90, 240},
    {145, 54, 34},   {41, 240, 110},  {210, 16, 146},  {170, 166, 16},
    {106, 202, 222}, {60, 100, 180},  {30, 200, 230},  {180, 100, 60},
    {100, 150, 110}, {150, 110, 150}, {128, 100, 160}, {90, 160, 90}};
constexpr int kBlockColumns = 4;
constexpr int kBlockRows = 4;

// Blocks of kBlockColours, kBlockColumns x kBlockRows of them, row by row.
Picture BlockPicture(int width, int height) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  const int cw = width / 2, ch = height / 2;
  picture.y.resize(static_cast<std::size_t>(width) * height);
  picture.u.resize(static_cast<std::size_t>(cw) * ch);
  picture.v.resize(picture.u.size());
  const auto colour_at = [&](int x, int y) {
    return kBlockColours[(y * kBlockRows / height) * kBlockColumns + x * kBlockColumns / width];
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.y[static_cast<std::size_t>(y) * width + x] = colour_at(x, y).y;
  }
  for (int y = 0; y < ch; ++y) {
    for (int x = 0; x < cw; ++x) {
      const Yuv colour = colour_at(2 * x, 2 * y);
      picture.u[static_cast<std::size_t>(y) * cw + x] = colour.u;
      picture.v[static_cast<std::size_t>(y) * cw + x] = colour.v;
    }
  }
  return picture;
}

// The centre of block i of a BlockPicture.
POINT BlockCentre(int width, int height, int i) {
  const int column = i % kBlockColumns, row = i / kBlockColumns;
  return POINT{(2 * column + 1) * width / (2 * kBlockColumns),
               (2 * row + 1) * height / (2 * kBlockRows)};
}

// Where the pixel (x, y) of a w x h picture lands in it turned by
// `rotation`, as the header defines the codes: a quarter turn clockwise
// puts the left column on top, the flip reverses the rows, a quarter turn
// counter-clockwise puts the right column on top; the mirror then reverses
// the turned picture's rows left to right.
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

// --- Read-back ---------------------------------------------------------------

struct Snapshot {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bgra;
  Rgb At(int x, int y) const {
    const std::uint8_t* p = &bgra[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[2], p[1], p[0]};
  }
};

// The view's whole client area through vz_snapshot; every fourth byte must
// be 255. False, with a failure, when the call fails.
bool TakeSnapshot(Scene& s, vz_view* view, Snapshot* shot, const std::string& what) {
  shot->width = s.width();
  shot->height = s.height();
  shot->bgra.assign(static_cast<std::size_t>(shot->width) * shot->height * 4, 0);
  const vz_result result = vz_snapshot(view, shot->bgra.data(), shot->width * 4,
                                       static_cast<std::uint32_t>(shot->width),
                                       static_cast<std::uint32_t>(shot->height));
  if (result != VZ_OK) {
    s.Fail(what + ": vz_snapshot answered " + vz_result_text(result));
    return false;
  }
  for (std::size_t i = 3; i < shot->bgra.size(); i += 4) {
    if (shot->bgra[i] != 255) {
      s.Fail(what + ": a snapshot pixel's fourth byte is not 255");
      return false;
    }
  }
  return true;
}

// How far checked points were from their colours.
struct Deviations {
  int points = 0;
  int off[4] = {};  // by 0, 1, 2, more (the largest channel)
  int largest = 0;
  void Add(int deviation) {
    ++points;
    ++off[std::min(deviation, 3)];
    largest = std::max(largest, deviation);
  }
  std::string Describe() const {
    char text[160];
    std::snprintf(text, sizeof text, "%d points: %d exact, %d off by 1, %d by 2, %d by more; largest %d",
                  points, off[0], off[1], off[2], off[3], largest);
    return text;
  }
};

int Deviation(Rgb a, Rgb b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

std::string Describe(Rgb c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// A point of the snapshot that must show `expected` within `tolerance`;
// at most 10 failures are printed per scene.
void CheckPoint(Scene& s, const Snapshot& shot, int x, int y, Rgb expected, int tolerance,
                const std::string& label, Deviations* deviations) {
  static int printed = 0;
  const Rgb seen = shot.At(x, y);
  const int deviation = Deviation(seen, expected);
  deviations->Add(deviation);
  if (deviation > tolerance) {
    if (++printed <= 10) {
      s.Fail(label + " at (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
             Describe(seen) + ", expected " + Describe(expected));
    } else if (printed == 11) {
      s.Fail("more wrong points not printed");
    }
  }
}

std::uint32_t DrawPathOf(vz_view* view) {
  vz_stats stats{};
  stats.struct_size = sizeof stats;
  return vz_get_stats(view, &stats) == VZ_OK ? stats.draw_path : 0;
}

void ExpectDrawPath(Scene& s, vz_view* view, std::uint32_t path, const std::string& where) {
  const std::uint32_t seen = DrawPathOf(view);
  if (seen != path) {
    s.Fail(where + ": vz_stats.draw_path " + std::to_string(seen) + ", expected " +
           std::to_string(path));
  }
}

void Must(Scene& s, vz_result result, const std::string& what) {
  if (result != VZ_OK) s.Fail(what + " answered " + vz_result_text(result));
}

// A view of the scene's window that draws with `path`.
vz_view* OpenView(Scene& s, std::int32_t path) {
  vz_view* view = nullptr;
  Must(s, vz_create(&view), "vz_create");
  if (view == nullptr) return nullptr;
  Must(s, vz_set_draw_path(view, path), "vz_set_draw_path");
  Must(s, vz_attach_window(view, s.window()), "vz_attach_window");
  Must(s, vz_set_background_color(view, kBackground), "vz_set_background_color");
  return view;
}

// --- Every code x mirror, matrix and range ------------------------------------

constexpr int kCell = 240;
constexpr int kTurnColumns = 4;
constexpr int kBlocksWidth = 160;  // blocks of 40 x 32
constexpr int kBlocksHeight = 128;

// The eight rotations, each in a sub-view of its own at 1:1: codes in the
// columns, the mirror in the second row, each picture centred in its cell.
struct TurnTile {
  std::int32_t rotation;
  std::string key;
  RECT area;
};

std::vector<TurnTile> TurnTiles(int picture_width, int picture_height, int cell, int top,
                                double scale) {
  std::vector<TurnTile> tiles;
  for (int mirror = 0; mirror < 2; ++mirror) {
    for (int code = 0; code < 4; ++code) {
      const std::int32_t rotation = code | (mirror != 0 ? VZ_MIRROR : 0);
      const int w = static_cast<int>(std::lround(((code & 1) != 0 ? picture_height : picture_width) * scale));
      const int h = static_cast<int>(std::lround(((code & 1) != 0 ? picture_width : picture_height) * scale));
      const int x = code * kCell + (kCell - w) / 2;
      const int y = top + mirror * cell + (cell - h) / 2;
      tiles.push_back({rotation, "turn-" + RotationName(rotation) + "@" + std::to_string(scale),
                       RECT{x, y, x + w, y + h}});
    }
  }
  return tiles;
}

void SetTiles(Scene& s, vz_view* view, const std::vector<TurnTile>& tiles) {
  std::uint32_t z = 0;
  for (const TurnTile& tile : tiles) {
    const vz_layout layout{VZ_RENDER_FILL, 0, tile.area.left, tile.area.top,
                           static_cast<std::uint32_t>(tile.area.right - tile.area.left),
                           static_cast<std::uint32_t>(tile.area.bottom - tile.area.top), ++z};
    Must(s, vz_set_subview(view, tile.key.data(), static_cast<std::uint32_t>(tile.key.size()), 1,
                           &layout, 0),
         "vz_set_subview " + tile.key);
  }
}

void DrawTiles(Scene& s, vz_view* view, const std::vector<TurnTile>& tiles, const Picture& picture,
               std::int32_t format) {
  for (const TurnTile& tile : tiles) {
    const FramePlanes planes(picture, format, tile.rotation);
    const vz_result result = vz_draw_frame(view, tile.key.data(),
                                           static_cast<std::uint32_t>(tile.key.size()), 1,
                                           planes.frame());
    Must(s, result, "vz_draw_frame " + tile.key);
  }
}

void ColourTiles(Scene& s, vz_view* view, const std::vector<TurnTile>& tiles, std::int32_t matrix,
                 std::int32_t range) {
  for (const TurnTile& tile : tiles) {
    Must(s, vz_set_subview_color(view, tile.key.data(), static_cast<std::uint32_t>(tile.key.size()),
                                 1, matrix, range),
         "vz_set_subview_color " + tile.key);
  }
}

// Where block i of the picture shows in a tile at 1:1.
POINT BlockOnScreen(const TurnTile& tile, int i) {
  const POINT centre = BlockCentre(kBlocksWidth, kBlocksHeight, i);
  const POINT p = Landing(tile.rotation, kBlocksWidth, kBlocksHeight, centre.x, centre.y);
  return POINT{tile.area.left + p.x, tile.area.top + p.y};
}

// Every block of every tile against `shown_as` of its colour.
template <typename ShownAsFunction>
void CheckBlocks(Scene& s, const Snapshot& shot, const std::vector<TurnTile>& tiles,
                 ShownAsFunction shown_as, int tolerance, const std::string& label,
                 Deviations* deviations) {
  for (const TurnTile& tile : tiles) {
    for (int i = 0; i < kBlockColumns * kBlockRows; ++i) {
      const POINT p = BlockOnScreen(tile, i);
      CheckPoint(s, shot, p.x, p.y, shown_as(kBlockColours[i]), tolerance,
                 label + " " + RotationName(tile.rotation) + " block " + std::to_string(i),
                 deviations);
    }
  }
}

void PlayTurns(Scene& s) {
  vz_view* view = OpenView(s, VZ_PATH_SHADER);
  if (view == nullptr) return;
  const std::vector<TurnTile> tiles = TurnTiles(kBlocksWidth, kBlocksHeight, kCell, 0, 1.0);
  SetTiles(s, view, tiles);
  const Picture picture = BlockPicture(kBlocksWidth, kBlocksHeight);
  Deviations shader;
  Deviations surface;
  Deviations back;
  Snapshot shot;
  for (const std::int32_t format : kFormats) {
    Must(s, vz_set_draw_path(view, VZ_PATH_SHADER), "vz_set_draw_path shader");
    DrawTiles(s, view, tiles, picture, format);
    for (const std::int32_t matrix : kMatrices) {
      for (const std::int32_t range : kRanges) {
        ColourTiles(s, view, tiles, matrix, range);
        const std::string label = std::string(FormatName(format)) + " " + MatrixName(matrix) +
                                  " " + RangeName(range);
        if (!TakeSnapshot(s, view, &shot, label)) continue;
        const std::int32_t resolved = ResolvedMatrix(matrix, kBlocksWidth, kBlocksHeight);
        CheckBlocks(s, shot, tiles,
                    [&](Yuv c) { return Converted(c, resolved, range); },
                    kShaderTolerance, label, &shader);
      }
    }
    ExpectDrawPath(s, view, VZ_PATH_SHADER, FormatName(format));
    // The same kept pictures in the surface path, turned on the CPU there.
    Must(s, vz_set_draw_path(view, VZ_PATH_SURFACE), "vz_set_draw_path surface");
    const std::string surface_label = std::string(FormatName(format)) + " surface path";
    if (TakeSnapshot(s, view, &shot, surface_label)) {
      CheckBlocks(s, shot, tiles, [](Yuv c) { return ShownAs(c); }, kSurfaceTolerance,
                  surface_label, &surface);
    }
    ExpectDrawPath(s, view, VZ_PATH_SURFACE, surface_label);
    // And back: the pictures the surface path turned, in the shader path with
    // the last colour set (BT.709, full range).
    Must(s, vz_set_draw_path(view, VZ_PATH_SHADER), "vz_set_draw_path shader");
    const std::string back_label = std::string(FormatName(format)) + " back in the shader path";
    if (TakeSnapshot(s, view, &shot, back_label)) {
      CheckBlocks(s, shot, tiles,
                  [](Yuv c) { return Converted(c, VZ_MATRIX_BT709, VZ_RANGE_FULL); },
                  kShaderTolerance, back_label, &back);
    }
  }
  s.Note("shader path, 8 rotations x 3 matrices x 2 ranges x 2 formats: " + shader.Describe());
  s.Note("surface path, the same kept pictures: " + surface.Describe());
  s.Note("shader path again, the pictures the surface path turned: " + back.Describe());
  s.Figure("shader_points_largest_deviation", shader.largest);
  vz_destroy(view);
}

// --- VZ_MATRIX_AUTO by size ---------------------------------------------------

struct AutoCase {
  int width, height;  // as sent
  std::int32_t rotation;
  const char* why;
};

// The rule's edges, and turns that would resolve the other way if the
// size were taken after the turn.
const AutoCase kAutoCases[] = {
    {1278, 576, VZ_ROTATE_0, "1278 x 576: BT.601"},
    {1280, 576, VZ_ROTATE_0, "1280 x 576: BT.709 by the width"},
    {1000, 578, VZ_ROTATE_0, "1000 x 578: BT.709 by the height"},
    {1000, 576, VZ_ROTATE_90, "1000 x 576 turned: BT.601 as sent"},
    {576, 1000, VZ_ROTATE_270, "576 x 1000 turned: BT.709 as sent"},
    {640, 480, VZ_ROTATE_FLIP | VZ_MIRROR, "640 x 480: BT.601"},
};
constexpr int kAutoTileWidth = 240;
constexpr int kAutoTileHeight = 160;

void PlayAutoMatrix(Scene& s) {
  vz_view* view = OpenView(s, VZ_PATH_SHADER);
  if (view == nullptr) return;
  struct Tile {
    std::string key;
    const AutoCase* c;
    std::int32_t format;
    RECT area;
    Picture picture;
  };
  std::vector<Tile> tiles;
  for (const std::int32_t format : kFormats) {
    for (const AutoCase& c : kAutoCases) {
      const int i = static_cast<int>(tiles.size());
      const int x = (i % 4) * kAutoTileWidth, y = (i / 4) * kAutoTileHeight;
      tiles.push_back({std::string("auto-") + FormatName(format) + "-" + std::to_string(i), &c,
                       format, RECT{x, y, x + kAutoTileWidth, y + kAutoTileHeight},
                       BlockPicture(c.width, c.height)});
    }
  }
  std::uint32_t z = 0;
  for (const Tile& tile : tiles) {
    const vz_layout layout{VZ_RENDER_FILL, 0, tile.area.left, tile.area.top, kAutoTileWidth,
                           kAutoTileHeight, ++z};
    Must(s, vz_set_subview(view, tile.key.data(), static_cast<std::uint32_t>(tile.key.size()), 1,
                           &layout, 0),
         "vz_set_subview");
    const FramePlanes planes(tile.picture, tile.format, tile.c->rotation);
    Must(s, vz_draw_frame(view, tile.key.data(), static_cast<std::uint32_t>(tile.key.size()), 1,
                          planes.frame()),
         "vz_draw_frame " + tile.key);
  }
  Deviations deviations;
  Snapshot shot;
  int discriminating = 0;  // points where BT.601 and BT.709 differ by more than the tolerance
  for (const std::int32_t range : kRanges) {
    for (const Tile& tile : tiles) {
      Must(s, vz_set_subview_color(view, tile.key.data(),
                                   static_cast<std::uint32_t>(tile.key.size()), 1, VZ_MATRIX_AUTO,
                                   range),
           "vz_set_subview_color");
    }
    if (!TakeSnapshot(s, view, &shot, RangeName(range))) continue;
    for (const Tile& tile : tiles) {
      const int w = tile.c->width, h = tile.c->height;
      const bool swapped = (tile.c->rotation & 1) != 0;
      const int turned_w = swapped ? h : w, turned_h = swapped ? w : h;
      const std::int32_t resolved = ResolvedMatrix(VZ_MATRIX_AUTO, w, h);
      for (int i = 0; i < kBlockColumns * kBlockRows; ++i) {
        const POINT centre = BlockCentre(w, h, i);
        const POINT p = Landing(tile.c->rotation, w, h, centre.x, centre.y);
        const int x = tile.area.left + static_cast<int>((p.x + 0.5) * kAutoTileWidth / turned_w);
        const int y = tile.area.top + static_cast<int>((p.y + 0.5) * kAutoTileHeight / turned_h);
        const Rgb expected = Converted(kBlockColours[i], resolved, range);
        const Rgb other = Converted(kBlockColours[i],
                                    resolved == VZ_MATRIX_BT709 ? VZ_MATRIX_BT601 : VZ_MATRIX_BT709,
                                    range);
        if (Deviation(expected, other) > 2 * kShaderTolerance) ++discriminating;
        CheckPoint(s, shot, x, y, expected, kShaderTolerance,
                   std::string(FormatName(tile.format)) + " " + tile.c->why + " " +
                       RangeName(range) + " block " + std::to_string(i),
                   &deviations);
      }
    }
  }
  ExpectDrawPath(s, view, VZ_PATH_SHADER, "auto matrix");
  s.Note("VZ_MATRIX_AUTO, 6 sizes x 2 formats x 2 ranges: " + deviations.Describe() + "; " +
         std::to_string(discriminating) + " of them tell BT.601 from BT.709");
  vz_destroy(view);
}

// --- The snapshot and the screen ---------------------------------------------

// The screen must show the snapshot exactly at these points: both come from
// one back buffer, and the display has 24 bits.
constexpr int kScreenTolerance = 0;

void ExpectScreenIs(Scene& s, const Snapshot& shot, const std::vector<TurnTile>& tiles,
                    const std::string& label) {
  s.Tolerance(kScreenTolerance);
  for (const TurnTile& tile : tiles) {
    for (int i = 0; i < kBlockColumns * kBlockRows; ++i) {
      const POINT p = BlockOnScreen(tile, i);
      s.Expect(p.x, p.y, shot.At(p.x, p.y),
               label + "/" + RotationName(tile.rotation) + "/block " + std::to_string(i));
    }
    // The background just left of each tile as well (every tile is inset).
    s.Expect(tile.area.left - 1, tile.area.top, shot.At(tile.area.left - 1, tile.area.top),
             label + "/" + RotationName(tile.rotation) + "/beside");
  }
}

struct Counts {
  std::uint32_t passes = 0;
  std::uint32_t shown = 0;  // frames shown, over the tiles
};

Counts CountsOf(vz_view* view, const std::vector<TurnTile>& tiles) {
  Counts counts;
  vz_stats stats{};
  stats.struct_size = sizeof stats;
  vz_get_stats(view, &stats);
  counts.passes = stats.passes;
  for (const TurnTile& tile : tiles) {
    vz_subview_stats sub{};
    sub.struct_size = sizeof sub;
    vz_get_subview_stats(view, tile.key.data(), static_cast<std::uint32_t>(tile.key.size()), 1,
                         &sub);
    counts.shown += sub.frames_shown;
  }
  return counts;
}

// A pass the harness can see: on a new device Wine may lose the first
// presents, so the message loop runs and the view presents once more.
void RefreshSeen(Scene& s, vz_view* view) {
  Must(s, vz_refresh(view), "vz_refresh");
  PumpFor(100);
  Must(s, vz_refresh(view), "vz_refresh");
}

void PlaySnapshot(Scene& s) {
  vz_view* view = OpenView(s, VZ_PATH_SHADER);
  if (view == nullptr) return;
  const std::vector<TurnTile> tiles = TurnTiles(kBlocksWidth, kBlocksHeight, kCell, 0, 1.0);
  SetTiles(s, view, tiles);
  const Picture picture = BlockPicture(kBlocksWidth, kBlocksHeight);
  DrawTiles(s, view, tiles, picture, VZ_FORMAT_NV12);
  ColourTiles(s, view, tiles, VZ_MATRIX_BT709, VZ_RANGE_FULL);
  RefreshSeen(s, view);
  Deviations deviations;
  Snapshot first;
  if (!TakeSnapshot(s, view, &first, "BT.709 full")) return;
  CheckBlocks(s, first, tiles,
              [](Yuv c) { return Converted(c, VZ_MATRIX_BT709, VZ_RANGE_FULL); },
              kShaderTolerance, "BT.709 full", &deviations);
  // A part of the client area, at a wider stride, is the same pixels.
  {
    constexpr int kPartWidth = 300, kPartHeight = 200, kStride = 4 * kPartWidth + 36;
    std::vector<std::uint8_t> part(static_cast<std::size_t>(kStride) * kPartHeight, 0x5A);
    Must(s, vz_snapshot(view, part.data(), kStride, kPartWidth, kPartHeight), "a part's snapshot");
    bool same = true;
    for (int y = 0; y < kPartHeight; ++y) {
      for (int x = 0; x < 4 * kPartWidth; ++x) {
        same = same && part[y * kStride + x] == first.bgra[(static_cast<std::size_t>(y) * first.width) * 4 + x];
      }
      for (int x = 4 * kPartWidth; x < kStride; ++x) same = same && part[y * kStride + x] == 0x5A;
    }
    if (!same) s.Fail("a part's snapshot differs from the whole one's, or wrote past its rows");
  }
  ExpectScreenIs(s, first, tiles, "shader path");
  s.Checkpoint("screen-is-snapshot");

  // Another matrix and range: the snapshot shows them, the window does not
  // change, and nothing counts as a pass or as shown.
  ColourTiles(s, view, tiles, VZ_MATRIX_BT601, VZ_RANGE_LIMITED);
  const Counts before = CountsOf(view, tiles);
  Snapshot second;
  if (!TakeSnapshot(s, view, &second, "BT.601 limited")) return;
  const Counts after = CountsOf(view, tiles);
  if (after.passes != before.passes || after.shown != before.shown) {
    s.Fail("a snapshot counted: passes " + std::to_string(before.passes) + " -> " +
           std::to_string(after.passes) + ", frames shown " + std::to_string(before.shown) +
           " -> " + std::to_string(after.shown));
  }
  CheckBlocks(s, second, tiles,
              [](Yuv c) { return Converted(c, VZ_MATRIX_BT601, VZ_RANGE_LIMITED); },
              kShaderTolerance, "BT.601 limited", &deviations);
  ExpectScreenIs(s, first, tiles, "still the first");
  s.Checkpoint("snapshot-does-not-present");

  Must(s, vz_refresh(view), "vz_refresh");
  ExpectScreenIs(s, second, tiles, "after a pass");
  s.Checkpoint("screen-is-second-snapshot");
  ExpectDrawPath(s, view, VZ_PATH_SHADER, "shader path");

  // The surface path: its snapshot is its screen as well.
  Must(s, vz_set_draw_path(view, VZ_PATH_SURFACE), "vz_set_draw_path surface");
  RefreshSeen(s, view);
  Snapshot surface;
  if (!TakeSnapshot(s, view, &surface, "surface path")) return;
  Deviations surface_deviations;
  CheckBlocks(s, surface, tiles, [](Yuv c) { return ShownAs(c); }, kSurfaceTolerance,
              "surface path", &surface_deviations);
  ExpectScreenIs(s, surface, tiles, "surface path");
  s.Checkpoint("surface-screen-is-snapshot");
  ExpectDrawPath(s, view, VZ_PATH_SURFACE, "surface path");
  s.Note("snapshots against the equations: " + deviations.Describe());
  vz_destroy(view);
}

// --- PSNR ----------------------------------------------------------------------

constexpr int kNaturalWidth = 160;
constexpr int kNaturalHeight = 96;

// A picture a camera might give: smooth gradients, a soft highlight, a
// ripple, and a disc, a bar and a frame with hard edges; made in RGB,
// converted with BT.601 limited range, chroma averaged over each 2 x 2.
Picture NaturalPicture() {
  const int w = kNaturalWidth, h = kNaturalHeight;
  std::vector<double> rgb(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double fx = (x + 0.5) / w, fy = (y + 0.5) / h;
      double r = 40 + 160 * fx, g = 60 + 120 * fy, b = 190 - 130 * (fx + fy) / 2;
      const double highlight = std::exp(-((fx - 0.3) * (fx - 0.3) + (fy - 0.35) * (fy - 0.35)) / 0.02);
      r += 50 * highlight;
      g += 45 * highlight;
      b += 30 * highlight;
      const double ripple = 18 * std::sin(2 * 3.14159265 * (x + 0.6 * y) / 14.0);
      if (fx > 0.55) g += ripple;
      if ((fx - 0.72) * (fx - 0.72) * w * w + (fy - 0.6) * (fy - 0.6) * h * h < 18.0 * 18.0) {
        r = 215, g = 60, b = 50;  // a red disc
      }
      if (x >= 20 && x < 34 && y >= 50 && y < 90) r = 30, g = 40, b = 150;     // a blue bar
      if ((x == 100 || x == 101 || y == 10 || y == 11) && x >= 100 && y >= 10 && x < 150 && y < 40) {
        r = g = b = 230;  // a thin white frame
      }
      double* out = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
      out[0] = std::min(235.0, std::max(20.0, r));
      out[1] = std::min(235.0, std::max(20.0, g));
      out[2] = std::min(235.0, std::max(20.0, b));
    }
  }
  Picture picture;
  picture.width = w;
  picture.height = h;
  picture.y.resize(static_cast<std::size_t>(w) * h);
  picture.u.resize(static_cast<std::size_t>(w / 2) * (h / 2));
  picture.v.resize(picture.u.size());
  std::vector<double> u_full(picture.y.size()), v_full(picture.y.size());
  for (std::size_t i = 0; i < picture.y.size(); ++i) {
    const double r = rgb[3 * i] / 255, g = rgb[3 * i + 1] / 255, b = rgb[3 * i + 2] / 255;
    const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
    picture.y[i] = static_cast<std::uint8_t>(ClampToByte(16 + 219 * luma));
    u_full[i] = 128 + 224 * (b - luma) / 1.772;
    v_full[i] = 128 + 224 * (r - luma) / 1.402;
  }
  for (int y = 0; y < h / 2; ++y) {
    for (int x = 0; x < w / 2; ++x) {
      double u = 0, v = 0;
      for (int k = 0; k < 4; ++k) {
        const std::size_t i = static_cast<std::size_t>(2 * y + k / 2) * w + 2 * x + k % 2;
        u += u_full[i];
        v += v_full[i];
      }
      picture.u[static_cast<std::size_t>(y) * (w / 2) + x] = static_cast<std::uint8_t>(ClampToByte(u / 4));
      picture.v[static_cast<std::size_t>(y) * (w / 2) + x] = static_cast<std::uint8_t>(ClampToByte(v / 4));
    }
  }
  return picture;
}

// An RGB picture of doubles in [0, 255].
struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<double> rgb;
  double* at(int x, int y) { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
  const double* at(int x, int y) const {
    return &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
  }
};

// A chroma plane's value at the luma pixel (x, y): chroma samples sit at
// the centres of their 2 x 2 luma pixels, so the pixel's centre is at
// ((x - 0.5) / 2, (y - 0.5) / 2) in samples; bilinear, the edges repeated.
double ChromaAt(const std::vector<std::uint8_t>& plane, int cw, int ch, int x, int y) {
  const double cx = std::min(std::max((x - 0.5) / 2, 0.0), cw - 1.0);
  const double cy = std::min(std::max((y - 0.5) / 2, 0.0), ch - 1.0);
  const int x0 = static_cast<int>(cx), y0 = static_cast<int>(cy);
  const int x1 = std::min(x0 + 1, cw - 1), y1 = std::min(y0 + 1, ch - 1);
  const double ax = cx - x0, ay = cy - y0;
  const auto p = [&](int i, int j) { return static_cast<double>(plane[static_cast<std::size_t>(j) * cw + i]); };
  return (1 - ay) * ((1 - ax) * p(x0, y0) + ax * p(x1, y0)) + ay * ((1 - ax) * p(x0, y1) + ax * p(x1, y1));
}

// 4:4:4 first: chroma upsampled, then every pixel converted, clamped.
RgbPicture ConvertedPicture(const Picture& picture, std::int32_t resolved_matrix, std::int32_t range) {
  const YuvEquations equations = EquationsOf(resolved_matrix, range);
  RgbPicture out;
  out.width = picture.width;
  out.height = picture.height;
  out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  const int cw = picture.width / 2, ch = picture.height / 2;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      double* rgb = out.at(x, y);
      YuvToRgb(equations, picture.y[static_cast<std::size_t>(y) * picture.width + x],
               ChromaAt(picture.u, cw, ch, x, y), ChromaAt(picture.v, cw, ch, x, y), rgb);
      for (int c = 0; c < 3; ++c) rgb[c] = std::min(255.0, std::max(0.0, rgb[c]));
    }
  }
  return out;
}

RgbPicture Turned(const RgbPicture& picture, std::int32_t rotation) {
  RgbPicture out;
  const bool swap = (rotation & 1) != 0;
  out.width = swap ? picture.height : picture.width;
  out.height = swap ? picture.width : picture.height;
  out.rgb.resize(picture.rgb.size());
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const POINT p = Landing(rotation, picture.width, picture.height, x, y);
      std::copy_n(picture.at(x, y), 3, out.at(p.x, p.y));
    }
  }
  return out;
}

// Bilinear to width x height: the centre of each pixel of the result maps
// to the same place in the picture, the edges repeated.
RgbPicture Scaled(const RgbPicture& picture, int width, int height) {
  RgbPicture out;
  out.width = width;
  out.height = height;
  out.rgb.resize(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const double sy = std::min(std::max((y + 0.5) * picture.height / height - 0.5, 0.0), picture.height - 1.0);
    const int y0 = static_cast<int>(sy), y1 = std::min(y0 + 1, picture.height - 1);
    const double ay = sy - y0;
    for (int x = 0; x < width; ++x) {
      const double sx = std::min(std::max((x + 0.5) * picture.width / width - 0.5, 0.0), picture.width - 1.0);
      const int x0 = static_cast<int>(sx), x1 = std::min(x0 + 1, picture.width - 1);
      const double ax = sx - x0;
      for (int c = 0; c < 3; ++c) {
        out.at(x, y)[c] = (1 - ay) * ((1 - ax) * picture.at(x0, y0)[c] + ax * picture.at(x1, y0)[c]) +
                          ay * ((1 - ax) * picture.at(x0, y1)[c] + ax * picture.at(x1, y1)[c]);
      }
    }
  }
  return out;
}

struct Quality {
  double psnr_db = 0;
  int largest = 0;  // the largest difference of a channel
};

// The snapshot's pixels in `area` against the reference, rounded to bytes.
Quality Compare(const Snapshot& shot, const RECT& area, const RgbPicture& reference) {
  double squares = 0;
  int largest = 0;
  for (int y = 0; y < reference.height; ++y) {
    for (int x = 0; x < reference.width; ++x) {
      const Rgb seen = shot.At(area.left + x, area.top + y);
      const double* want = reference.at(x, y);
      const int channels[3] = {seen.r, seen.g, seen.b};
      for (int c = 0; c < 3; ++c) {
        const double d = channels[c] - std::lround(want[c]);
        squares += d * d;
        largest = std::max(largest, static_cast<int>(std::fabs(d)));
      }
    }
  }
  const double mse = squares / (3.0 * reference.width * reference.height);
  return {mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse), largest};
}

// The 1.5x tiles in the top two rows of 240, the 1:1 tiles below in two of 160.
constexpr int kScaledCell = 240;
constexpr int kOneToOneCell = 160;
constexpr int kPsnrWidth = 4 * kCell;
constexpr int kPsnrHeight = 2 * kScaledCell + 2 * kOneToOneCell;

void PlayPsnr(Scene& s) {
  vz_view* view = OpenView(s, VZ_PATH_SHADER);
  if (view == nullptr) return;
  const std::vector<TurnTile> scaled =
      TurnTiles(kNaturalWidth, kNaturalHeight, kScaledCell, 0, 1.5);
  const std::vector<TurnTile> one_to_one =
      TurnTiles(kNaturalWidth, kNaturalHeight, kOneToOneCell, 2 * kScaledCell, 1.0);
  std::vector<TurnTile> tiles = scaled;
  tiles.insert(tiles.end(), one_to_one.begin(), one_to_one.end());
  SetTiles(s, view, tiles);
  const Picture picture = NaturalPicture();

  double lowest[2] = {1e9, 1e9}, highest[2] = {0, 0};  // [0] 1:1, [1] 1.5x
  int largest[2] = {0, 0};
  int cases[2] = {0, 0};
  int below[2] = {0, 0};
  Snapshot shot;
  for (const std::int32_t format : kFormats) {
    DrawTiles(s, view, tiles, picture, format);
    for (const std::int32_t matrix : kMatrices) {
      for (const std::int32_t range : kRanges) {
        ColourTiles(s, view, tiles, matrix, range);
        const std::string label = std::string(FormatName(format)) + " " + MatrixName(matrix) +
                                  " " + RangeName(range);
        if (!TakeSnapshot(s, view, &shot, label)) continue;
        const RgbPicture converted = ConvertedPicture(
            picture, ResolvedMatrix(matrix, picture.width, picture.height), range);
        double case_low[2] = {1e9, 1e9}, case_high[2] = {0, 0};
        for (const TurnTile& tile : tiles) {
          const int which = &tile - tiles.data() < static_cast<std::ptrdiff_t>(scaled.size()) ? 1 : 0;
          const RgbPicture turned = Turned(converted, tile.rotation);
          const RgbPicture reference =
              which == 0 ? turned
                         : Scaled(turned, tile.area.right - tile.area.left,
                                  tile.area.bottom - tile.area.top);
          const Quality q = Compare(shot, tile.area, reference);
          ++cases[which];
          lowest[which] = std::min(lowest[which], q.psnr_db);
          highest[which] = std::max(highest[which], q.psnr_db);
          case_low[which] = std::min(case_low[which], q.psnr_db);
          case_high[which] = std::max(case_high[which], q.psnr_db);
          largest[which] = std::max(largest[which], q.largest);
          const double goal = which == 0 ? kGoalOneToOneDb : kGoalScaledDb;
          if (q.psnr_db < goal) {
            ++below[which];
            char text[200];
            std::snprintf(text, sizeof text, "%s %s %s: %.2f dB, below %.0f dB",
                          label.c_str(), RotationName(tile.rotation).c_str(),
                          which == 0 ? "1:1" : "1.5x", q.psnr_db, goal);
            s.Fail(text);
          }
        }
        char text[200];
        std::snprintf(text, sizeof text, "%s: 1:1 %.2f to %.2f dB, 1.5x %.2f to %.2f dB",
                      label.c_str(), case_low[0], case_high[0], case_low[1], case_high[1]);
        s.Note(text);
      }
    }
  }
  ExpectDrawPath(s, view, VZ_PATH_SHADER, "psnr");
  char text[240];
  std::snprintf(text, sizeof text,
                "%d cases at 1:1: %.2f to %.2f dB (goal %.0f), largest channel difference %d; "
                "%d cases at 1.5x: %.2f to %.2f dB (goal %.0f), largest %d",
                cases[0], lowest[0], highest[0], kGoalOneToOneDb, largest[0], cases[1], lowest[1],
                highest[1], kGoalScaledDb, largest[1]);
  s.Note(text);
  Line("figure psnr_1to1_lowest_db %.2f", lowest[0]);
  Line("figure psnr_scaled_lowest_db %.2f", lowest[1]);
  if (cases[0] != 96 || cases[1] != 96) s.Fail("not every case was measured");
  vz_destroy(view);
}

constexpr int kTurnsWidth = kTurnColumns * kCell;
constexpr int kTurnsHeight = 2 * kCell;

const SceneEntry kScenes[] = {
    {"colour-turns", PlayTurns, kTurnsWidth, kTurnsHeight},
    {"colour-auto-matrix", PlayAutoMatrix, 4 * kAutoTileWidth, 3 * kAutoTileHeight},
    {"colour-snapshot", PlaySnapshot, kTurnsWidth, kTurnsHeight},
    {"colour-psnr", PlayPsnr, kPsnrWidth, kPsnrHeight},
};

}  // namespace

int main(int argc, char** argv) {
  return wine_host::RunSceneHost(argc, argv, kScenes, sizeof(kScenes) / sizeof(kScenes[0]));
}
