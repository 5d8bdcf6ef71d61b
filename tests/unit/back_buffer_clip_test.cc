// Destination rectangles reaching outside the back buffer are clipped with a
// proportional source rectangle; all others are left as they are.
#include "model/back_buffer_clip.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using quillon::av::ClippedStretch;
using quillon::av::ClipToBackBuffer;

std::string Text(const RECT& r) {
  return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + "}";
}

TEST(BackBufferClipTest, ClipsOnlyWhatReachesOutside) {
  struct Case {
    RECT destination;
    std::uint32_t surface_width, surface_height;
    const char* source;       // nullptr: not clipped
    const char* destination_after;
    std::int32_t width = 4096, height = 4096;  // of the back buffer
  };
  const Case cases[] = {
      // Wholly inside, touching the edges: unchanged.
      {{0, 0, 4096, 4096}, 640, 480, nullptr, nullptr},
      {{10, 20, 330, 260}, 640, 480, nullptr, nullptr},
      // Empty, inverted or wholly outside: left to Direct3D as before.
      {{0, 0, 0, 0}, 640, 480, nullptr, nullptr},
      {{50, 50, 40, 60}, 640, 480, nullptr, nullptr},
      {{-500, 0, -100, 100}, 640, 480, nullptr, nullptr},
      {{5000, 0, 6000, 100}, 640, 480, nullptr, nullptr},
      {{-100, 0, 100, 100}, 0, 0, nullptr, nullptr},
      // Left part outside: the right part of the surface.
      {{-100, 0, 300, 200}, 400, 200, "{100,0,400,200}", "{0,0,300,200}"},
      // Half off the top at a different scale.
      {{0, -50, 320, 50}, 640, 480, "{0,240,640,480}", "{0,0,320,50}"},
      // Past the right and bottom edges.
      {{4000, 4000, 4200, 4100}, 200, 100, "{0,0,96,96}", "{4000,4000,4096,4096}"},
      // Odd proportions round outward.
      {{-1, 0, 2, 3}, 2, 2, "{0,0,2,2}", "{0,0,2,3}"},
      // The right or bottom edge falling inside a source pixel (96 of 210
      // columns of 100 is 45.7): the source ends after that pixel.
      {{4000, 0, 4210, 100}, 100, 100, "{0,0,46,100}", "{4000,0,4096,100}"},
      {{0, 4000, 100, 4210}, 100, 100, "{0,0,100,46}", "{0,4000,100,4096}"},
      // A sliver keeps one source pixel.
      {{-999, 0, 1, 10}, 10, 10, "{9,0,10,10}", "{0,0,1,10}"},
      // A wider back buffer: inside it is left alone, past its own edges clipped.
      {{4000, 0, 5000, 100}, 100, 10, nullptr, nullptr, 5120, 4096},
      {{5000, 4000, 5240, 4196}, 240, 196, "{0,0,120,96}", "{5000,4000,5120,4096}", 5120,
       4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(c.destination));
    ClippedStretch clipped{{7, 7, 7, 7}, {7, 7, 7, 7}};
    const bool changed = ClipToBackBuffer(c.destination, c.surface_width,
                                          c.surface_height, c.width, c.height, &clipped);
    ASSERT_EQ(changed, c.source != nullptr);
    if (!changed) {
      EXPECT_EQ(Text(clipped.source), "{7,7,7,7}");
      continue;
    }
    EXPECT_EQ(Text(clipped.source), c.source);
    EXPECT_EQ(Text(clipped.destination), c.destination_after);
  }
}

}  // namespace
