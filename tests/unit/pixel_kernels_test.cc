// Every kernel set this processor has, run against the plain kernels byte for
// byte: the dispatcher is narrowed with MaskCpuFeaturesForTesting to reach
// each one. A mismatch names the plane, row and column of the first
// differing byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pixel_cases/pixel_cases.h"
#include "pixels/i420_turn.h"
#include "pixels/kernels.h"
#include "pixels/line_aligned_bytes.h"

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

// Mirrored, the plain set writes the turned picture with every row reversed
// (output column x takes the turned picture's column width - 1 - x), and code
// 0 writes the picture alone, leaving the surplus as it was.
TEST_F(PixelKernelsTest, PlainMirrorReversesEveryTurnedRow) {
  MaskCpuFeaturesForTesting(0);
  constexpr std::size_t kSurplus = 5;
  for (const Size s : {Size{2, 2}, Size{6, 4}, Size{34, 18}, Size{1282, 722}}) {
    const std::size_t w = s.width, h = s.height;
    const std::size_t n = w * h * 3 / 2;
    const Bytes in = RandomBytes(n + kSurplus, 9);
    for (std::uint32_t code = 0; code <= 3; ++code) {
      const bool turned = code == 1 || code == 3;
      Bytes expected(n + kSurplus, kUntouched);
      ApplyRotation(code, in.data(), static_cast<std::uint32_t>(n), s.width, s.height,
                    expected.data());
      const std::size_t ow = turned ? h : w, oh = turned ? w : h;
      const struct {
        std::size_t offset, pw, ph;
      } planes[] = {{0, ow, oh}, {ow * oh, ow / 2, oh / 2}, {ow * oh * 5 / 4, ow / 2, oh / 2}};
      for (const auto& p : planes) {
        for (std::size_t y = 0; y < p.ph; ++y) {
          std::uint8_t* row = expected.data() + p.offset + y * p.pw;
          std::reverse(row, row + p.pw);
        }
      }
      Bytes actual(n + kSurplus, kUntouched);
      const PictureSize size =
          ApplyRotation(code, in.data(), static_cast<std::uint32_t>(in.size()), s.width, s.height,
                        actual.data(), true);
      EXPECT_EQ(size.width, ow);
      EXPECT_EQ(size.height, oh);
      EXPECT_TRUE(SameBytes(Bytes(expected), actual, I420Regions(ow, oh, n + kSurplus)))
          << "plain, code " << code << " mirrored at " << w << "x" << h;
    }
  }
}

// The retained buffer's storage: on a 64-byte line, vector's resize rule,
// and an allocation failure that leaves it as it was.
TEST(LineAlignedBytesTest, KeepsLinesAndTheVectorsResizeRule) {
  LineAlignedBytes bytes;
  EXPECT_TRUE(bytes.empty());
  for (const std::size_t n : {1u, 7u, 4096u, 3u, 100000u}) {
    const std::vector<std::uint8_t> before(bytes.begin(), bytes.end());
    bytes.resize(n);
    ASSERT_EQ(bytes.size(), n);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bytes.data()) % 64, 0u) << n;
    std::vector<std::uint8_t> expected = before;
    expected.resize(n);
    EXPECT_EQ(bytes, expected) << n;
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + n);
  }
  const LineAlignedBytes copy = bytes;
  EXPECT_EQ(copy, bytes);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(copy.data()) % 64, 0u);
  // As std::vector: std::length_error above the longest buffer (a 32-bit
  // host catches it from DrawFrame), and the bytes stay. (A refused
  // allocation is injected by the allocation tests.)
  EXPECT_THROW(bytes.resize(LineAlignedBytes::max_size() + 1), std::length_error);
  EXPECT_EQ(bytes, copy);
  LineAlignedBytes moved = std::move(bytes);
  EXPECT_EQ(moved, copy);
  EXPECT_TRUE(bytes.empty());  // NOLINT(bugprone-use-after-move): moved from is empty
}

// Fails the test on a case whose bytes differ from the plain kernels'.
void ExpectSame(const std::string&, const std::string& name, const std::string& difference) {
  EXPECT_TRUE(difference.empty()) << name << ": " << difference;
}

TEST_F(PixelKernelsTest, RotationMatchesThePlainKernels) {
  CompareRotations(variants_, ExpectSame);
}

TEST_F(PixelKernelsTest, OnePassIntoTheSurfaceMatchesRotationThenUpload) {
  CompareOnePasses(variants_, ExpectSame);
}

