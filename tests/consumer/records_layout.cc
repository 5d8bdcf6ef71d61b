// The records a host fills and reads in place, as a host compiles them from
// the installed header: offsets and sizes pinned for i686 and x86-64 (the
// native unit suite pins x86-64 too). Nothing runs: a field that moves stops
// the consumer's build, naming the field.
#include <vurozizi3r/vurozizi3r.h>

#include <cstddef>
#include <type_traits>

namespace {

using quillon::av::RenderMode;
using quillon::av::SubviewLayout;
using quillon::av::VideoFrame;

constexpr bool kI686 = sizeof(void*) == 4;

// Expected offset or size: the i686 value, then the x86-64 one.
constexpr std::size_t Pick(std::size_t i686, std::size_t x86_64) {
  return kI686 ? i686 : x86_64;
}

#define PIN(record, member, i686_at, x86_64_at, i686_width, x86_64_width)     \
  static_assert(offsetof(record, member) == Pick(i686_at, x86_64_at),         \
                #record "." #member " offset");                               \
  static_assert(sizeof(record::member) == Pick(i686_width, x86_64_width),     \
                #record "." #member " size")

static_assert(sizeof(void*) == 4 || sizeof(void*) == 8, "i686 or x86-64");
static_assert(std::is_standard_layout<SubviewLayout>::value, "host fills it in place");
static_assert(std::is_standard_layout<VideoFrame>::value, "host fills it in place");
static_assert(sizeof(RenderMode) == 4, "a 32-bit enumeration");

PIN(SubviewLayout, render_mode, 0, 0, 4, 4);
PIN(SubviewLayout, full_view, 4, 4, 1, 1);
PIN(SubviewLayout, x, 8, 8, 4, 4);
PIN(SubviewLayout, y, 12, 12, 4, 4);
PIN(SubviewLayout, width, 16, 16, 4, 4);
PIN(SubviewLayout, height, 20, 20, 4, 4);
PIN(SubviewLayout, z_order, 24, 24, 4, 4);
static_assert(sizeof(SubviewLayout) == 28, "SubviewLayout size");

// std::string is 24 bytes on i686 and 32 on x86-64; every later field moves
// by the difference, and the data pointer narrows to 4 bytes.
PIN(VideoFrame, identifier, 0, 0, 24, 32);
PIN(VideoFrame, color_format, 24, 32, 4, 4);
PIN(VideoFrame, width, 28, 36, 4, 4);
PIN(VideoFrame, height, 32, 40, 4, 4);
PIN(VideoFrame, reserved, 36, 44, 8, 8);
PIN(VideoFrame, rotation, 44, 52, 4, 4);
PIN(VideoFrame, source_type, 48, 56, 4, 4);
PIN(VideoFrame, data_size, 52, 60, 4, 4);
PIN(VideoFrame, data, 56, 64, 4, 8);
static_assert(sizeof(VideoFrame) == Pick(60, 72), "VideoFrame size");
static_assert(alignof(VideoFrame) == Pick(4, 8), "VideoFrame alignment");

#undef PIN

}  // namespace
