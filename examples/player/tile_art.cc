#include "tile_art.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace player {
namespace {

struct Point {
  double x, y;
};

double Length(double x, double y) { return std::sqrt(x * x + y * y); }

// Distance from p to the segment a-b.
double SegmentDistance(Point p, Point a, Point b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  const double t =
      length2 > 0.0
          ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0)
          : 0.0;
  return Length(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// Signed distance (negative inside) from p to a width x height rectangle at
// the origin with corners of `radius`.
double RoundedRectDistance(Point p, double width, double height,
                           double radius) {
  const double qx = std::fabs(p.x - width / 2) - (width / 2 - radius);
  const double qy = std::fabs(p.y - height / 2) - (height / 2 - radius);
  return Length(std::max(qx, 0.0), std::max(qy, 0.0)) +
         std::min(std::max(qx, qy), 0.0) - radius;
}

// Coverage 0..255 of a pixel whose centre lies `distance` pixels from a
// shape's edge (negative inside): a ramp one pixel wide across the edge.
int Coverage(double distance) {
  return static_cast<int>(std::lround(255.0 * std::clamp(0.5 - distance, 0.0, 1.0)));
}

std::uint8_t Scale(int value, int alpha) {
  return static_cast<std::uint8_t>((value * alpha + 127) / 255);
}

BgraImage Blank(int width, int height) {
  BgraImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(4 * static_cast<std::size_t>(width) * height, 0);
  return image;
}

std::uint8_t* PixelAt(BgraImage* image, int x, int y) {
  return image->pixels.data() +
         4 * (static_cast<std::size_t>(y) * image->width + x);
}

// Draws `mask` in white at (left, top) of the image, clipped to it.
void DrawMask(BgraImage* image, const Mask& mask, int left, int top) {
  for (int y = 0; y < mask.height; ++y) {
    const int row = top + y;
    if (row < 0 || row >= image->height) continue;
    for (int x = 0; x < mask.width; ++x) {
      const int column = left + x;
      if (column < 0 || column >= image->width) continue;
      const int coverage = mask.values[static_cast<std::size_t>(y) * mask.width + x];
      if (coverage > 0) {
        DrawOver(PixelAt(image, column, row), Premultiply(0xFFFFFFFF, coverage));
      }
    }
  }
}

}  // namespace

Premultiplied Premultiply(std::uint32_t argb, int coverage) {
  const int alpha =
      (static_cast<int>(argb >> 24) * std::clamp(coverage, 0, 255) + 127) / 255;
  return Premultiplied{Scale(static_cast<int>(argb & 0xFF), alpha),
                       Scale(static_cast<int>((argb >> 8) & 0xFF), alpha),
                       Scale(static_cast<int>((argb >> 16) & 0xFF), alpha),
                       static_cast<std::uint8_t>(alpha)};
}

void DrawOver(std::uint8_t* pixel, Premultiplied color) {
  const int keep = 255 - color.a;
  pixel[0] = static_cast<std::uint8_t>(color.b + Scale(pixel[0], keep));
  pixel[1] = static_cast<std::uint8_t>(color.g + Scale(pixel[1], keep));
  pixel[2] = static_cast<std::uint8_t>(color.r + Scale(pixel[2], keep));
  pixel[3] = static_cast<std::uint8_t>(color.a + Scale(pixel[3], keep));
}

BgraImage NameLabel(const Mask& text) {
  if (text.width <= 0 || text.height <= 0) return BgraImage{};
  BgraImage label = Blank(text.width + 2 * kLabelPaddingX,
                          text.height + 2 * kLabelPaddingY);
  for (int y = 0; y < label.height; ++y) {
    for (int x = 0; x < label.width; ++x) {
      const double distance = RoundedRectDistance(
          Point{x + 0.5, y + 0.5}, label.width, label.height, kLabelCornerRadius);
      DrawOver(PixelAt(&label, x, y),
               Premultiply(kLabelPlateArgb, Coverage(distance)));
    }
  }
  DrawMask(&label, text, kLabelPaddingX, kLabelPaddingY);
  return label;
}

BgraImage MuteIcon(int size) {
  if (size < 8) return BgraImage{};
  BgraImage icon = Blank(size, size);
  // Drawn on a 24-unit grid scaled to the size; distances come back in
  // pixels through `scale`.
  const double scale = size / 24.0;
  const Point slash_from{6.0, 6.0};
  const Point slash_to{18.0, 18.0};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const Point p{(x + 0.5) / scale, (y + 0.5) / scale};
      const double disc = Length(p.x - 12.0, p.y - 12.0) - 12.0;
      // The microphone: its capsule, the U of its holder, stem and foot.
      const double capsule =
          SegmentDistance(p, Point{12.0, 7.5}, Point{12.0, 11.5}) - 3.0;
      const double holder =
          p.y >= 11.5 ? std::fabs(Length(p.x - 12.0, p.y - 11.5) - 5.0) - 0.9
                      : std::min(Length(p.x - 7.0, p.y - 11.5),
                                 Length(p.x - 17.0, p.y - 11.5)) -
                            0.9;
      const double stem =
          SegmentDistance(p, Point{12.0, 16.5}, Point{12.0, 19.0}) - 0.9;
      const double foot =
          SegmentDistance(p, Point{9.0, 19.0}, Point{15.0, 19.0}) - 0.9;
      const double microphone = std::min({capsule, holder, stem, foot});
      // The stroke, with a red gap either side cut out of the microphone.
      const double line = SegmentDistance(p, slash_from, slash_to);
      const double white = std::min(std::max(microphone, 2.4 - line), line - 1.1);
      std::uint8_t* pixel = PixelAt(&icon, x, y);
      DrawOver(pixel, Premultiply(0xF0D93025, Coverage(disc * scale)));
      DrawOver(pixel, Premultiply(0xFFFFFFFF,
                                  std::min(Coverage(white * scale),
                                           Coverage(disc * scale))));
    }
  }
  return icon;
}

BgraImage Avatar(int diameter, std::uint32_t argb, const Mask& letter) {
  if (diameter < 8) return BgraImage{};
  BgraImage avatar = Blank(diameter, diameter);
  const double radius = diameter / 2.0;
  for (int y = 0; y < diameter; ++y) {
    for (int x = 0; x < diameter; ++x) {
      const double distance = Length(x + 0.5 - radius, y + 0.5 - radius) - radius;
      DrawOver(PixelAt(&avatar, x, y), Premultiply(argb, Coverage(distance)));
    }
  }
  DrawMask(&avatar, letter, (diameter - letter.width) / 2,
           (diameter - letter.height) / 2);
  return avatar;
}

std::uint32_t AvatarColor(int stream) {
  // Indigo, teal, orange, purple, green, pink, blue, brown: far apart, and
  // dark enough under white.
  static const std::uint32_t kColors[] = {0xFF5C6BC0, 0xFF00897B, 0xFFEF6C00,
                                          0xFF8E24AA, 0xFF43A047, 0xFFD81B60,
                                          0xFF1E88E5, 0xFF6D4C41};
  constexpr int kCount = static_cast<int>(sizeof kColors / sizeof kColors[0]);
  return kColors[((stream % kCount) + kCount) % kCount];
}

}  // namespace player
