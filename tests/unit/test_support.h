// Shared helpers of the unit tests: a view on the fake platform, layouts and
// I420 frames.
#ifndef VUROZIZI3R_TESTS_UNIT_TEST_SUPPORT_H_
#define VUROZIZI3R_TESTS_UNIT_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "d3d/clock.h"
#include "d3d/d3d_video_root_view.h"
#include "fake_calls.h"
#include "fake_platform.h"
#include "layout/i420.h"
#include "vurozizi3r/vurozizi3r.h"

namespace testing_support {

using quillon::av::AVVideoRootView;
using quillon::av::D3DVideoRootView;
using quillon::av::RenderMode;
using quillon::av::SubviewLayout;
using quillon::av::VideoFrame;

inline SubviewLayout Layout(std::int32_t x, std::int32_t y, std::uint32_t width,
                            std::uint32_t height, std::uint32_t z_order = 0,
                            RenderMode mode = RenderMode::Fill,
                            bool full_view = false) {
  return SubviewLayout{mode, full_view, x, y, width, height, z_order};
}

// A tightly packed I420 picture whose bytes are distinct per plane and
// position (so any misplaced byte shows).
inline std::vector<std::uint8_t> Picture(std::int32_t width,
                                         std::int32_t height,
                                         std::uint8_t seed = 0) {
  const std::size_t size = static_cast<std::size_t>(
      quillon::av::I420Bytes(static_cast<std::uint64_t>(width),
                             static_cast<std::uint64_t>(height)));
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<std::uint8_t>(i * 7 + seed + i / 251);
  }
  return bytes;
}

inline VideoFrame Frame(const std::string& identifier, std::int32_t source_type,
                        std::int32_t width, std::int32_t height,
                        const std::vector<std::uint8_t>& bytes,
                        std::uint32_t rotation = 0) {
  VideoFrame frame{};
  frame.identifier = identifier;
  frame.source_type = source_type;
  frame.color_format = 0;
  frame.width = width;
  frame.height = height;
  frame.rotation = rotation;
  frame.data_size = static_cast<std::uint32_t>(bytes.size());
  frame.data = bytes.data();
  return frame;
}

// Whether a fake surface holds the I420 picture `bytes` of width x height as
// YV12: what a pass would show.
inline bool SurfaceHolds(IDirect3DSurface9* surface,
                         const std::vector<std::uint8_t>& bytes,
                         std::uint32_t width, std::uint32_t height) {
  return fake::SurfaceHolds(surface, bytes.data(), bytes.size(), width, height);
}

// The sub-view's surface holds its newest frame (frame_bytes).
inline bool ShowsNewestFrame(const quillon::av::Subview& entry) {
  return fake::SurfaceHolds(entry.surface.Get(), entry.frame_bytes.data(),
                            entry.frame_bytes.size(), entry.surface_width,
                            entry.surface_height);
}

// A fresh fake platform, one live window of 640 x 480 and one view, destroyed
// at the end; every test ends with no Direct3D object alive and every guard
// byte intact.
class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    quillon::av::ForgetCounterFrequencyForTesting();
    window = fake::NewWindow(640, 480);
    view = AVAPI_CreateInstance();
  }
  void TearDown() override {
    EXPECT_TRUE(fake::AllGuardsIntact());
    if (view != nullptr) view->Destroy();
    EXPECT_EQ(fake::LiveCount(), 0u);
  }
  D3DVideoRootView& impl() { return *static_cast<D3DVideoRootView*>(view); }
  const quillon::av::Subview& Entry(std::size_t index) {
    return impl().subviews().entries().at(index);
  }
  void DestroyView() {
    view->Destroy();
    view = nullptr;
  }
  // Ends this view as TearDown does (its checks included) and starts again as
  // SetUp does: one case of a table on a new platform and view.
  void Renew() {
    TearDown();
    view = nullptr;
    SetUp();
  }

  HWND window = nullptr;
  AVVideoRootView* view = nullptr;
};

}  // namespace testing_support

#endif  // VUROZIZI3R_TESTS_UNIT_TEST_SUPPORT_H_
