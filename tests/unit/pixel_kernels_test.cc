// Every kernel set this processor has, run against the plain kernels byte for
// byte: the dispatcher is narrowed with MaskCpuFeaturesForTesting to reach
// each one. A mismatch names the plane, row and column of the first
// differing byte.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "model/rotation.h"
#include "pixels/cpu_features.h"
#include "pixels/kernels.h"
#include "pixels/yv12_copy.h"

namespace quillon {
namespace av {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint8_t kUntouched = 0xA5;
constexpr std::size_t kGuard = 64;

struct Variant {
  std::uint32_t mask;
  std::string name;
};

// The distinct kernel sets that some mask makes the dispatcher choose here;
// the plain set first.
std::vector<Variant> VariantsOnThisCpu() {
  std::vector<Variant> variants;
  std::set<std::string> seen;
  for (std::uint32_t mask : {0u, kCpuSse2, kCpuSse2 | kCpuAvx2}) {
    MaskCpuFeaturesForTesting(mask);
    if (seen.insert(Kernels().name).second) {
      variants.push_back({mask, Kernels().name});
    }
  }
  MaskCpuFeaturesForTesting(kCpuAllFeatures);
  return variants;
}

// A part of a buffer laid out in rows: `rows` rows of `used` bytes, `step`
// apart, from `offset`.
struct Region {
  std::string plane;
  std::size_t offset, step, used, rows;
};

std::vector<Region> I420Regions(std::size_t w, std::size_t h, std::size_t total) {
  const std::size_t cw = w / 2, ch = h / 2;
  return {{"Y", 0, w, w, h},
          {"U", w * h, cw, cw, ch},
          {"V", w * h + cw * ch, cw, cw, ch},
          {"surplus", w * h + 2 * cw * ch, 1, 1, total - (w * h + 2 * cw * ch)}};
}

std::vector<Region> Yv12Regions(std::size_t w, std::size_t h, std::size_t pitch) {
  const std::size_t half = pitch / 2;
  return {{"Y", 0, pitch, w, h},
          {"V", pitch * h, half, w / 2, h / 2},
          {"U", pitch * h + pitch * h / 4, half, w / 2, h / 2}};
}

// "plane V row 3 column 17" for byte i of a block laid out by `regions`;
// bytes outside every row's used part are named as such.
std::string Where(const std::vector<Region>& regions, std::size_t i) {
  for (const Region& r : regions) {
    if (r.step == 0 || r.rows == 0 || i < r.offset) continue;
    const std::size_t row = (i - r.offset) / r.step;
    const std::size_t column = (i - r.offset) % r.step;
    if (row < r.rows) {
      return "plane " + r.plane + " row " + std::to_string(row) + " column " +
             std::to_string(column) + (column < r.used ? "" : " (beyond the row)");
    }
  }
  return "byte " + std::to_string(i) + " outside every plane";
}

// Compares blocks that carry kGuard guard bytes on each side.
::testing::AssertionResult SameBytes(const Bytes& expected, const Bytes& actual,
                                     const std::vector<Region>& regions) {
  if (expected.size() != actual.size()) {
    return ::testing::AssertionFailure() << "sizes differ";
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] == actual[i]) continue;
    std::string where;
    if (i < kGuard) {
      where = "the guard before the block, byte " + std::to_string(i);
    } else if (i >= expected.size() - kGuard) {
      where = "the guard after the block, byte " +
              std::to_string(i - (expected.size() - kGuard));
    } else {
      where = Where(regions, i - kGuard);
    }
    return ::testing::AssertionFailure()
           << "first difference at " << where << ": expected "
           << int{expected[i]} << ", got " << int{actual[i]};
  }
  return ::testing::AssertionSuccess();
}

Bytes RandomBytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

Bytes Guarded(std::size_t n) { return Bytes(n + 2 * kGuard, kUntouched); }

struct Size {
  std::int32_t width, height;
};

// Sizes below one block, planes 2 and 18 pixels thin either way, sizes that
// leave odd tiles and bands (and odd chroma planes: 1282 x 722 has 641 x 361
// chroma), heights between one SSE2 and one AVX2 block, full frames, and one
// frame above the streaming threshold that fits none of its bands.
const Size kSizes[] = {{2, 2},      {4, 2},      {6, 4},      {2, 1080},
                       {1080, 2},   {18, 722},   {722, 18},   {18, 18},
                       {34, 18},    {32, 62},    {66, 130},   {130, 66},
                       {1282, 722}, {722, 1282}, {1280, 720}, {1920, 1080},
                       {2050, 1026}, {3842, 2178}};

