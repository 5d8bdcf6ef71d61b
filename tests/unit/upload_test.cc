// YV12 upload and surface keeping.
#include <cstring>

#include "d3d/surface_upload.h"
#include "test_support.h"

namespace {

using namespace testing_support;
using quillon::av::EnsureSurface;
using quillon::av::Subview;
using quillon::av::UploadI420;

// Fills the destination before each upload, so a byte that still holds this value counts as not
// written.
constexpr std::uint8_t kUntouched = 0xCC;

// Uploads into a block of `pitch` x rows with guards before and after, and
// answers the block.
std::vector<std::uint8_t> Upload(const std::vector<std::uint8_t>& source,
                                 std::int32_t width, std::int32_t height,
                                 std::int32_t pitch) {
  const std::size_t guard = 32;
  // A luma row takes `pitch` bytes and a row of each chroma plane half of that, so pitch 8 and
  // height 2 need 16 + 4 + 4 = 24 bytes.
  const std::size_t block = static_cast<std::size_t>(pitch) * height * 3 / 2;
  std::vector<std::uint8_t> memory(block + 2 * guard, kUntouched);
  // The upload gets a pointer 32 bytes into the buffer, so a write just before or past the block
  // lands in a guard, inside memory the test owns.
  D3DLOCKED_RECT locked{pitch, memory.data() + guard};
  UploadI420(locked, source.data(), width, height);
  for (std::size_t i = 0; i < guard; ++i) {
    EXPECT_EQ(memory[i], kUntouched);
    EXPECT_EQ(memory[guard + block + i], kUntouched);
  }
  return std::vector<std::uint8_t>(memory.begin() + guard, memory.end() - guard);
}

// YV12 puts V before U, the reverse of I420. At pitch 8 the chroma rows are 4 bytes apart: V
// starts at 8 * 2 = 16, U at 16 + 4 = 20, and the padding after each row keeps its fill.
TEST(UploadI420Test, WorkedExampleWithPitchEight) {
  const std::vector<std::uint8_t> source = {0, 1, 2, 3, 4, 5, 6, 7, 100, 101, 200, 201};
  const auto block = Upload(source, 4, 2, 8);
  const std::uint8_t U = kUntouched;
  const std::vector<std::uint8_t> expected = {
      0, 1, 2, 3, U, U, U, U,  4, 5, 6, 7, U, U, U, U,
      200, 201, U, U, 100, 101, U, U};
  EXPECT_EQ(block, expected);
}

TEST(UploadI420Test, RowsLandAtThePitchAndNothingElseIsWritten) {
  struct Case {
    std::int32_t width, height, pitch;
  };
  for (const Case c : {Case{4, 2, 4}, Case{16, 2, 16}, Case{6, 4, 512},
                       Case{1920, 8, 2048}, Case{2, 2, 64},
                       // A height of 4k + 2: U begins halfway along a row.
                       Case{16, 6, 16}, Case{320, 90, 320},
                       // Large enough for streaming stores, rows not aligned.
                       Case{3842, 2160, 3850}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " pitch " +
                 std::to_string(c.pitch));
    const auto source = Picture(c.width, c.height, 3);
    const auto block = Upload(source, c.width, c.height, c.pitch);
    const std::size_t w = c.width, h = c.height, p = c.pitch;
    // Marks the bytes that belong to a picture row; what stays unmarked is padding.
    std::vector<bool> used(block.size());
    // A failed ASSERT in here leaves just the lambda, so the rows after it are still checked.
    auto check_row = [&](std::size_t at, std::size_t from, std::size_t length) {
      for (std::size_t i = 0; i < length; ++i) {
        ASSERT_EQ(block[at + i], source[from + i]) << "at " << at + i;
        used[at + i] = true;
      }
    };
    for (std::size_t r = 0; r < h; ++r) check_row(r * p, r * w, w);
    for (std::size_t r = 0; r < h / 2; ++r) {
      // For 6 x 4 at pitch 512, V row 1 lands at 2048 + 256 = 2304 and comes from 24 + 6 + 3 = 33,
      // since the source keeps U before V.
      check_row(p * h + r * p / 2, w * h + w * h / 4 + r * w / 2, w / 2);  // V
      check_row(p * h + p * h / 4 + r * p / 2, w * h + r * w / 2, w / 2);  // U
    }
    for (std::size_t i = 0; i < block.size(); ++i) {
      if (!used[i]) {
        ASSERT_EQ(block[i], kUntouched) << "byte " << i;
      }
    }
  }
}

TEST(UploadI420Test, UnusableSizesCopyNothing) {
  const auto source = Picture(4, 4);
  // Odd sizes too: a recorded size is a turn's output, even or 0 x 0.
  for (auto [w, h, p] : {std::tuple{0, 4, 8}, {4, 0, 8}, {-4, 4, 8}, {4, -2, 8}, {8, 4, 4},
                         {3, 2, 8}, {4, 3, 8}}) {
    // There are no guards here: the whole block has to keep its fill. 8 x 4 at pitch 4 is the case
    // of a row wider than the pitch.
    std::vector<std::uint8_t> memory(64, kUntouched);
    D3DLOCKED_RECT locked{p, memory.data()};
    UploadI420(locked, source.data(), w, h);
    EXPECT_EQ(memory, std::vector<std::uint8_t>(64, kUntouched)) << w << "x" << h;
  }
}

// Pairs the view's device with a Subview that belongs to the test and is not in the view's own
// list. The device pointer is borrowed and holds no reference.
class EnsureSurfaceTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    view->AttachWindow(window);
    view->RemoveAllSubviews(true);
    device = impl().device();
    fake::ClearJournal();
  }
  void TearDown() override {
    // The surface has to go before the base class checks that no Direct3D object is alive; the
    // member itself is destroyed later than that.
    subview = Subview();
    ViewTest::TearDown();
  }
  IDirect3DDevice9* device = nullptr;
  Subview subview;
};