// Every walk of the one pass's quarter turns, forced, at sizes with edge
// tiles and pieces, at pitches that do and do not alias in the first-level
// cache (a multiple of 2048: luma and chroma steps both multiples of 1024),
// one whose rows all share their offset into a line (a multiple of 128, so
// the chroma rows do too), and surfaces 16 and 48 bytes into a line (tiles
// then start their grid 48 and 80 rows in); and the walk chosen for a picture
// just past the size from which quarter turns stream (bands that end inside
// the plane, streaming stores into the surface).
TEST_F(PixelKernelsTest, EveryWalkOfTheOnePassMatchesRotationThenUpload) {
  std::uint32_t seed = 71;
  const auto check = [&](TurnWalk walk, const char* walk_name, Size s) {
    const Bytes in = RandomBytes(PictureBytes(s) + kOnePassSurplus, seed++);
    for (const std::uint32_t code : {1u, 3u}) {
      const Size out = OutputSize(code, s);
      for (const std::int32_t pitch : {out.width + 2, (out.width + 127) / 128 * 128 + 128,
                                       (out.width + 2047) / 2048 * 2048}) {
        for (const bool mirror : {false, true}) {
          MaskCpuFeaturesForTesting(0);
          ForceTurnWalkForTesting(TurnWalk::kChosen);
          const OnePassResult expected = RunRotationThenUpload(code, in, s, pitch, mirror);
          ForceTurnWalkForTesting(walk);
          for (const Variant& v : variants_) {
            MaskCpuFeaturesForTesting(v.mask);
            for (const Placement& at : {kPlacements[1], kPlacements[2]}) {
              const OnePassResult actual = RunOnePass(code, in, s, pitch, at, mirror);
              const std::string name = std::string(walk_name) + ", " + Name(v.name, code, s) +
                                       (mirror ? " mirrored" : "") + ", pitch " +
                                       std::to_string(pitch) + ", " + NameOf(at);
              EXPECT_TRUE(SameBytes(expected.retained, actual.retained,
                                    I420Regions(out.width, out.height, in.size())))
                  << name << ", retained buffer";
              EXPECT_TRUE(SameBytes(expected.surface, actual.surface,
                                    Yv12Regions(out.width, out.height, pitch)))
                  << name << ", surface";
            }
          }
        }
      }
    }
  };
  for (const auto& [walk, name] : {std::pair{TurnWalk::kTiles, "tiles"},
                                   {TurnWalk::kStrips, "strips"},
                                   {TurnWalk::kTwoSteps, "two steps"}}) {
    for (const Size s : {Size{34, 18}, Size{66, 130}, Size{130, 66}, Size{1282, 722}}) {
      check(walk, name, s);
    }
  }
  static_assert(std::size_t{1282} * 1092 * 3 / 2 > kStreamingTurnBytes &&
                    std::size_t{1282} * 1090 * 3 / 2 <= kStreamingTurnBytes,
                "1282 x 1092 is just past the streaming size of quarter turns");
  check(TurnWalk::kChosen, "chosen", Size{1282, 1092});
  ForceTurnWalkForTesting(TurnWalk::kChosen);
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

TEST_F(PixelKernelsTest, UploadCopyMatchesThePlainKernels) {
  CompareUploads(variants_, ExpectSame);
}

// The transpose kernel itself at sizes around the block edges, into a target
// with padded rows written top down and one written bottom up. Planes above
// 4000 bytes take the streaming walk, in bands of 512 rows: the tall ones
// end inside a band.
TEST_F(PixelKernelsTest, TransposeMatchesThePlainKernel) {
  for (const auto& [columns, rows] : {std::pair<std::size_t, std::size_t>{15, 40},
                                      {16, 16}, {17, 31}, {40, 33}, {100, 17},
                                      {1030, 515}, {63, 900}, {65, 1100}}) {
    const Bytes in = RandomBytes(columns * rows, 2);
    const std::size_t step = rows + 5;
    auto run = [&](Bytes& out, bool bottom_up) {
      const auto s = static_cast<std::ptrdiff_t>(step);
      const PlaneTarget target =
          bottom_up ? PlaneTarget{out.data() + kGuard + (columns - 1) * step, -s}
                    : PlaneTarget{out.data() + kGuard, s};
      Kernels().transpose_plane(in.data(), static_cast<std::ptrdiff_t>(columns), &target, 1,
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