std::string Name(const Variant& v, std::uint32_t code, Size s) {
  return v.name + ", code " + std::to_string(code) + " at " + std::to_string(s.width) +
         "x" + std::to_string(s.height);
}

class PixelKernelsTest : public ::testing::Test {
 protected:
  void SetUp() override { variants_ = VariantsOnThisCpu(); }
  void TearDown() override { MaskCpuFeaturesForTesting(kCpuAllFeatures); }
  std::vector<Variant> variants_;
};

TEST_F(PixelKernelsTest, DispatcherPicksTheBestAllowedSet) {
  const std::uint32_t detected = DetectCpuFeatures();
  EXPECT_EQ(MaskCpuFeaturesForTesting(0), 0u);
  EXPECT_STREQ(Kernels().name, "plain");
  const std::uint32_t sse2 = MaskCpuFeaturesForTesting(kCpuSse2);
  EXPECT_STREQ(Kernels().name, (detected & kCpuSse2) != 0 ? "SSE2" : "plain");
  EXPECT_EQ(sse2 & kCpuAvx2, 0u);
  MaskCpuFeaturesForTesting(kCpuAllFeatures);
  const bool avx2 = (detected & kCpuAvx2) != 0 && (detected & kCpuSse2) != 0;
  EXPECT_STREQ(Kernels().name, avx2 ? "AVX2" : (detected & kCpuSse2) != 0 ? "SSE2" : "plain");
#if defined(__x86_64__)
  EXPECT_NE(detected & kCpuSse2, 0u) << "every x86-64 processor has SSE2";
#endif
  std::printf("kernel sets on this processor:");
  for (const Variant& v : variants_) std::printf(" %s", v.name.c_str());
  std::printf("\n");
}

// The plain set against the per-sample mappings (the reference of them all).
TEST_F(PixelKernelsTest, PlainKernelsFollowTheMappings) {
  MaskCpuFeaturesForTesting(0);
  for (const Size s : {Size{6, 4}, Size{34, 18}, Size{1282, 722}}) {
    const std::size_t w = s.width, h = s.height;
    const std::size_t n = w * h * 3 / 2;
    const Bytes in = RandomBytes(n, 3);
    for (std::uint32_t code = 0; code <= 3; ++code) {
      Bytes expected = Guarded(n);
      std::uint8_t* out = expected.data() + kGuard;
      const std::size_t cw = w / 2, ch = h / 2;
      const struct {
        std::size_t offset, pw, ph;
      } planes[] = {{0, w, h}, {w * h, cw, ch}, {w * h + cw * ch, cw, ch}};
      for (const auto& p : planes) {
        const std::uint8_t* i = in.data() + p.offset;
        std::uint8_t* o = out + p.offset;
        for (std::size_t y = 0; y < p.ph; ++y)
          for (std::size_t x = 0; x < p.pw; ++x) {
            switch (code) {
              case 0: o[y * p.pw + x] = i[y * p.pw + x]; break;
              case 1: o[x * p.ph + (p.ph - 1 - y)] = i[y * p.pw + x]; break;
              case 2: o[(p.ph - 1 - y) * p.pw + x] = i[y * p.pw + x]; break;
              default: o[(p.pw - 1 - x) * p.ph + y] = i[y * p.pw + x]; break;
            }
          }
      }
      Bytes actual = Guarded(n);
      ApplyRotation(code, in.data(), static_cast<std::uint32_t>(n), s.width, s.height,
                    actual.data() + kGuard);
      const bool turned = code == 1 || code == 3;
      EXPECT_TRUE(SameBytes(expected, actual, I420Regions(turned ? h : w, turned ? w : h, n)))
          << "plain, code " << code << " at " << w << "x" << h;
    }
  }
}