TEST_F(EnsureSurfaceTest, SameSizeKeepsTheSurfaceOtherSizeReplacesItFirst) {
  EnsureSurface(device, subview, 64, 32);
  IDirect3DSurface9* first = subview.surface.Get();
  ASSERT_NE(first, nullptr);
  // The name is read while the surface is alive, because the change of size below releases it.
  const std::string first_name = fake::NameOf(first);
  fake::ClearJournal();
  EnsureSurface(device, subview, 64, 32);
  EXPECT_EQ(subview.surface.Get(), first);
  EXPECT_EQ(fake::Journal(), (std::vector<std::string>{"AddRef(device#2)", "Release(device#2)"}));

  fake::ClearJournal();
  EnsureSurface(device, subview, 32, 64);
  // The old surface is released before the new one is created, so the two never take up video
  // memory together.
  EXPECT_EQ(fake::Journal(),
            (std::vector<std::string>{
                "AddRef(device#2)", "Release(" + first_name + ")",
                "CreateOffscreenPlainSurface(32,64,YV12,0,null) -> surface#5",
                "Release(device#2)"}));
  EXPECT_EQ(subview.surface_width, 32u);
  EXPECT_EQ(subview.surface_height, 64u);
  EXPECT_EQ(fake::ReferencesOf(device), 1u);
}

TEST_F(EnsureSurfaceTest, FailedOrEmptyRequestsRecordTheSizeAndRetry) {
  EnsureSurface(device, subview, 64, 32);
  fake::ClearJournal();
  // An empty size still reaches the device as a creation request; it is the first of the three
  // counted at the end.
  EnsureSurface(device, subview, 0, 0);
  EXPECT_EQ(subview.surface.Get(), nullptr);
  EXPECT_EQ(subview.surface_width, 0u);
  EXPECT_EQ(fake::CountOf("Release"), 2u);  // the old surface and the device

  // The 3 counts from the platform's reset, not from ClearJournal: 64 x 32, 0 x 0, then the 16 x
  // 16 below.
  fake::FailCall("CreateOffscreenPlainSurface", 3, D3DERR_OUTOFVIDEOMEMORY);
  EnsureSurface(device, subview, 16, 16);
  EXPECT_EQ(subview.surface.Get(), nullptr);
  EXPECT_EQ(subview.surface_width, 16u);
  // No surface but the recorded size matches: a creation is attempted again.
  EnsureSurface(device, subview, 16, 16);
  EXPECT_NE(subview.surface.Get(), nullptr);
  EXPECT_EQ(fake::CountOf("CreateOffscreenPlainSurface"), 3u);
}

// The empty journal shows that the null check comes before the device's AddRef, and the width that
// nothing was recorded.
TEST_F(EnsureSurfaceTest, NullDeviceChangesNothing) {
  EnsureSurface(nullptr, subview, 64, 32);
  EXPECT_EQ(subview.surface_width, 0u);
  EXPECT_TRUE(fake::Journal().empty());
}

}  // namespace
