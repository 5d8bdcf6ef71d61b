/*
 * Runs tables of inputs through ComputeDestinationRect and compares each rectangle it returns with
 * a literal one. A row goes from a test's array through Check, which builds a Subview from it,
 * calls the function and compares the two rectangles as text. The expected values pin down
 * truncating division, one margin taken off both sides, and 32-bit wrap-around. The tests share
 * only constants, so they and their rows can run in any order.
 */
#include "model/destination_rect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace quillon {
namespace av {
namespace {

// The two ends of the coordinate range, where wrapping shows: kMax + 10 comes out as kMin + 9.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// The unsigned reading of a negative own width or height.
constexpr std::uint32_t Wrapped(std::int32_t value) {
  // Conversion to unsigned is modulo 2^32, so -100 becomes 4294967196. The explicit cast is needed
  // because a negative constant in a braced Case row would be a narrowing error.
  return static_cast<std::uint32_t>(value);
}

// Rows are filled by position, so a new or moved field shifts the meaning of every table below.
// Full-view rows mostly leave the own rectangle at zero; one row in ClientAreas fills it in to
// show that it has no effect.
struct Case {
  const char* name;
  bool full_view;
  // Kept as a plain integer so that a row can also hold numbers other than kFill and kFit.
  std::int32_t render_mode;
  std::int32_t x, y;
  std::uint32_t width, height;  // own rectangle
  std::uint32_t surface_width, surface_height;
  RECT client;
  RECT expected;
};

// RECT has no equality operator, so both sides are turned into text, which also makes a failed
// comparison print all four edges.
std::string Text(const RECT& r) {
  return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + "}";
}

// Uses a non-fatal expectation: after a mismatch the remaining rows still run, and the row's name
// in the message tells which one failed.
void Check(const Case& c) {
  Subview subview;
  subview.layout.full_view = c.full_view;
  subview.layout.render_mode = static_cast<RenderMode>(c.render_mode);
  subview.layout.x = c.x;
  subview.layout.y = c.y;
  subview.layout.width = c.width;
  subview.layout.height = c.height;
  subview.surface_width = c.surface_width;
  subview.surface_height = c.surface_height;
  const RECT result = ComputeDestinationRect(subview, c.client);
  EXPECT_EQ(Text(result), Text(c.expected)) << c.name;
}

// Mode numbers as the rows hold them; Check casts them to RenderMode. Rows with 0, 3, -1 and kMin
// expect {0,0,0,0}, even where the own rectangle starts at 10,20.
constexpr std::int32_t kFill = 1;
constexpr std::int32_t kFit = 2;
const RECT k720p{0, 0, 1280, 720};

TEST(ComputeDestinationRect, WorkedExamples) {
  // Fit keeps the full extent of one side and scales the other. For 640x480 in 1280x720 the area
  // is wider, so the width is 720 * 640 / 480 = 960 and the margin (1280 - 960) / 2 = 160, giving
  // 160 to 1120. For 1280x720 in 100x101 the height is 56.25, cut to 56, and the margin 45 / 2 is
  // cut to 22. Taking 22 off both ends leaves rows 22 to 79, one more than the fitted height.
  const Case cases[] = {
      {"full Fit 640x480 in 1280x720", true, kFit, 0, 0, 0, 0, 640, 480, k720p, {160, 0, 1120, 720}},
      {"own Fit 480x640 in 320x240 at 10,20", false, kFit, 10, 20, 320, 240, 480, 640, k720p,
       {80, 20, 260, 260}},
      {"own Fit 1920x1080 in 640x480", false, kFit, 0, 0, 640, 480, 1920, 1080, k720p,
       {0, 60, 640, 420}},
      {"own Fit 1280x720 in 100x101: extra row to the picture", false, kFit, 0, 0, 100, 101,
       1280, 720, k720p, {0, 22, 100, 79}},
      {"full Fit 352x288 in 1000x750", true, kFit, 0, 0, 0, 0, 352, 288, {0, 0, 1000, 750},
       {42, 0, 958, 750}},
      {"full Fit 640x480 in 1280x960: equal ratios", true, kFit, 0, 0, 0, 0, 640, 480,
       {0, 0, 1280, 960}, {0, 0, 1280, 960}},
      {"own Fit 640x360 in 400x400 at -50,-40", false, kFit, -50, -40, 400, 400, 640, 360, k720p,
       {-50, 47, 350, 273}},
      {"full Fill", true, kFill, 0, 0, 0, 0, 640, 480, k720p, {0, 0, 1280, 720}},
      {"own Fill 320x240 at 10,20", false, kFill, 10, 20, 320, 240, 640, 480, k720p,
       {10, 20, 330, 260}},
      {"own mode 0", false, 0, 10, 20, 320, 240, 640, 480, k720p, {0, 0, 0, 0}},
      {"own mode 3", false, 3, 10, 20, 320, 240, 640, 480, k720p, {0, 0, 0, 0}},
      {"full mode 0", true, 0, 0, 0, 0, 0, 640, 480, k720p, {0, 0, 0, 0}},
      {"full mode 3", true, 3, 0, 0, 0, 0, 640, 480, k720p, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(ComputeDestinationRect, SurfaceSizesWithZeros) {
  // With one surface side zero, the scaling divides by the other side: 640x0 in 100x100 gives a
  // height of 100 * 0 / 640 = 0 and a margin of 50, so top and bottom are both 50.
  const Case cases[] = {
      // No frame yet: 0/0 is not a number, so Fit covers the area as Fill.
      {"own Fit 0x0 surface", false, kFit, 10, 20, 320, 240, 0, 0, k720p, {10, 20, 330, 260}},
      {"full Fit 0x0 surface", true, kFit, 0, 0, 0, 0, 0, 0, k720p, {0, 0, 1280, 720}},
      // Infinite surface ratio: a strip of zero height, one row for an odd area.
      {"zero surface height, even area", false, kFit, 0, 0, 100, 100, 640, 0, k720p,
       {0, 50, 100, 50}},
      {"zero surface height, odd area", false, kFit, 0, 0, 100, 101, 640, 0, k720p,
       {0, 50, 100, 51}},
      // Zero surface ratio: a strip of zero width, one column for an odd area.
      {"zero surface width, even area", false, kFit, 0, 0, 100, 100, 0, 480, k720p,
       {50, 0, 50, 100}},
      {"zero surface width, odd area", false, kFit, 0, 0, 101, 100, 0, 480, k720p,
       {50, 0, 51, 100}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(ComputeDestinationRect, ClientAreas) {
  // A client area without extent must still give a defined result. With zero width, Fit gets a
  // height of 0 * 480 / 640 = 0 and a margin of 360, so top and bottom meet at 360. The rows away
  // from the origin show that margins are added to the client's own left and top: 100 + 160 = 260.
  const Case cases[] = {
      {"minimised, Fill", true, kFill, 0, 0, 0, 0, 640, 480, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"minimised, Fit", true, kFit, 0, 0, 0, 0, 640, 480, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"minimised, Fit, no frame", true, kFit, 0, 0, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
      // Infinite area ratio: fitted width 0, the whole width is margin.
      {"zero client height, Fit", true, kFit, 0, 0, 0, 0, 640, 480, {0, 0, 1280, 0},
       {640, 0, 640, 0}},
      {"zero client width, Fit", true, kFit, 0, 0, 0, 0, 640, 480, {0, 0, 0, 720},
       {0, 360, 0, 360}},
      {"zero client height, Fill", true, kFill, 0, 0, 0, 0, 640, 480, {0, 0, 1280, 0},
       {0, 0, 1280, 0}},
      {"client away from the origin, Fill", true, kFill, 0, 0, 0, 0, 640, 480,
       {100, 50, 1380, 770}, {100, 50, 1380, 770}},
      {"client away from the origin, Fit", true, kFit, 0, 0, 0, 0, 640, 480,
       {100, 50, 1380, 770}, {260, 50, 1220, 770}},
      {"full view ignores the own rectangle", true, kFit, 7, 9, 33, 44, 640, 480, k720p,
       {160, 0, 1120, 720}},
      {"inverted client, Fill as computed", true, kFill, 0, 0, 0, 0, 640, 480, {0, 0, -10, 10},
       {0, 0, -10, 10}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(ComputeDestinationRect, EqualRatiosThroughDifferentSizesGiveNoBars) {
  // Scaling either side gives the whole area here, for example 720 * 1920 / 1080 = 1280, so a
  // one-pixel bar would mean a rounding error in the ratio or the product.
  const Case cases[] = {
      {"1920x1080 in 1280x720", false, kFit, 0, 0, 1280, 720, 1920, 1080, k720p,
       {0, 0, 1280, 720}},
      {"640x360 in 1280x720", true, kFit, 0, 0, 0, 0, 640, 360, k720p, {0, 0, 1280, 720}},
      {"480x640 in 300x400 at 5,5", false, kFit, 5, 5, 300, 400, 480, 640, k720p,
       {5, 5, 305, 405}},
      {"2x2 in 1000x1000", false, kFit, 0, 0, 1000, 1000, 2, 2, k720p, {0, 0, 1000, 1000}},
  };
  for (const Case& c : cases) Check(c);
}

// Own sizes read as unsigned, coordinates added with wrap-around, products of
// the margins formed in 32 bits: all without signed overflow (UBSan).
TEST(ComputeDestinationRect, WrappedArithmetic) {
  // Margins are unsigned and the edges wrap back to signed. In the negative-height row the fitted
  // height is 75 and the margin (4294967196 - 75) / 2 = 2147483560; the bottom, -100 - 2147483560,
  // wraps to 2147483636. In the 4x2 row over every coordinate, 4294967295 * 2 wraps to 4294967294,
  // which gives a height of 1073741823 and a margin of 1610612736.
  const Case cases[] = {
      {"Fill, negative width", false, kFill, 10, 20, Wrapped(-100), 240, 640, 480, k720p,
       {10, 20, -90, 260}},
      {"Fill, negative height", false, kFill, 10, 20, 320, Wrapped(-30), 640, 480, k720p,
       {10, 20, 330, -10}},
      {"Fill, zero size", false, kFill, 10, 20, 0, 0, 640, 480, k720p, {10, 20, 10, 20}},
      // rA = 4294967196 / 100 > rS: fitted width 133, margin (4294967196 - 133) / 2.
      {"Fit, negative width", false, kFit, 0, 0, Wrapped(-100), 100, 640, 480, k720p,
       {2147483531, 0, -2147483631, 100}},
      {"Fit, negative height", false, kFit, 0, 0, 100, Wrapped(-100), 640, 480, k720p,
       {0, 2147483560, 100, 2147483636}},
      {"Fill, right edge past the largest coordinate", false, kFill, kMax, 0, 10, 10, 640, 480,
       k720p, {kMax, 0, kMin + 9, 10}},
      {"Fill, left edge at the smallest coordinate", false, kFill, kMin, kMin, 0xFFFFFFFFu,
       0xFFFFFFFFu, 2, 2, k720p, {kMin, kMin, kMax, kMax}},
      {"Fill, client spanning every coordinate", true, kFill, 0, 0, 0, 0, 2, 2,
       {kMin, kMin, kMax, kMax}, {kMin, kMin, kMax, kMax}},
      {"Fit, client spanning every coordinate", true, kFit, 0, 0, 0, 0, 4, 2,
       {kMin, kMin, kMax, kMax}, {kMin, -536870912, kMax, 536870911}},
      // 20000000 x 1000 wraps to 2820130816 in 32 bits: fitted height 28.
      {"Fit, fitted height from a wrapped product", false, kFit, 0, 0, 1000, 1000, 100000000,
       20000000, k720p, {0, 486, 1000, 514}},
      {"Fit, fitted width from a wrapped product", false, kFit, 0, 0, 1000, 1000, 20000000,
       100000000, k720p, {486, 0, 514, 1000}},
      // 0xFFFFFFFF x 480 wraps to 2^32 - 480: fitted width 0.
      {"Fit, largest surface", false, kFit, 0, 0, 640, 480, 0xFFFFFFFFu, 0xFFFFFFFFu, k720p,
       {320, 0, 320, 480}},
      {"mode -1", false, -1, 10, 20, 320, 240, 640, 480, k720p, {0, 0, 0, 0}},
      {"mode smallest", false, kMin, 10, 20, 320, 240, 640, 480, k720p, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) Check(c);
}

}  // namespace
}  // namespace av
}  // namespace quillon