// ApplyRotation with surplus bytes: code 0 copies them, the others leave the
// destination's surplus as it was.
TEST_F(PixelKernelsTest, RotationMatchesThePlainKernels) {
  std::uint32_t seed = 11;
  for (const Size s : kSizes) {
    const std::size_t picture = static_cast<std::size_t>(s.width) * s.height * 3 / 2;
    const std::size_t n = picture + 29;
    const Bytes in = RandomBytes(n, seed++);
    for (std::uint32_t code = 0; code <= 3; ++code) {
      MaskCpuFeaturesForTesting(0);
      Bytes expected = Guarded(n);
      ApplyRotation(code, in.data(), static_cast<std::uint32_t>(n), s.width, s.height,
                    expected.data() + kGuard);
      const bool turned = code == 1 || code == 3;
      const auto regions = I420Regions(turned ? s.height : s.width,
                                       turned ? s.width : s.height, n);
      for (const Variant& v : variants_) {
        if (v.mask == 0) continue;
        MaskCpuFeaturesForTesting(v.mask);
        Bytes actual = Guarded(n);
        ApplyRotation(code, in.data(), static_cast<std::uint32_t>(n), s.width, s.height,
                      actual.data() + kGuard);
        EXPECT_TRUE(SameBytes(expected, actual, regions)) << Name(v, code, s);
      }
    }
  }
}

// The surface's luma pitch beyond the output width: none, a little, a lot,
// and an odd one (its chroma rows are not a whole step apart).
const std::int32_t kPaddings[] = {0, 2, 64, 3};

// One pass into the retained buffer and a YV12 surface, against the plain
// kernels' two steps (rotation, then the upload from the retained buffer).
TEST_F(PixelKernelsTest, OnePassIntoTheSurfaceMatchesRotationThenUpload) {
  std::uint32_t seed = 41;
  for (const Size s : kSizes) {
    const std::size_t picture = static_cast<std::size_t>(s.width) * s.height * 3 / 2;
    const std::size_t n = picture + 7;
    const Bytes in = RandomBytes(n, seed++);
    for (std::uint32_t code = 0; code <= 3; ++code) {
      const bool turned = code == 1 || code == 3;
      const std::int32_t ow = turned ? s.height : s.width;
      const std::int32_t oh = turned ? s.width : s.height;
      for (const std::int32_t padding : kPaddings) {
        // Frames of megabytes with one padding only (the memcheck run).
        if (picture > (std::size_t{2} << 20) && padding != 64) continue;
        const std::int32_t pitch = ow + padding;
        const std::size_t block = static_cast<std::size_t>(pitch) * oh * 3 / 2 + 2;
        MaskCpuFeaturesForTesting(0);
        Bytes retained_expected = Guarded(n);
        Bytes surface_expected = Guarded(block);
        ApplyRotation(code, in.data(), static_cast<std::uint32_t>(n), s.width, s.height,
                      retained_expected.data() + kGuard);
        CopyI420ToYv12(retained_expected.data() + kGuard, ow, oh,
                       Yv12Picture{surface_expected.data() + kGuard, pitch});
        const auto retained_regions = I420Regions(ow, oh, n);
        const auto surface_regions = Yv12Regions(ow, oh, pitch);
        for (const Variant& v : variants_) {
          MaskCpuFeaturesForTesting(v.mask);
          Bytes retained = Guarded(n);
          Bytes surface = Guarded(block);
          const PictureSize size = ApplyRotationAndCopyToYv12(
              code, in.data(), static_cast<std::uint32_t>(n), s.width, s.height,
              retained.data() + kGuard, Yv12Picture{surface.data() + kGuard, pitch});
          const std::string name = Name(v, code, s) + ", pitch " + std::to_string(pitch);
          EXPECT_EQ(size.width, static_cast<std::uint32_t>(ow)) << name;
          EXPECT_EQ(size.height, static_cast<std::uint32_t>(oh)) << name;
          EXPECT_TRUE(SameBytes(retained_expected, retained, retained_regions))
              << name << ", retained buffer";
          EXPECT_TRUE(SameBytes(surface_expected, surface, surface_regions))
              << name << ", surface";
        }
      }
    }
  }
}

