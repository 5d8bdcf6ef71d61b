#include "model/cover_rect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace quillon {
namespace av {
namespace {

constexpr std::int32_t kMax = 0x7FFFFFFF;
constexpr std::int64_t kSpan = 0xFFFFFFFF;  // a RECT from -2^31 to 2^31 - 1

std::string Text(const RECT& r) {
  return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + "}";
}

struct Case {
  const char* name;
  std::int64_t area_width, area_height;
  std::uint32_t picture_width, picture_height;
  RECT expected;
};

// Each worked by hand: which side is cut, the kept length (truncated) and
// the cut at each end ((full - kept) >> 1).
TEST(ComputeCoverSourceRect, WorkedExamples) {
  const Case cases[] = {
      // 1280*480 > 640*720: rows cut; 720*640/1280 = 360 kept, 60 cut.
      {"4:3 picture in a 16:9 tile", 1280, 720, 640, 480, {0, 60, 640, 420}},
      // 320*720 < 1280*240: columns; 320*720/240 = 960 kept, 160 cut.
      {"16:9 picture in a 4:3 tile", 320, 240, 1280, 720, {160, 0, 1120, 720}},
      {"equal ratios, other sizes", 1280, 960, 640, 480, {0, 0, 640, 480}},
      {"same size", 640, 360, 640, 360, {0, 0, 640, 360}},
      // 100*360/100 = 360 kept of 640, 140 cut.
      {"16:9 picture in a square", 100, 100, 640, 360, {140, 0, 500, 360}},
      // 90*360/160 = 202.5: 202 kept, (640 - 202) / 2 = 219 cut.
      {"16:9 picture in a 9:16 tile", 90, 160, 640, 360, {219, 0, 421, 360}},
      // 99*480/100 = 475.2: 475 kept, 165 left over: 82 cut each side, the
      // picture keeps 476.
      {"odd leftover goes to the picture", 99, 100, 640, 480, {82, 0, 558, 480}},
      // 101*288/100 = 290.88: 290 kept, 31 cut.
      {"CIF in an odd tile", 101, 100, 352, 288, {31, 0, 321, 288}},
      // 1*2/1000 = 0: one row at least; 1999 left over, 999 cut at each
      // end, so two rows are kept.
      {"a strip of an area, a tall picture", 1000, 1, 2, 2000, {0, 999, 2, 1001}},
      {"a column of an area, a wide picture", 1, 1000, 2000, 2, {999, 0, 1001, 2}},
      // 1*480/1 = 480 kept of 640.
      {"one pixel of area", 1, 1, 640, 480, {80, 0, 560, 480}},
      // 2*3/2 = 3 rows kept of 5.
      {"odd picture sizes", 2, 2, 3, 5, {0, 1, 3, 4}},
      {"odd picture, odd area", 3, 7, 5, 5, {1, 0, 4, 5}},
      // (2^31 - 1)^2 against 2^31 - 1: one row, 2^30 - 1 cut.
      {"largest sizes", kMax, 1, 0x7FFFFFFFu, 0x7FFFFFFFu,
       {0, 1073741823, kMax, 1073741824}},
      {"largest area, small picture", kMax, kMax, 2, 4, {0, 1, 2, 3}},
      // Areas past what a LONG measures, as wide as a RECT can span.
      // 8*200/(2^32 - 1) = 0: one row, 1 cut at each end.
      {"area 2^32 - 1 wide", kSpan, 200, 8, 4, {0, 1, 8, 3}},
      // 200*4/(2^32 - 1) = 0: one column, 3 cut at each end.
      {"area 2^32 - 1 tall", 200, kSpan, 8, 4, {3, 0, 5, 4}},
      // (2^31 - 1)/(2^32 - 1) = 0: one row, 2^30 - 1 cut.
      {"widest area, largest picture", kSpan, 1, 0x7FFFFFFFu, 0x7FFFFFFFu,
       {0, 1073741823, kMax, 1073741824}},
      // 2*(2^32 - 1)/(2^32 - 1) = 2 columns kept of 2^31 - 1, the odd one too.
      {"widest square area, widest strip", kSpan, kSpan, 0x7FFFFFFFu, 2,
       {1073741822, 0, 1073741825, 2}},
      // (2^31 - 1)*2^31/(2^32 - 1) = 1073741823.75: products near 2^63.
      {"widest area, largest picture, large quotient", kSpan, 0x80000000,
       0x7FFFFFFFu, 0x7FFFFFFFu, {0, 536870912, kMax, 1610612735}},
  };
  for (const Case& c : cases) {
    RECT source{-1, -1, -1, -1};
    ASSERT_TRUE(ComputeCoverSourceRect(c.area_width, c.area_height,
                                       c.picture_width, c.picture_height,
                                       &source))
        << c.name;
    EXPECT_EQ(Text(source), Text(c.expected)) << c.name;
  }
}

TEST(ComputeCoverSourceRect, NothingToCoverOrNothingToShowWritesNothing) {
  struct Refused {
    const char* name;
    std::int64_t area_width, area_height;
    std::uint32_t picture_width, picture_height;
  };
  const Refused cases[] = {
      {"area of no width", 0, 10, 640, 480},
      {"area of no height", 10, 0, 640, 480},
      {"negative area width (Fill's unclipped result)", -5, 10, 640, 480},
      {"negative area height", 10, -1, 640, 480},
      {"area wider than a RECT spans", kSpan + 1, 10, 640, 480},
      {"area taller than a RECT spans", 10, kSpan + 1, 640, 480},
      {"area of the largest 64-bit side", INT64_MAX, INT64_MAX, 640, 480},
      {"area of the most negative side", INT64_MIN, 10, 640, 480},
      {"no picture yet", 640, 480, 0, 0},
      {"picture of no height", 640, 480, 640, 0},
      {"picture wider than a RECT holds", 640, 480, 0x80000000u, 2},
      {"picture taller than a RECT holds", 640, 480, 2, 0xFFFFFFFFu},
  };
  for (const Refused& c : cases) {
    RECT source{7, 7, 7, 7};
    EXPECT_FALSE(ComputeCoverSourceRect(c.area_width, c.area_height,
                                        c.picture_width, c.picture_height,
                                        &source))
        << c.name;
    EXPECT_EQ(Text(source), "{7,7,7,7}") << c.name;
  }
  EXPECT_FALSE(ComputeCoverSourceRect(640, 480, 640, 480, nullptr));
}

// Against a reference that searches instead of dividing: the kept length k
// of the cut side is the largest with k * (area across) <= (area along) *
// (picture across), at least 1; the cut is the same at both ends, the odd
// pixel kept. Every area and picture size up to a bound, odd ones included.
TEST(ComputeCoverSourceRect, MatchesASearchOverSmallSizes) {
  int compared = 0;
  for (std::int32_t aw = 1; aw <= 24; ++aw) {
    for (std::int32_t ah = 1; ah <= 24; ++ah) {
      for (std::uint32_t pw = 1; pw <= 20; ++pw) {
        for (std::uint32_t ph = 1; ph <= 20; ++ph) {
          const std::uint64_t wide = std::uint64_t{static_cast<std::uint32_t>(aw)} * ph;
          const std::uint64_t tall = std::uint64_t{pw} * static_cast<std::uint32_t>(ah);
          RECT expected{0, 0, static_cast<std::int32_t>(pw),
                        static_cast<std::int32_t>(ph)};
          if (wide != tall) {
            const bool rows = wide > tall;
            const std::uint32_t full = rows ? ph : pw;
            // Rows cut: k * aw <= ah * pw. Columns cut: k * ah <= aw * ph.
            const std::uint64_t across = rows ? static_cast<std::uint64_t>(aw)
                                              : static_cast<std::uint64_t>(ah);
            const std::uint64_t shown = rows ? tall : wide;
            std::uint32_t kept = full;
            while (kept > 1 && kept * across > shown) --kept;
            const std::uint32_t cut = (full - kept) / 2;
            if (rows) {
              expected.top = static_cast<std::int32_t>(cut);
              expected.bottom = static_cast<std::int32_t>(ph - cut);
            } else {
              expected.left = static_cast<std::int32_t>(cut);
              expected.right = static_cast<std::int32_t>(pw - cut);
            }
          }
          RECT source{};
          ASSERT_TRUE(ComputeCoverSourceRect(aw, ah, pw, ph, &source));
          ASSERT_EQ(Text(source), Text(expected))
              << "area " << aw << "x" << ah << ", picture " << pw << "x" << ph;
          // Inside the picture, never empty, and centred.
          ASSERT_GE(source.left, 0);
          ASSERT_GE(source.top, 0);
          ASSERT_LE(source.right, static_cast<std::int32_t>(pw));
          ASSERT_LE(source.bottom, static_cast<std::int32_t>(ph));
          ASSERT_LT(source.left, source.right);
          ASSERT_LT(source.top, source.bottom);
          ASSERT_EQ(source.left, static_cast<std::int32_t>(pw) - source.right);
          ASSERT_EQ(source.top, static_cast<std::int32_t>(ph) - source.bottom);
          ++compared;
        }
      }
    }
  }
  EXPECT_EQ(compared, 24 * 24 * 20 * 20);
}

}  // namespace
}  // namespace av
}  // namespace quillon
