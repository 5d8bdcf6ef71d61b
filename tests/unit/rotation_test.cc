/*
 * Checks that I420 pictures are turned and flipped byte for byte, using small pictures worked out
 * by hand and a slow reference that maps one sample at a time. PlaneReference maps a single plane,
 * RotateI420_reference applies it to the luma and both chroma planes, and the tests run the real
 * routines on the same seeded input and compare whole buffers. Output buffers are filled with
 * kUntouched first, so a missing write or a stray one shows up. Calls that must be refused are
 * expected to return a 0 x 0 size and leave that fill intact.
 */
#include "model/rotation.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace quillon {
namespace av {
namespace {

using Bytes = std::vector<std::uint8_t>;
// Random input can hold this value as well, so one matching byte proves nothing; the tests compare
// complete buffers.
constexpr std::uint8_t kUntouched = 0xEE;

// Bytes in one picture: a full luma plane and two chroma planes of half the width and height, so
// 4x2 gives 8 + 2 * (2 * 1) = 12. The casts come before the multiplications so that the products
// are formed in size_t. Halving is exact only for even sizes.
std::size_t I420Size(std::int32_t w, std::int32_t h) {
  return static_cast<std::size_t>(w) * h + 2 * (static_cast<std::size_t>(w / 2) * (h / 2));
}

// The per-plane mappings written out one output sample at a time.
void PlaneReference(std::uint32_t code, const std::uint8_t* in, std::size_t w,
                    std::size_t h, std::uint8_t* out) {
  // The turned cases write rows of h samples, the others rows of w. Any code outside 1 to 3 ends
  // up in the plain copy, so this cannot stand as a reference for unknown codes.
  switch (code) {
    // Clockwise: output row y is input column y read from the bottom up. In the 4x2 example the
    // first row takes in[1 * 4 + 0] = 4 and then in[0 * 4 + 0] = 0.
    case 1:
      for (std::size_t y = 0; y < w; ++y)
        for (std::size_t x = 0; x < h; ++x) out[y * h + x] = in[(h - 1 - x) * w + y];
      break;
    // The rows are reversed but each keeps its left-to-right order, so this is a mirror image and
    // not a half turn: 4x2 starts with 4 5 6 7, not 7 6 5 4.
    case 2:
      for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) out[y * w + x] = in[(h - 1 - y) * w + x];
      break;
    // Counter-clockwise: output row y is input column w - 1 - y read from the top down. In the 4x2
    // example the first row is in[3] = 3, then in[1 * 4 + 3] = 7.
    case 3:
      for (std::size_t y = 0; y < w; ++y)
        for (std::size_t x = 0; x < h; ++x) out[y * h + x] = in[x * w + (w - 1 - y)];
      break;
    default:
      for (std::size_t i = 0; i < w * h; ++i) out[i] = in[i];
  }
}

// Codes 0 to 3 on a whole I420 picture (code 0 without surplus).
void RotateI420_reference(std::uint32_t code, const std::uint8_t* in,
                          std::int32_t width, std::int32_t height,
                          std::uint8_t* out) {
  const std::size_t w = width, h = height, cw = w / 2, ch = h / 2;
  // Plane starts: for 4x2, u = 8 and v = 8 + 2 * 1 = 10. They serve input and output alike,
  // because a turn swaps a plane's sides but keeps its byte count.
  const std::size_t u = w * h, v = u + cw * ch;
  PlaneReference(code, in, w, h, out);
  PlaneReference(code, in + u, cw, ch, out + u);
  PlaneReference(code, in + v, cw, ch, out + v);
}

// The same seed gives the same bytes on each run, so a failure can be repeated. The cast keeps the
// low 8 bits of each draw.
Bytes RandomBytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

std::string Name(std::uint32_t code, std::int32_t w, std::int32_t h) {
  return "code " + std::to_string(code) + " at " + std::to_string(w) + "x" +
         std::to_string(h);
}

// --- Worked examples ---------------------------------------------------------

const Bytes k4x2 = {0, 1, 2, 3, 4, 5, 6, 7, 100, 101, 200, 201};
// Luma counts up from 0, one chroma plane from 100 and the other from 200, so a wrong byte in a
// failure shows which plane and position it came from.
const Bytes k4x4 = {0,  1,  2,  3,  4,   5,   6,   7,   8,   9,  10, 11,
                    12, 13, 14, 15, 100, 101, 102, 103, 200, 201, 202, 203};
// Luma (a b) (c d) = (10 11) (12 13); chroma 50 and 60.
const Bytes k2x2 = {10, 11, 12, 13, 50, 60};

// The size field is what the call must return, which is 0 x 0 for a refused code.
struct Example {
  const char* name;
  const Bytes* input;
  std::int32_t width, height;
  std::uint32_t code;
  PictureSize size;
  Bytes expected;  // empty: nothing written
};

TEST(ApplyRotation, WorkedExamplesByteForByte) {
  // Chroma turns as a plane of its own. At 4x2 it is 2x1: code 1 stands it up as 100, 101, in the
  // same byte order, while code 3 gives 101, 100. At 2x2 each chroma plane is one sample, so no
  // code changes it.
  const Example examples[] = {
      {"4x2 code 0", &k4x2, 4, 2, 0, {4, 2}, k4x2},
      {"4x2 code 1", &k4x2, 4, 2, 1, {2, 4}, {4, 0, 5, 1, 6, 2, 7, 3, 100, 101, 200, 201}},
      {"4x2 code 2", &k4x2, 4, 2, 2, {4, 2}, {4, 5, 6, 7, 0, 1, 2, 3, 100, 101, 200, 201}},
      {"4x2 code 3", &k4x2, 4, 2, 3, {2, 4}, {3, 7, 2, 6, 1, 5, 0, 4, 101, 100, 201, 200}},
      {"4x2 code 7", &k4x2, 4, 2, 7, {0, 0}, {}},
      {"4x4 code 1", &k4x4, 4, 4, 1, {4, 4},
       {12, 8, 4, 0, 13, 9, 5, 1, 14, 10, 6, 2, 15, 11, 7, 3, 102, 100, 103, 101, 202, 200, 203, 201}},
      {"4x4 code 2", &k4x4, 4, 4, 2, {4, 4},
       {12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3, 102, 103, 100, 101, 202, 203, 200, 201}},
      {"4x4 code 3", &k4x4, 4, 4, 3, {4, 4},
       {3, 7, 11, 15, 2, 6, 10, 14, 1, 5, 9, 13, 0, 4, 8, 12, 101, 103, 100, 102, 201, 203, 200, 202}},
      {"2x2 code 0", &k2x2, 2, 2, 0, {2, 2}, k2x2},
      {"2x2 code 1", &k2x2, 2, 2, 1, {2, 2}, {12, 10, 13, 11, 50, 60}},
      {"2x2 code 2", &k2x2, 2, 2, 2, {2, 2}, {12, 13, 10, 11, 50, 60}},
      {"2x2 code 3", &k2x2, 2, 2, 3, {2, 2}, {11, 13, 10, 12, 50, 60}},
  };
  for (const Example& e : examples) {
    SCOPED_TRACE(e.name);
    Bytes out(e.input->size(), kUntouched);
    const PictureSize size =
        ApplyRotation(e.code, e.input->data(), static_cast<std::uint32_t>(e.input->size()),
                      e.width, e.height, out.data());
    EXPECT_EQ(size.width, e.size.width);
    EXPECT_EQ(size.height, e.size.height);
    // An empty expectation stands for a buffer still holding nothing but the fill, which keeps the
    // unknown code 7 in the same table.
    const Bytes expected =
        e.expected.empty() ? Bytes(e.input->size(), kUntouched) : e.expected;
    EXPECT_EQ(out, expected);
  }
}

// --- Fast kernels against the reference --------------------------------------

struct Size {
  // Signed like the routines' parameters, while PictureSize is unsigned; hence the casts where the
  // two meet.
  std::int32_t width, height;
};

// Tiny planes (scalar path), planes just above one 16 x 16 block, blocks that
// overlap at the right and bottom edges, odd chroma sizes, sizes that are not
// a multiple of the tile in either direction, full frames, and a frame large
// enough for the streaming order (above 8 MiB) that fits none of its bands.
const Size kSizes[] = {{2, 2},     {4, 2},     {6, 4},     {18, 10},  {2, 40},
                       {40, 2},    {16, 16},   {32, 32},   {34, 18},  {18, 34},
                       {48, 80},   {66, 130},  {130, 66},  {1000, 598},
                       {1282, 722}, {722, 1282}, {1280, 720}, {1920, 1080},
                       {3842, 2178}};

TEST(ApplyRotation, MatchesReferenceAtEverySize) {
  std::uint32_t seed = 1;
  for (const Size& s : kSizes) {
    const std::size_t n = I420Size(s.width, s.height);
    // Each size gets its own picture, and the four codes share it.
    const Bytes input = RandomBytes(n, seed++);
    for (std::uint32_t code = 0; code <= 3; ++code) {
      SCOPED_TRACE(Name(code, s.width, s.height));
      Bytes expected(n);
      RotateI420_reference(code, input.data(), s.width, s.height, expected.data());
      // Exactly sized buffers: any read or write past them is caught by ASan.
      Bytes out(n, kUntouched);
      const PictureSize size = ApplyRotation(code, input.data(), static_cast<std::uint32_t>(n),
                                             s.width, s.height, out.data());
      // Codes 1 and 3 are quarter turns and swap the sides, so 1282x722 must come back as
      // 722x1282. Code 2 only mirrors and keeps them.
      const bool turned = code == 1 || code == 3;
      EXPECT_EQ(size.width, static_cast<std::uint32_t>(turned ? s.height : s.width));
      EXPECT_EQ(size.height, static_cast<std::uint32_t>(turned ? s.width : s.height));
      // The assertion ends the test at the first wrong picture, so later codes and sizes are not
      // tried after a failure.
      ASSERT_TRUE(out == expected);
    }
  }
}

// Calls the three routines directly, without going through ApplyRotation, to pin that each one
// stays within its picture on both sides.
TEST(RotationRoutines, WriteExactlyOnePictureAndMatchTheReference) {
  using Routine = void (*)(const std::uint8_t*, std::int32_t, std::int32_t, std::uint8_t*);
  const struct {
    std::uint32_t code;
    Routine routine;
  } routines[] = {{1, RotateI420Clockwise}, {2, FlipI420Vertically}, {3, RotateI420CounterClockwise}};
  for (const auto& r : routines) {
    for (const Size s : {Size{6, 4}, Size{1282, 722}}) {
      SCOPED_TRACE(Name(r.code, s.width, s.height));
      const std::size_t n = I420Size(s.width, s.height);
      const Bytes input = RandomBytes(n, 77);
      // The picture sits at offset 32 with 32 guard bytes before and after it. The reference is
      // written at the same offset into the same fill, so one comparison covers both the picture
      // and the guards.
      Bytes expected(n + 64, kUntouched);
      RotateI420_reference(r.code, input.data(), s.width, s.height, expected.data() + 32);
      Bytes out(n + 64, kUntouched);
      r.routine(input.data(), s.width, s.height, out.data() + 32);
      ASSERT_TRUE(out == expected);
    }
  }
}

// --- Round trips -------------------------------------------------------------

Bytes Apply(std::uint32_t code, const Bytes& in, std::int32_t w, std::int32_t h,
            PictureSize* size) {
  // A fresh buffer for each step, so a turn never reads samples it has already overwritten, and
  // the result can serve as the next input.
  Bytes out(in.size(), kUntouched);
  *size = ApplyRotation(code, in.data(), static_cast<std::uint32_t>(in.size()), w, h, out.data());
  return out;
}

TEST(ApplyRotation, RoundTripsGiveBackTheInput) {
  struct Trip {
    const char* name;
    std::vector<std::uint32_t> codes;
  };
  // Codes 1 and 3 undo each other, four quarter turns make a full circle, and mirroring the rows
  // twice restores them.
  const Trip trips[] = {{"1 then 3", {1, 3}},        {"3 then 1", {3, 1}},
                        {"four times 1", {1, 1, 1, 1}}, {"four times 3", {3, 3, 3, 3}},
                        {"twice 2", {2, 2}}};
  for (const Size s : {Size{4, 2}, Size{34, 18}, Size{1282, 722}}) {
    const Bytes input = RandomBytes(I420Size(s.width, s.height), 5);
    for (const Trip& t : trips) {
      SCOPED_TRACE(std::string(t.name) + " at " + std::to_string(s.width) + "x" +
                   std::to_string(s.height));
      Bytes frame = input;
      PictureSize size{static_cast<std::uint32_t>(s.width), static_cast<std::uint32_t>(s.height)};
      for (std::uint32_t code : t.codes) {
        // Each step must be given the size the last one returned: 34x18 under 1 then 3 goes to
        // 18x34 and back. Width and height are passed by value before the call overwrites size, so
        // sharing the variable is fine.
        frame = Apply(code, frame, static_cast<std::int32_t>(size.width),
                      static_cast<std::int32_t>(size.height), &size);
      }
      EXPECT_EQ(size.width, static_cast<std::uint32_t>(s.width));
      EXPECT_EQ(size.height, static_cast<std::uint32_t>(s.height));
      EXPECT_TRUE(frame == input);
    }
  }
}

// On a square the returned size cannot tell code 1 from code 3; only the bytes can. The two
// results would match only for a picture that a half turn leaves unchanged, which this seeded one
// is not.
TEST(ApplyRotation, QuarterTurnsOfASquareKeepItsSizeAndDiffer) {
  const Bytes input = RandomBytes(I420Size(32, 32), 9);
  PictureSize one{}, three{};
  const Bytes a = Apply(1, input, 32, 32, &one);
  const Bytes b = Apply(3, input, 32, 32, &three);
  EXPECT_EQ(one.width, 32u);
  EXPECT_EQ(one.height, 32u);
  EXPECT_EQ(three.width, 32u);
  EXPECT_EQ(three.height, 32u);
  EXPECT_FALSE(a == b);
}

// --- Surplus, unknown codes, unsafe sizes ------------------------------------

TEST(ApplyRotation, SurplusIsCopiedByCode0AndLeftAloneOtherwise) {
  for (const Size s : {Size{4, 2}, Size{1282, 722}, Size{3842, 2178}}) {
    const std::size_t n = I420Size(s.width, s.height);
    // Thirteen bytes more than the picture needs, so 4x2 gets 25 bytes instead of 12.
    const Bytes input = RandomBytes(n + 13, 21);
    for (std::uint32_t code = 0; code <= 3; ++code) {
      SCOPED_TRACE(Name(code, s.width, s.height));
      Bytes expected(n + 13, kUntouched);
      // The reference fills the first n bytes and leaves the last 13 at the fill value, which is
      // the expectation for codes 1 to 3.
      RotateI420_reference(code, input.data(), s.width, s.height, expected.data());
      // Code 0 copies data_size bytes, not just the picture, so the surplus is expected in the
      // output as well.
      if (code == 0) expected = input;
      Bytes out(n + 13, kUntouched);
      ApplyRotation(code, input.data(), static_cast<std::uint32_t>(out.size()), s.width,
                    s.height, out.data());
      EXPECT_TRUE(out == expected);
    }
  }
}

TEST(ApplyRotation, UnknownCodesWriteNothing) {
  const Bytes input = RandomBytes(I420Size(34, 18), 3);
  // The low two bits of 4, 5 and 0xFFFFFFFF are 0, 1 and 3, so masking the code would make them
  // look valid. The two large values are negative as signed numbers and would pass a signed test
  // for at most 3.
  for (std::uint32_t code : {4u, 5u, 0x80000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(code);
    Bytes out(input.size(), kUntouched);
    const PictureSize size = ApplyRotation(code, input.data(),
                                           static_cast<std::uint32_t>(input.size()), 34, 18,
                                           out.data());
    EXPECT_EQ(size.width, 0u);
    EXPECT_EQ(size.height, 0u);
    EXPECT_TRUE(out == Bytes(input.size(), kUntouched));
  }
}

TEST(ApplyRotation, UnsafeSizesWriteNothing) {
  // This value is odd, which is why the largest even side in the table is 0x7FFFFFFE.
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  // In the small odd cases 64 bytes would be plenty, for example 25 + 2 * 4 = 33 for 5x5, so only
  // the odd side can cause the refusal. The short cases are the reverse: 4x2 is a valid size
  // needing 12 bytes, where 11 falls one short and 8 holds just the luma.
  struct Case {
    const char* name;
    std::int32_t width, height;
    std::uint32_t data_size;
  };
  // The buffers below hold 64 bytes whatever data_size claims: a routine that
  // went ahead would run past them (and ASan would say so).
  const Case cases[] = {
      {"zero width", 0, 2, 64},
      {"zero height", 4, 0, 64},
      {"zero both", 0, 0, 64},
      {"negative width", -4, 2, 64},
      {"negative height", 4, -2, 64},
      {"most negative", kMin, kMin, 0xFFFFFFFFu},
      {"odd width", 3, 2, 64},
      {"odd height", 4, 3, 64},
      {"odd both", 5, 5, 64},
      {"largest odd", kMax, 2, 0xFFFFFFFFu},
      {"one byte short", 4, 2, 11},
      {"chroma missing", 4, 2, 8},
      {"empty buffer", 2, 2, 0},
      // 65536 x 65536 is 2^32 luma bytes: 0 in 32-bit arithmetic.
      {"luma wraps to 0", 65536, 65536, 0xFFFFFFFFu},
      // 2 x 0x7FFFFFFE x 3/2 wraps to 0x7FFFFFFA in 32 bits.
      {"picture wraps", 2, 0x7FFFFFFE, 0xFFFFFFFFu},
      {"largest even", 0x7FFFFFFE, 0x7FFFFFFE, 0xFFFFFFFFu},
  };
  // Differs from the fill value, so even one copied byte would show in the output.
  const Bytes input(64, 0x11);
  for (const Case& c : cases) {
    // Code 0 is included because a plain copy must refuse bad sizes too.
    for (std::uint32_t code = 0; code <= 3; ++code) {
      SCOPED_TRACE(std::string(c.name) + ", code " + std::to_string(code));
      Bytes out(64, kUntouched);
      const PictureSize size =
          ApplyRotation(code, input.data(), c.data_size, c.width, c.height, out.data());
      EXPECT_EQ(size.width, 0u);
      EXPECT_EQ(size.height, 0u);
      EXPECT_TRUE(out == Bytes(64, kUntouched));
    }
  }
}

// Twelve bytes is exactly a 4x2 picture, so the null pointer is the only possible reason for
// refusal.
TEST(ApplyRotation, NullBuffersWriteNothing) {
  const Bytes input = RandomBytes(12, 4);
  Bytes out(12, kUntouched);
  for (std::uint32_t code = 0; code <= 3; ++code) {
    SCOPED_TRACE(code);
    PictureSize size = ApplyRotation(code, nullptr, 12, 4, 2, out.data());
    EXPECT_EQ(size.width, 0u);
    EXPECT_EQ(size.height, 0u);
    size = ApplyRotation(code, input.data(), 12, 4, 2, nullptr);
    EXPECT_EQ(size.width, 0u);
    EXPECT_EQ(size.height, 0u);
    // One check after both calls is enough: the second call was given no output buffer, so a
    // changed byte could only come from the first.
    EXPECT_TRUE(out == Bytes(12, kUntouched));
  }
}

}  // namespace
}  // namespace av
}  // namespace quillon
