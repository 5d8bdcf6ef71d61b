// Shared helpers of the C interface's native tests: a view made through the C
// functions on the fake platform, planes at chosen strides, and the plain
// packing that the library's must match byte for byte.
#ifndef VUROZIZI3R_TESTS_C_API_C_TEST_SUPPORT_H_
#define VUROZIZI3R_TESTS_C_API_C_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "c_api/view_handle.h"
#include "d3d/clock.h"
#include "fake_calls.h"
#include "fake_platform.h"
#include "vurozizi3r/vurozizi3r_c.h"

namespace c_testing {

inline vz_layout CLayout(std::int32_t x, std::int32_t y, std::uint32_t width,
                         std::uint32_t height, std::uint32_t z_order = 0) {
  return vz_layout{VZ_RENDER_FILL, 0, x, y, width, height, z_order};
}

// A frame's planes held in memory of the test: each row is followed by
// `padding` bytes of 0xEE that must never reach the view.
struct StridedFrame {
  std::vector<std::uint8_t> planes[3];
  vz_frame frame{};
};

// Distinct bytes per plane and position, so a misplaced byte shows.
inline std::uint8_t Sample(int plane, int x, int y) {
  return static_cast<std::uint8_t>(plane * 71 + x * 7 + y * 13 + (x * y) / 5);
}

inline void FillPlane(std::vector<std::uint8_t>& bytes, int plane,
                      int row_bytes, int rows, int stride) {
  bytes.assign(static_cast<std::size_t>(stride) * rows, 0xEE);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < row_bytes; ++x) {
      bytes[static_cast<std::size_t>(y) * stride + x] = Sample(plane, x, y);
    }
  }
}

inline StridedFrame MakeI420(int width, int height, int padding,
                             int rotation = VZ_ROTATE_0) {
  StridedFrame made;
  const int strides[3] = {width + padding, width / 2 + padding,
                          width / 2 + padding};
  FillPlane(made.planes[0], 0, width, height, strides[0]);
  FillPlane(made.planes[1], 1, width / 2, height / 2, strides[1]);
  FillPlane(made.planes[2], 2, width / 2, height / 2, strides[2]);
  made.frame.format = VZ_FORMAT_I420;
  made.frame.width = width;
  made.frame.height = height;
  made.frame.rotation = rotation;
  for (int i = 0; i < 3; ++i) {
    made.frame.planes[i] = made.planes[i].data();
    made.frame.strides[i] = strides[i];
  }
  return made;
}

// NV12: the UV plane holds U of MakeI420's plane 1 and V of its plane 2,
// interleaved, so both formats give the same packed picture.
inline StridedFrame MakeNv12(int width, int height, int padding,
                             int rotation = VZ_ROTATE_0) {
  StridedFrame made;
  const int strides[2] = {width + padding, width + padding};
  FillPlane(made.planes[0], 0, width, height, strides[0]);
  made.planes[1].assign(static_cast<std::size_t>(strides[1]) * (height / 2),
                        0xEE);
  for (int y = 0; y < height / 2; ++y) {
    for (int x = 0; x < width / 2; ++x) {
      made.planes[1][static_cast<std::size_t>(y) * strides[1] + 2 * x] =
          Sample(1, x, y);
      made.planes[1][static_cast<std::size_t>(y) * strides[1] + 2 * x + 1] =
          Sample(2, x, y);
    }
  }
  made.frame.format = VZ_FORMAT_NV12;
  made.frame.width = width;
  made.frame.height = height;
  made.frame.rotation = rotation;
  made.frame.planes[0] = made.planes[0].data();
  made.frame.planes[1] = made.planes[1].data();
  made.frame.strides[0] = strides[0];
  made.frame.strides[1] = strides[1];
  return made;
}

// The packed I420 picture that either frame stands for, one byte at a time.
inline std::vector<std::uint8_t> ReferencePacked(int width, int height) {
  std::vector<std::uint8_t> packed;
  packed.reserve(static_cast<std::size_t>(width) * height * 3 / 2);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) packed.push_back(Sample(0, x, y));
  }
  for (int plane = 1; plane <= 2; ++plane) {
    for (int y = 0; y < height / 2; ++y) {
      for (int x = 0; x < width / 2; ++x) packed.push_back(Sample(plane, x, y));
    }
  }
  return packed;
}

// Empty when equal; otherwise names the first differing byte by plane,
// column and row of a width x height I420 picture.
inline std::string FirstDifference(const std::vector<std::uint8_t>& expected,
                                   const std::vector<std::uint8_t>& actual,
                                   int width, int height) {
  if (expected.size() != actual.size()) {
    return "size " + std::to_string(actual.size()) + ", expected " +
           std::to_string(expected.size());
  }
  const std::size_t luma = static_cast<std::size_t>(width) * height;
  const std::size_t chroma = luma / 4;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] == actual[i]) continue;
    const char* plane = i < luma ? "Y" : i < luma + chroma ? "U" : "V";
    const std::size_t offset =
        i < luma ? i : i < luma + chroma ? i - luma : i - luma - chroma;
    const std::size_t row_width = i < luma ? width : width / 2;
    return std::string(plane) + " x " + std::to_string(offset % row_width) +
           " y " + std::to_string(offset / row_width) + ": " +
           std::to_string(actual[i]) + ", expected " +
           std::to_string(expected[i]);
  }
  return "";
}

// A fresh fake platform, a live 640 x 480 window and a view made through the
// C interface with that window attached; every test ends with no Direct3D
// object alive and every guard byte intact.
class CViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    quillon::av::ForgetCounterFrequencyForTesting();
    window = fake::NewWindow(640, 480);
    ASSERT_EQ(vz_create(&view), VZ_OK);
    ASSERT_EQ(vz_attach_window(view, window), VZ_OK);
  }
  void TearDown() override {
    EXPECT_TRUE(fake::AllGuardsIntact());
    vz_destroy(view);
    view = nullptr;
    EXPECT_EQ(fake::LiveCount(), 0u);
  }
  // Ends this view as TearDown does and starts again as SetUp does: one case
  // of a table on a new platform and view.
  void Renew() {
    TearDown();
    SetUp();
  }
  const quillon::av::SubviewRegistry& Registry() const {
    return view->view->subviews();
  }
  // The last picture the view keeps for the sub-view at `index`.
  std::vector<std::uint8_t> Kept(std::size_t index) const {
    const auto& kept = Registry().entries().at(index).frame_bytes;
    return std::vector<std::uint8_t>(kept.begin(), kept.end());
  }

  HWND window = nullptr;
  vz_view* view = nullptr;
};

}  // namespace c_testing

#endif  // VUROZIZI3R_TESTS_C_API_C_TEST_SUPPORT_H_