// A pitch below the output width, and a code outside 0 to 3, leave the
// surface alone; the retained buffer gets what ApplyRotation gives it.
TEST_F(PixelKernelsTest, OnePassLeavesAnUnusableSurfaceAlone) {
  const Bytes in = RandomBytes(34 * 18 * 3 / 2, 5);
  for (const Variant& v : variants_) {
    MaskCpuFeaturesForTesting(v.mask);
    for (const auto& [code, pitch] : {std::pair{0u, 32}, {1u, 16}, {4u, 64}}) {
      SCOPED_TRACE(v.name + ", code " + std::to_string(code));
      Bytes surface = Guarded(64 * 34 * 3 / 2);
      Bytes retained(in.size(), kUntouched);
      Bytes expected(in.size(), kUntouched);
      const PictureSize size = ApplyRotationAndCopyToYv12(
          code, in.data(), static_cast<std::uint32_t>(in.size()), 34, 18, retained.data(),
          Yv12Picture{surface.data() + kGuard, pitch});
      const PictureSize alone = ApplyRotation(
          code, in.data(), static_cast<std::uint32_t>(in.size()), 34, 18, expected.data());
      EXPECT_EQ(size.width, alone.width);
      EXPECT_EQ(retained, expected);
      EXPECT_EQ(surface, Guarded(64 * 34 * 3 / 2));
    }
  }
}

// The upload's copy, odd sizes and pitches included.
TEST_F(PixelKernelsTest, UploadCopyMatchesThePlainKernels) {
  const struct {
    std::int32_t width, height, pitch;
  } cases[] = {{2, 2, 2},       {4, 2, 8},       {18, 2, 18},     {2, 18, 4},
               {1920, 1080, 2048}, {1282, 722, 1283}, {7, 5, 9},   {5, 3, 5},
               {3842, 2178, 3850}};
  for (const auto& c : cases) {
    const Bytes in = RandomBytes(static_cast<std::size_t>(c.width) * c.height * 3 / 2 + 4, 8);
    const std::size_t block = static_cast<std::size_t>(c.pitch) * c.height * 3 / 2 + 2;
    MaskCpuFeaturesForTesting(0);
    Bytes expected = Guarded(block);
    CopyI420ToYv12(in.data(), c.width, c.height,
                   Yv12Picture{expected.data() + kGuard, c.pitch});
    for (const Variant& v : variants_) {
      MaskCpuFeaturesForTesting(v.mask);
      Bytes actual = Guarded(block);
      CopyI420ToYv12(in.data(), c.width, c.height, Yv12Picture{actual.data() + kGuard, c.pitch});
      EXPECT_TRUE(SameBytes(expected, actual,
                            Yv12Regions(c.width, c.height, c.pitch)))
          << v.name << " at " << c.width << "x" << c.height << " pitch " << c.pitch;
    }
  }
}

// The transpose kernel itself at sizes around the block edges, into a target
// with padded rows written top down and one written bottom up.
TEST_F(PixelKernelsTest, TransposeMatchesThePlainKernel) {
  for (const auto& [columns, rows] : {std::pair<std::size_t, std::size_t>{15, 40},
                                      {16, 16}, {17, 31}, {40, 33}, {100, 17},
                                      {1030, 515}}) {
    const Bytes in = RandomBytes(columns * rows, 2);
    const std::size_t step = rows + 5;
    auto run = [&](Bytes& out, bool bottom_up) {
      const auto s = static_cast<std::ptrdiff_t>(step);
      const PlaneTarget target =
          bottom_up ? PlaneTarget{out.data() + kGuard + (columns - 1) * step, -s}
                    : PlaneTarget{out.data() + kGuard, s};
      Kernels().transpose_plane(in.data(), static_cast<std::ptrdiff_t>(columns), target,
                                columns, rows, columns * rows > 4000);
      Kernels().finish_streaming();
    };
    for (const bool bottom_up : {false, true}) {
      MaskCpuFeaturesForTesting(0);
      Bytes expected = Guarded(columns * step);
      run(expected, bottom_up);
      for (const Variant& v : variants_) {
        MaskCpuFeaturesForTesting(v.mask);
        Bytes actual = Guarded(columns * step);
        run(actual, bottom_up);
        EXPECT_TRUE(SameBytes(expected, actual, {{"plane", 0, step, rows, columns}}))
            << v.name << " at " << columns << " x " << rows
            << (bottom_up ? ", written bottom up" : "");
      }
    }
  }
}

}  // namespace
}  // namespace av
}  // namespace quillon
