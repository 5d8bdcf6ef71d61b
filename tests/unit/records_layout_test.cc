// The records a host fills and reads in place keep their field order and
// widths: offsets and sizes pinned for the x86_64 ABI.
#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>

#include "vurozizi3r/view.h"

namespace {

using quillon::av::RenderMode;
using quillon::av::SubviewLayout;
using quillon::av::VideoFrame;

// Standard layout also makes the offsetof calls below well defined.
static_assert(std::is_standard_layout<SubviewLayout>::value, "host fills it in place");
static_assert(std::is_standard_layout<VideoFrame>::value, "host fills it in place");
static_assert(sizeof(RenderMode) == 4, "a 32-bit enumeration");

TEST(RecordsLayoutTest, FieldsStandInOrderAtTheirWidths) {
  // The last VideoFrame field is a pointer, so its width and the record's total hold for 8-byte
  // pointers only. GTEST_SKIP returns from the test, so the signedness checks below are skipped
  // too.
  if (sizeof(void*) != 8) GTEST_SKIP() << "offsets are pinned for x86_64";
  struct Field {
    const char* name;
    std::size_t offset, size, expected_offset, expected_size;
  };
#define FIELD(record, member, at, width) \
  {#record "." #member, offsetof(record, member), sizeof(record::member), at, width}
  // Padding shows as gaps: full_view ends at 5 but x starts at 8. VideoFrame has none: 60 + 4 = 64
  // is already a multiple of 8 for the data pointer.
  const Field fields[] = {
      FIELD(SubviewLayout, render_mode, 0, 4),
      FIELD(SubviewLayout, full_view, 4, 1),
      FIELD(SubviewLayout, x, 8, 4),
      FIELD(SubviewLayout, y, 12, 4),
      FIELD(SubviewLayout, width, 16, 4),
      FIELD(SubviewLayout, height, 20, 4),
      FIELD(SubviewLayout, z_order, 24, 4),
      FIELD(VideoFrame, identifier, 0, 32),
      FIELD(VideoFrame, color_format, 32, 4),
      FIELD(VideoFrame, width, 36, 4),
      FIELD(VideoFrame, height, 40, 4),
      FIELD(VideoFrame, reserved, 44, 8),
      FIELD(VideoFrame, rotation, 52, 4),
      FIELD(VideoFrame, source_type, 56, 4),
      FIELD(VideoFrame, data_size, 60, 4),
      FIELD(VideoFrame, data, 64, 8),
  };
#undef FIELD
  for (const Field& f : fields) {
    EXPECT_EQ(f.offset, f.expected_offset) << f.name;
    EXPECT_EQ(f.size, f.expected_size) << f.name;
  }
  // The totals catch what the table cannot, a field added at the end: 24 + 4 = 28 and 64 + 8 = 72,
  // with no tail padding.
  EXPECT_EQ(sizeof(SubviewLayout), 28u);
  EXPECT_EQ(sizeof(VideoFrame), 72u);
  // Signedness as the host reads them.
  EXPECT_TRUE(std::is_signed<decltype(SubviewLayout::x)>::value);
  EXPECT_TRUE(std::is_unsigned<decltype(SubviewLayout::width)>::value);
  EXPECT_TRUE(std::is_unsigned<decltype(SubviewLayout::z_order)>::value);
  // Width is signed here but unsigned in SubviewLayout. Both take 4 bytes, so the table would not
  // notice a swap.
  EXPECT_TRUE(std::is_signed<decltype(VideoFrame::width)>::value);
  EXPECT_TRUE(std::is_unsigned<decltype(VideoFrame::rotation)>::value);
  EXPECT_TRUE(std::is_unsigned<decltype(VideoFrame::data_size)>::value);
  // The host passes plain numbers, so renumbering the enumerators would change their meaning
  // without changing any offset.
  EXPECT_EQ(static_cast<int>(RenderMode::Fill), 1);
  EXPECT_EQ(static_cast<int>(RenderMode::Fit), 2);
}

}  // namespace
