// How large a back buffer is made, and when a pass asks for a larger one.
#include <gtest/gtest.h>

#include "model/back_buffer_growth.h"

namespace {

using quillon::av::BackBufferExtent;
using quillon::av::BufferExtent;
using quillon::av::NeedsLargerBackBuffer;

// The step is 1024 and counts only once the client passes the desktop: a client of 1920 keeps
// 1920, though that is no multiple, while 1921 gives 2048.
TEST(BackBufferGrowthTest, TheExtentCoversTheDesktopAndTheClientInWholeSteps) {
  struct Case {
    int desktop;
    // Signed, so a negative client must count as fitting, and 0x7FFFFFFF must end at the cap
    // without overflowing when rounded up.
    LONG client;
    // Wins over the desktop too: 8192 with a largest of 4096 gives 4096.
    std::uint32_t largest;
    std::uint32_t extent;
  };
  const Case cases[] = {
      {1920, 0, 16384, 1920},      {1920, 1920, 16384, 1920},
      {1920, 1921, 16384, 2048},   {1920, 5000, 16384, 5120},
      {0, 0, 16384, 4096},         {-5, 100, 16384, 4096},  // no desktop told
      {1920, 5000, 4096, 4096},    {8192, 0, 4096, 4096},   // the largest texture
      {1920, -300, 16384, 1920},   {1920, 0x7FFFFFFF, 16384, 16384},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.desktop) + " " + std::to_string(c.client));
    EXPECT_EQ(BackBufferExtent(c.desktop, c.client, c.largest), c.extent);
  }
}

// One axis that is too small and can still grow is enough: width 3000 is stuck at 2048, but height
// 2000 can pass 1080, so the answer is true.
TEST(BackBufferGrowthTest, APassAsksForALargerOneOnlyWhereItCanBeLarger) {
  struct Case {
    const char* name;
    RECT client;
    BufferExtent current;
    BufferExtent largest;
    // False overrides any shortage of size, so a refused buffer is not asked for again on every
    // pass.
    bool allowed;
    bool needs;
  };
  const Case cases[] = {
      {"fits", {0, 0, 1920, 1080}, {1920, 1080}, {16384, 16384}, true, false},
      {"wider", {0, 0, 3000, 480}, {1920, 1080}, {16384, 16384}, true, true},
      {"taller", {0, 0, 640, 2000}, {1920, 1080}, {16384, 16384}, true, true},
      {"wider, a larger one refused lately", {0, 0, 3000, 480}, {1920, 1080},
       {16384, 16384}, false, false},
      {"wider, already the largest", {0, 0, 3000, 480}, {2048, 1080}, {2048, 16384}, true,
       false},
      {"wider than the largest, taller can grow", {0, 0, 3000, 2000}, {2048, 1080},
       {2048, 16384}, true, true},
      {"an empty or inverted client", {0, 0, -5, 0}, {1920, 1080}, {16384, 16384}, true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NeedsLargerBackBuffer(c.client, c.current, c.largest, c.allowed), c.needs);
  }
}

}  // namespace
