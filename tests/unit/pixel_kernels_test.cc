// Every kernel set this processor has, run against the plain kernels byte for
// byte: the dispatcher is narrowed with MaskCpuFeaturesForTesting to reach
// each one. A mismatch names the plane, row and column of the first
// differing byte.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pixel_cases/pixel_cases.h"

namespace quillon {
namespace av {
namespace {

using namespace pixel_cases;

// Compares blocks that carry kGuard guard bytes on each side.
::testing::AssertionResult SameBytes(const Bytes& expected, const Bytes& actual,
                                     const std::vector<Region>& regions) {
  const std::string difference = FirstDifference(expected, actual, regions);
  if (difference.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << difference;
}

std::string Name(const Variant& v, std::uint32_t code, Size s) {
  return pixel_cases::Name(v.name, code, s);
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
    const Bytes in = RandomBytes(PictureBytes(s) + kRotationSurplus, seed++);
    for (std::uint32_t code = 0; code <= 3; ++code) {
      MaskCpuFeaturesForTesting(0);
      const Bytes expected = RunRotation(code, in, s);
      const Size out = OutputSize(code, s);
      const auto regions = I420Regions(out.width, out.height, in.size());
      for (const Variant& v : variants_) {
        if (v.mask == 0) continue;
        MaskCpuFeaturesForTesting(v.mask);
        EXPECT_TRUE(SameBytes(expected, RunRotation(code, in, s), regions)) << Name(v, code, s);
      }
    }
  }
}

// One pass into the retained buffer and a YV12 surface, against the plain
// kernels' two steps (rotation, then the upload from the retained buffer).
TEST_F(PixelKernelsTest, OnePassIntoTheSurfaceMatchesRotationThenUpload) {
  std::uint32_t seed = 41;
  for (const Size s : kSizes) {
    const Bytes in = RandomBytes(PictureBytes(s) + kOnePassSurplus, seed++);
    for (std::uint32_t code = 0; code <= 3; ++code) {
      const Size out = OutputSize(code, s);
      for (const std::int32_t padding : kPaddings) {
        // Frames of megabytes with one padding only (the memcheck run).
        if (PictureBytes(s) > kLargeFrameBytes && padding != kLargeFramePadding) continue;
        const std::int32_t pitch = out.width + padding;
        MaskCpuFeaturesForTesting(0);
        const OnePassResult expected = RunRotationThenUpload(code, in, s, pitch);
        const auto retained_regions = I420Regions(out.width, out.height, in.size());
        const auto surface_regions = Yv12Regions(out.width, out.height, pitch);
        for (const Variant& v : variants_) {
          MaskCpuFeaturesForTesting(v.mask);
          const OnePassResult actual = RunOnePass(code, in, s, pitch);
          const std::string name = Name(v, code, s) + ", pitch " + std::to_string(pitch);
          EXPECT_EQ(actual.size.width, expected.size.width) << name;
          EXPECT_EQ(actual.size.height, expected.size.height) << name;
          EXPECT_TRUE(SameBytes(expected.retained, actual.retained, retained_regions))
              << name << ", retained buffer";
          EXPECT_TRUE(SameBytes(expected.surface, actual.surface, surface_regions))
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
  for (const UploadCase& c : kUploadCases) {
    const Bytes in = RandomBytes(static_cast<std::size_t>(c.width) * c.height * 3 / 2 + 4, 8);
    MaskCpuFeaturesForTesting(0);
    const Bytes expected = RunUpload(c, in);
    for (const Variant& v : variants_) {
      MaskCpuFeaturesForTesting(v.mask);
      EXPECT_TRUE(SameBytes(expected, RunUpload(c, in), Yv12Regions(c.width, c.height, c.pitch)))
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
