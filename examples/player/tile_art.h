// The pictures the player lays over its tiles through vz_set_overlay: a name
// label, a mute icon and the initial of a participant whose camera is off,
// as B, G, R, A pixels with alpha premultiplied. Platform-free: the text
// comes in as a coverage mask that player_main.cc renders with GDI.
#ifndef VUROZIZI3R_EXAMPLES_PLAYER_TILE_ART_H_
#define VUROZIZI3R_EXAMPLES_PLAYER_TILE_ART_H_

#include <cstdint>
#include <vector>

namespace player {

// width x height pixels of 4 bytes, B, G, R, A in memory order, alpha
// premultiplied, rows top-down and 4 * width bytes apart: what
// vz_set_overlay takes.
struct BgraImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  int stride() const { return 4 * width; }
};

// 8-bit coverage (0 nothing, 255 all of the pixel), rows top-down, width
// bytes apart: text drawn white on black.
struct Mask {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> values;
};

// One premultiplied pixel.
struct Premultiplied {
  std::uint8_t b, g, r, a;
};

// A 0xAARRGGBB colour (straight alpha), its alpha scaled by coverage / 255,
// premultiplied: each colour byte times alpha / 255, rounded.
Premultiplied Premultiply(std::uint32_t argb, int coverage = 255);

// Blends `color` over the premultiplied pixel at `pixel` (B, G, R, A):
// out = color + pixel * (255 - color.a) / 255, rounded.
void DrawOver(std::uint8_t* pixel, Premultiplied color);

// Padding between a label's text and the edge of its plate, and the radius
// of the plate's corners, in pixels.
constexpr int kLabelPaddingX = 8;
constexpr int kLabelPaddingY = 4;
constexpr int kLabelCornerRadius = 6;
// The plate behind a label's text: black, 60 % opaque.
constexpr std::uint32_t kLabelPlateArgb = 0x99000000;

// The text in white on a dark translucent plate with rounded corners,
// padded by kLabelPaddingX and kLabelPaddingY. Empty for an empty mask.
BgraImage NameLabel(const Mask& text);

// A microphone struck through, white on a red disc, size x size pixels
// (drawn from signed distances, edges anti-aliased). Empty below 8.
BgraImage MuteIcon(int size);

// A disc of `diameter` pixels in `argb` with `letter` in white at its
// centre: what shows on the tile of a participant whose camera is off.
// Empty below 8.
BgraImage Avatar(int diameter, std::uint32_t argb, const Mask& letter);

// The colour of stream `stream`'s (from 0) avatar disc; repeats after eight.
std::uint32_t AvatarColor(int stream);

}  // namespace player

#endif  // VUROZIZI3R_EXAMPLES_PLAYER_TILE_ART_H_
