// What the C interface draws with and over the pictures, on the fake
// platform: placeholders, borders, overlays over a sub-view and over the
// view, the crop of a picture, a forgotten picture; in both paths.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "c_api/decorations.h"
#include "c_test_support.h"

namespace {

using c_testing::CLayout;
using c_testing::CViewTest;
using c_testing::MakeI420;
using c_testing::StridedFrame;

constexpr char kCam[] = "cam";
constexpr std::uint32_t kBackground = 0xFF102030u;

// The alpha is forced to 0xFF so that a comparison is of colour alone; an expected value must
// therefore carry 0xFF as its alpha, as kBackground does.
D3DCOLOR At(int x, int y) { return fake::BackBufferPixelAt(x, y) | 0xFF000000u; }

// A width x height overlay whose pixel (x, y) is B = x, G = y, R = id,
// A = 255, rows `stride` bytes apart (the padding 0xEE).
std::vector<std::uint8_t> OverlayPixels(std::uint32_t width, std::uint32_t height,
                                        std::int32_t stride, std::uint8_t id) {
  // The stride must be positive and at least width * 4: a negative one would turn into a huge size
  // in the cast. With width 20 and stride 92 a row is 80 bytes of pixels and 12 of padding, which
  // keeps its 0xEE, so a copy that ignores the stride shows up in a comparison.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * height, 0xEE);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &pixels[y * stride + x * 4];
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = id;
      p[3] = 255;
    }
  }
  return pixels;
}

// Counts by the prefix of the fake's object names; rfind from position 0 matches at the start
// only, so objects named "surface#" are not counted.
std::size_t LiveTextures() {
  std::size_t count = 0;
  for (const fake::LiveObject& object : fake::LiveObjects()) {
    if (object.name.rfind("texture#", 0) == 0) ++count;
  }
  return count;
}

// Each test runs twice: the parameter true takes the shader path, false the path that draws the
// picture with StretchRect. Checks that depend on the path branch on GetParam().
class CDecorationsTest : public CViewTest,
                         public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    CViewTest::SetUp();
    Prepare();
  }
  // Kept apart from SetUp because a test that calls Renew() has to make the same state again. The
  // tile it places covers x 100 to 419 and y 50 to 289, and the coordinates in the tests below are
  // derived from that.
  void Prepare() {
    if (GetParam()) fake::EnableShaderDevice();
    ASSERT_EQ(vz_set_background_color(view, kBackground), VZ_OK);
    const vz_layout layout = CLayout(100, 50, 320, 240);
    ASSERT_EQ(vz_set_subview(view, kCam, 3, 1, &layout, 0), VZ_OK);
  }
  // The corner radius stays 0 here, so borders set through this helper are straight; the test of
  // rounded corners fills the record itself. An ASSERT in a helper like this ends the helper only,
  // and the test goes on with the failure recorded.
  void Style(std::uint32_t border_argb, std::uint32_t border_width,
             std::uint32_t placeholder_argb) {
    const vz_tile_style style{sizeof(vz_tile_style), border_argb, border_width, 0,
                              placeholder_argb};
    ASSERT_EQ(vz_set_subview_style(view, kCam, 3, 1, &style, 0), VZ_OK);
  }
  // The 64 x 48 picture has the 4:3 shape of the 320 x 240 tile, so it fills the tile at five
  // times its size and leaves no bars.
  void Frame() {
    StridedFrame frame = MakeI420(64, 48, 0);
    ASSERT_EQ(vz_draw_frame(view, kCam, 3, 1, &frame.frame), VZ_OK);
  }
};

INSTANTIATE_TEST_SUITE_P(BothPaths, CDecorationsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Shader" : "Surface";
                         });

TEST_P(CDecorationsTest, APlaceholderFillsTheAreaUntilThePictureAndAfterItIsForgotten) {
  Style(0, 0, 0xFF336699u);
  ASSERT_EQ(vz_refresh(view), VZ_OK);
  // The right and bottom edges are exclusive: 100 + 320 = 420 and 50 + 240 = 290, so (419, 289) is
  // the tile's last pixel and (420, 289) is already background.
  EXPECT_EQ(At(100, 50), 0xFF336699u);
  EXPECT_EQ(At(419, 289), 0xFF336699u);
  EXPECT_EQ(At(99, 50), kBackground);
  EXPECT_EQ(At(420, 289), kBackground);
  fake::ClearJournal();
  Frame();
  // The placeholder is drawn with a Clear of its own, so a second one here would mean that it is
  // still drawn under a picture covering it.
  EXPECT_EQ(fake::CallsOf("Clear").size(), 1u) << "the background only";
  // The camera turned off: the placeholder again, and nothing waits.
  ASSERT_EQ(vz_clear_picture(view, kCam, 3, 1, 1), VZ_OK);
  // The last argument 1 of the call above makes it draw at once, which is why the pixel can be
  // read without a refresh.
  EXPECT_EQ(At(200, 100), 0xFF336699u);
  // Starts at a value other than the expected one, so that -1, the answer when nothing is due,
  // must have been written by vz_poll.
  std::int32_t next_ms = 0;
  ASSERT_EQ(vz_poll(view, &next_ms), VZ_OK);
  EXPECT_EQ(next_ms, -1);
  // Frames later are taken as usual.
  fake::SetMilliseconds(20000);
  fake::ClearJournal();
  Frame();
  EXPECT_EQ(fake::CallsOf("Clear").size(), 1u);
  vz_subview_stats counts{};
  // The caller states the size of its record before the call.
  counts.struct_size = sizeof counts;
  ASSERT_EQ(vz_get_subview_stats(view, kCam, 3, 1, &counts), VZ_OK);
  // Forgetting the picture does not reset the counters: the frame before it and the one after it
  // add up to 2.
  EXPECT_EQ(counts.frames_taken, 2u);
  EXPECT_EQ(counts.last_shown_frame, 2u);
}

TEST_P(CDecorationsTest, AnOpaqueBorderIsFourClearedBandsInsideThePicturesEdge) {
  for (const std::uint32_t width : {1u, 2u, 8u}) {
    SCOPED_TRACE(width);
    // Renew and Prepare give each width a view set up afresh, so the result of one pass can't
    // satisfy the checks of the next.
    Renew();
    Prepare();
    Style(0xFFFF0000u, width, 0);
    Frame();
    // At least two clears are needed, the background's and the border's. The border's must be the
    // last, since a Clear overwrites what is there and the picture would otherwise cover the
    // bands.
    const std::vector<std::string> clears = fake::CallsOf("Clear");
    ASSERT_GE(clears.size(), 2u);
    EXPECT_EQ(clears.back().rfind("Clear(4,rects,", 0), 0u) << clears.back();
    // Every edge, its first and last border pixel, and the first inside.
    const int w = static_cast<int>(width);
    // For width 8 the bands are x 100 to 107 and 412 to 419, y 50 to 57 and 282 to 289; the pairs
    // name the outermost and innermost pixel of each. For width 1 both are the same pixel.
    for (const auto& xy : {std::pair<int, int>{100, 150}, {100 + w - 1, 150},
                           {419, 150}, {420 - w, 150}, {250, 50}, {250, 50 + w - 1},
                           {250, 289}, {250, 290 - w}}) {
      EXPECT_EQ(At(xy.first, xy.second), 0xFFFF0000u) << xy.first << "," << xy.second;
    }
    EXPECT_EQ(At(99, 150), kBackground);
    if (GetParam()) {  // the picture, drawn by the rasteriser, inside
      EXPECT_NE(At(100 + w, 150), 0xFFFF0000u);
      EXPECT_NE(At(250, 50 + w), 0xFFFF0000u);
    }
  }
}

// A Clear can't blend, so a border with an alpha below 0xFF takes another route than the opaque
// one: four coloured quads, one for each edge.
TEST_P(CDecorationsTest, ATranslucentBorderIsBlendedOverThePicture) {
  Style(0x80FFFFFFu, 2, 0);
  fake::ClearJournal();
  Frame();
  std::size_t coloured = 0;
  for (const fake::Draw& draw : fake::Draws()) {
    if (draw.fvf == static_cast<DWORD>(D3DFVF_XYZRHW | D3DFVF_DIFFUSE)) ++coloured;
  }
  EXPECT_EQ(coloured, 4u);
  // Straight alpha: the colour is weighted by its own alpha and the picture by the rest, so 0x80
  // gives about half of each. Render states persist on a device, so these values are still
  // readable after the drawing.
  EXPECT_EQ(fake::RenderState(D3DRS_SRCBLEND), D3DBLEND_SRCALPHA);
  EXPECT_EQ(fake::RenderState(D3DRS_DESTBLEND), D3DBLEND_INVSRCALPHA);
  EXPECT_EQ(fake::RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE))
      << "blending is off again for the pictures";
}

TEST_P(CDecorationsTest, OverlaysAreCopiedDrawnInIdOrderAndGoWithTheirSubview) {
  const std::vector<std::uint8_t> label = OverlayPixels(20, 4, 20 * 4 + 12, 7);
  const std::vector<std::uint8_t> icon = OverlayPixels(8, 8, 32, 9);
  ASSERT_EQ(vz_set_overlay(view, kCam, 3, 1, 20, label.data(), 92, 20, 4, 10, 200, 0),
            VZ_OK);
  // Id 5 is set after id 20 and must still be drawn before it, so the order comes from the id and
  // not from the calls.
  ASSERT_EQ(vz_set_overlay(view, kCam, 3, 1, 5, icon.data(), 32, 8, 8, 300, 8, 0), VZ_OK);
  // A null source with both numbers 0 addresses the view itself. Its overlay is drawn last
  // although its id, 1, is the lowest, because the view's overlays lie over those of the
  // sub-views.
  ASSERT_EQ(vz_set_overlay(view, nullptr, 0, 0, 1, icon.data(), 32, 8, 8, 0, 0, 0), VZ_OK);
  fake::ClearJournal();
  Frame();
  // The icon (id 5), the label (id 20), then the view's overlay.
  std::vector<const fake::Draw*> textured;
  for (const fake::Draw& draw : fake::Draws()) {
    // The picture of the shader path has a pixel shader and that of the surface path is no draw at
    // all, so this filter leaves the overlays. The pointers kept here refer to the fake's record
    // and are used up before the journal is cleared again.
    if (draw.pixel_shader == "null" &&
        draw.fvf == static_cast<DWORD>(D3DFVF_XYZRHW | D3DFVF_TEX1)) {
      textured.push_back(&draw);
    }
  }
  ASSERT_EQ(textured.size(), 3u);
  // Overlay positions count from the sub-view's corner: 100 + 300 = 400. The half pixel taken off
  // is Direct3D 9's rule for transformed vertices, which puts texel centres on pixel centres;
  // without it the overlay would be sampled between texels.
  EXPECT_FLOAT_EQ(textured[0]->vertices[0], 100 + 300 - 0.5f);
  EXPECT_FLOAT_EQ(textured[0]->vertices[1], 50 + 8 - 0.5f);
  EXPECT_FLOAT_EQ(textured[1]->vertices[0], 100 + 10 - 0.5f);
  EXPECT_FLOAT_EQ(textured[1]->vertices[1], 50 + 200 - 0.5f);
  EXPECT_FLOAT_EQ(textured[2]->vertices[0], -0.5f);
  // The label's texture holds its rows packed, without the host's padding.
  IDirect3DTexture9* texture = fake::TextureNamed(textured[1]->textures[0]);
  const fake::TextureInfo info = fake::InfoOf(texture);
  EXPECT_EQ(info.format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(info.width, 20u);
  // Compared row by row over 20 * 4 = 80 bytes, because the texture's pitch and the host's stride
  // of 92 need not agree.
  for (std::uint32_t y = 0; y < 4; ++y) {
    EXPECT_EQ(std::vector<std::uint8_t>(fake::BitsOf(texture) + y * info.pitch,
                                        fake::BitsOf(texture) + y * info.pitch + 80),
              std::vector<std::uint8_t>(label.begin() + y * 92, label.begin() + y * 92 + 80));
  }
  EXPECT_EQ(fake::RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
  // Premultiplied: the source is taken as it is.
  // Moving the sub-view moves its overlays.
  const vz_layout moved = CLayout(0, 0, 320, 240);
  fake::ClearJournal();
  // Drawn within the call, without a new frame and without setting the overlays again: the label
  // follows from (110, 250) to (10, 200).
  ASSERT_EQ(vz_set_subview(view, kCam, 3, 1, &moved, 1), VZ_OK);
  bool found = false;
  for (const fake::Draw& draw : fake::Draws()) {
    found = found || (draw.pixel_shader == "null" && draw.vertices[0] == 10 - 0.5f &&
                      draw.vertices[1] == 200 - 0.5f);
  }
  EXPECT_TRUE(found);
  // The same id replaces; a null picture removes; the sub-view takes its own.
  const std::size_t before = LiveTextures();
  ASSERT_EQ(vz_set_overlay(view, kCam, 3, 1, 20, nullptr, 0, 0, 0, 0, 0, 1), VZ_OK);
  EXPECT_EQ(LiveTextures(), before - 1);
  ASSERT_EQ(vz_remove_subview(view, kCam, 3, 1, 1), VZ_OK);
  // The icon was not removed by hand; it and the picture's textures went with the sub-view.
  EXPECT_EQ(LiveTextures(), 1u) << "the view's own overlay alone";
}

TEST_P(CDecorationsTest, AnOverlayPastTheClientAreaIsClipped) {
  const std::vector<std::uint8_t> label = OverlayPixels(40, 10, 160, 1);
  // The client area is 640 x 480; the overlay runs 20 pixels past its right.
  ASSERT_EQ(vz_set_overlay(view, nullptr, 0, 0, 1, label.data(), 160, 40, 10, 620, -5, 0),
            VZ_OK);
  fake::ClearJournal();
  ASSERT_EQ(vz_refresh(view), VZ_OK);
  ASSERT_FALSE(fake::Draws().empty());
  // The vertices are six floats each: x, y, z, rhw, u, v. So [6] is the second vertex's x and [6 +
  // 4] its u. Clipping has to cut the texture along with the rectangle or the image would be
  // squeezed: 20 of 40 columns stay, giving u = 0.5, and the upper 5 of 10 rows go, giving v = 0.5
  // at the top.
  const fake::Draw& draw = fake::Draws().back();
  EXPECT_FLOAT_EQ(draw.vertices[0], 620 - 0.5f);
  EXPECT_FLOAT_EQ(draw.vertices[1], -0.5f);
  EXPECT_FLOAT_EQ(draw.vertices[6], 640 - 0.5f);
  EXPECT_FLOAT_EQ(draw.vertices[6 + 4], 0.5f);   // u of the right edge
  EXPECT_FLOAT_EQ(draw.vertices[5], 0.5f);       // v of the top: 5 of 10 cut
}

TEST_P(CDecorationsTest, ALostDeviceTakesTheOverlaysTexturesAndTheNextMakesThemAgain) {
  const std::vector<std::uint8_t> label = OverlayPixels(20, 4, 80, 3);
  ASSERT_EQ(vz_set_overlay(view, kCam, 3, 1, 1, label.data(), 80, 20, 4, 0, 0, 0), VZ_OK);
  ASSERT_EQ(vz_set_overlay(view, nullptr, 0, 0, 1, label.data(), 80, 20, 4, 0, 0, 0), VZ_OK);
  Frame();
  fake::QueueCooperativeLevel(D3DERR_DEVICENOTRESET);
  // The refresh that finds the device lost reports it and releases the textures, overlays and
  // picture alike; the next one recovers, and the host sets nothing again.
  EXPECT_EQ(vz_refresh(view), VZ_ERROR_NO_DEVICE);
  EXPECT_EQ(LiveTextures(), 0u);
  fake::ClearJournal();
  EXPECT_EQ(vz_refresh(view), VZ_OK);
  std::size_t argb = 0;
  for (const std::string& line : fake::CallsOf("CreateTexture")) {
    // 21 is the value of D3DFMT_A8R8G8B8, the overlays' format, as it appears in the journal line.
    // One texture each is expected for the sub-view's and the view's overlay.
    argb += line.find(",21,") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(argb, 2u);
}

TEST_P(CDecorationsTest, ACropShowsItsPartAndFitTakesItsShape) {
  // A 64 x 48 picture; its right half's top half, 32 x 24... as 2:1 by a
  // 32 x 16 crop, fitted into the 320 x 240 area: 320 x 160, centred.
  vz_layout fit = CLayout(100, 50, 320, 240);
  fit.render_mode = VZ_RENDER_FIT;
  ASSERT_EQ(vz_set_subview(view, kCam, 3, 1, &fit, 0), VZ_OK);
  // The scale is the smaller of 320 / 32 = 10 and 240 / 16 = 15, so the picture is 320 x 160, and
  // (240 - 160) / 2 = 40 rows stay free above and below it: y runs from 90 to 250.
  ASSERT_EQ(vz_set_subview_crop(view, kCam, 3, 1, 32, 8, 32, 16), VZ_OK);
  fake::ClearJournal();
  Frame();
  if (GetParam()) {
    ASSERT_FALSE(fake::Draws().empty());
    // Six floats a vertex again, so 18 starts the fourth one, the bottom right corner. The crop
    // shows in the texture coordinates as fractions of the whole picture: u from 32 / 64 to 64 /
    // 64, v from 8 / 48 to 24 / 48.
    const std::vector<float>& v = fake::Draws()[0].vertices;
    EXPECT_FLOAT_EQ(v[0], 100 - 0.5f);
    EXPECT_FLOAT_EQ(v[1], 50 + 40 - 0.5f);
    EXPECT_FLOAT_EQ(v[18 + 1], 50 + 200 - 0.5f);
    EXPECT_FLOAT_EQ(v[4], 0.5f);
    EXPECT_FLOAT_EQ(v[5], 8.0f / 48);
    EXPECT_FLOAT_EQ(v[18 + 4], 1.0f);
    EXPECT_FLOAT_EQ(v[18 + 5], 24.0f / 48);
  } else {
    const std::vector<std::string> stretches = fake::CallsOf("StretchRect");
    ASSERT_EQ(stretches.size(), 1u);
    // Rectangles are written left, top, right, bottom, so the crop at (32, 8) of size 32 x 16
    // reads {32,8,64,24}.
    EXPECT_NE(stretches[0].find("{32,8,64,24},backbuffer"), std::string::npos)
        << stretches[0];
    EXPECT_NE(stretches[0].find("{100,90,420,250}"), std::string::npos) << stretches[0];
  }
  // Past the picture: clipped to it. All zero: the whole picture again.
  ASSERT_EQ(vz_set_subview_crop(view, kCam, 3, 1, 48, 0, 100, 48), VZ_OK);
  ASSERT_EQ(vz_set_subview_crop(view, kCam, 3, 1, 0, 0, 0, 0), VZ_OK);
  fake::ClearJournal();
  ASSERT_EQ(vz_refresh(view), VZ_OK);
  if (!GetParam()) {
    EXPECT_NE(fake::CallsOf("StretchRect")[0].find("surface#"), std::string::npos);
    // A null source rectangle makes StretchRect take the whole surface, which is how a removed
    // crop appears on this path.
    EXPECT_NE(fake::CallsOf("StretchRect")[0].find(",null,backbuffer"), std::string::npos);
  }
}

TEST_P(CDecorationsTest, RoundedCornersPutBackWhatLayBelowOutsideTheCircle) {
  const vz_tile_style style{sizeof(vz_tile_style), 0xFFFF0000u, 2, 24, 0};
  ASSERT_EQ(vz_set_subview_style(view, kCam, 3, 1, &style, 0), VZ_OK);
  fake::ClearJournal();
  Frame();
  // The four corner squares of the tile (100, 50)-(420, 290) kept before
  // it is drawn...
  const std::vector<std::string> stretches = fake::CallsOf("StretchRect");
  std::vector<std::string> kept;
  for (const std::string& line : stretches) {
    // The back buffer as the source marks the saving of a corner; the surface path's picture is a
    // StretchRect too, but out of a surface.
    if (line.rfind("StretchRect(backbuffer", 0) == 0) kept.push_back(line);
  }
  ASSERT_EQ(kept.size(), 4u);
  // The squares have the radius as their side and come top left, top right, bottom left, bottom
  // right: 420 - 24 = 396 and 290 - 24 = 266.
  EXPECT_NE(kept[0].find("{100,50,124,74}"), std::string::npos) << kept[0];
  EXPECT_NE(kept[1].find("{396,50,420,74}"), std::string::npos) << kept[1];
  EXPECT_NE(kept[2].find("{100,266,124,290}"), std::string::npos) << kept[2];
  EXPECT_NE(kept[3].find("{396,266,420,290}"), std::string::npos) << kept[3];
  // ... and put back after it through the mask, mirrored per corner.
  std::vector<const fake::Draw*> corners;
  for (const fake::Draw& draw : fake::Draws()) {
    // Two sets of texture coordinates: the first for the saved pixels, the second, at [6] and [7],
    // for the mask. The mask is made for the top left corner, and flipping its u or v serves the
    // other three.
    if (draw.fvf == static_cast<DWORD>(D3DFVF_XYZRHW | D3DFVF_TEX2)) {
      corners.push_back(&draw);
    }
  }
  ASSERT_EQ(corners.size(), 4u);
  EXPECT_FLOAT_EQ(corners[0]->vertices[0], 100 - 0.5f);
  EXPECT_FLOAT_EQ(corners[0]->vertices[6], 0.0f);   // mask u at the left
  EXPECT_FLOAT_EQ(corners[1]->vertices[0], 396 - 0.5f);
  EXPECT_FLOAT_EQ(corners[1]->vertices[6], 1.0f);   // mirrored
  EXPECT_FLOAT_EQ(corners[3]->vertices[7], 1.0f);
  // The border's arc, in its colour through the ring's mask.
  std::size_t arcs = 0;
  for (const fake::Draw& draw : fake::Draws()) {
    arcs += draw.fvf == static_cast<DWORD>(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1)
                ? 1
                : 0;
  }
  EXPECT_EQ(arcs, 4u);
  EXPECT_EQ(fake::RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
  // The corners use a second texture stage. Left on, it would take part in later draws that have
  // one texture.
  EXPECT_EQ(fake::TextureStageState(1, D3DTSS_COLOROP), D3DTOP_DISABLE);
  // A radius larger than half the tile is half of its shorter side.
  const vz_tile_style huge{sizeof(vz_tile_style), 0, 0, 1000, 0};
  ASSERT_EQ(vz_set_subview_style(view, kCam, 3, 1, &huge, 0), VZ_OK);
  fake::ClearJournal();
  ASSERT_EQ(vz_refresh(view), VZ_OK);
  bool half = false;
  for (const std::string& line : fake::CallsOf("StretchRect")) {
    half = half || line.find("{100,50,220,170}") != std::string::npos;
  }
  EXPECT_TRUE(half);
}

TEST(CornerMask, IsTheCoverageOutsideTheQuarterCircle) {
  using quillon::av::CornerMaskAlpha;
  // Radius 8: the outer corner pixel lies wholly outside, the inner ones
  // wholly inside, the diagonal is symmetric and the edge is graded.
  EXPECT_EQ(CornerMaskAlpha(8, 0, 0), 255);
  EXPECT_EQ(CornerMaskAlpha(8, 7, 7), 0);
  EXPECT_LE(CornerMaskAlpha(8, 7, 0), 8) << "the edge's own pixels, nearly inside";
  for (std::uint32_t i = 0; i < 8; ++i) {
    for (std::uint32_t j = 0; j < 8; ++j) {
      EXPECT_EQ(CornerMaskAlpha(8, i, j), CornerMaskAlpha(8, j, i));
      // Coverage outside the circle can't grow on a step towards its centre. The guard keeps i - 1
      // from wrapping round, as i is unsigned.
      if (i > 0) {
        EXPECT_LE(CornerMaskAlpha(8, i, j), CornerMaskAlpha(8, i - 1, j));
      }
    }
  }
  int graded = 0;
  for (std::uint32_t i = 0; i < 24; ++i) {
    // Walks the pixels with i + j = 23, from (0, 23) to (23, 0). A value strictly between 0 and
    // 255 is a pixel that the arc cuts.
    const int alpha = CornerMaskAlpha(24, i, 24 - 1 - i);
    graded += alpha > 0 && alpha < 255 ? 1 : 0;
  }
  EXPECT_GT(graded, 0) << "anti-aliased along the arc";
  // A border's arc: 2 pixels wide along the circle, nothing outside it or
  // well inside; wholly outside the circle (all put back) it is nothing.
  using quillon::av::CornerRingAlpha;
  EXPECT_EQ(CornerRingAlpha(24, 2, 0, 0), 0);
  // Measured from the circle's centre at (24, 24), the middle of pixel (23, 0) is about 23.5 away,
  // inside the ring from 22 to 24. Pixel (20, 8) is about 15.9 away, well within the picture, and
  // (0, 0) about 33.2, beyond the circle.
  EXPECT_GE(CornerRingAlpha(24, 2, 23, 0), 250);
  EXPECT_EQ(CornerRingAlpha(24, 2, 20, 8), 0);
  for (std::uint32_t i = 0; i < 24; ++i) {
    for (std::uint32_t j = 0; j < 24; ++j) {
      // Where the background is put back in full the border must add nothing, or its colour would
      // show outside the rounded tile.
      if (CornerMaskAlpha(24, i, j) == 255) EXPECT_EQ(CornerRingAlpha(24, 2, i, j), 0);
    }
  }
}

TEST_F(CViewTest, TheDecorationCallsCheckTheirArguments) {
  const vz_layout layout = CLayout(0, 0, 320, 240);
  // The sub-view has to exist, so that the calls addressed to it fail for the argument under test
  // and not for a missing target.
  ASSERT_EQ(vz_set_subview(view, kCam, 3, 1, &layout, 0), VZ_OK);
  const std::uint8_t pixels[64] = {};
  EXPECT_EQ(vz_set_overlay(nullptr, kCam, 3, 1, 1, pixels, 16, 4, 1, 0, 0, 0),
            VZ_ERROR_NULL_ARGUMENT);
  // A null source stands for the view only together with two zeros; with 3 and 1 it is an
  // incomplete key.
  EXPECT_EQ(vz_set_overlay(view, nullptr, 3, 1, 1, pixels, 16, 4, 1, 0, 0, 0),
            VZ_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(vz_set_overlay(view, kCam, 3, 1, 1, pixels, 16, 0, 1, 0, 0, 0),
            VZ_ERROR_BAD_SIZE);
  // Four pixels need 16 bytes a row, so 15 is too short. A negative stride is refused as well, so
  // rows can't be given bottom up.
  EXPECT_EQ(vz_set_overlay(view, kCam, 3, 1, 1, pixels, 15, 4, 1, 0, 0, 0),
            VZ_ERROR_BAD_STRIDE);
  EXPECT_EQ(vz_set_overlay(view, kCam, 3, 1, 1, pixels, -16, 4, 1, 0, 0, 0),
            VZ_ERROR_BAD_STRIDE);
  // The stride is exactly 0x1FFFFFFF * 4, so it passes the stride check and the total size is what
  // fails. The refusal must come before the pixels are read, as the buffer holds 64 bytes.
  EXPECT_EQ(vz_set_overlay(view, kCam, 3, 1, 1, pixels, 0x7FFFFFFC, 0x1FFFFFFF, 0x1000,
                           0, 0, 0),
            VZ_ERROR_TOO_LARGE);
  EXPECT_EQ(vz_set_overlay(view, "x", 1, 1, 1, pixels, 16, 4, 1, 0, 0, 0),
            VZ_ERROR_NO_SUCH_SUBVIEW);
  EXPECT_EQ(vz_set_overlay(view, kCam, 3, 1, 1, nullptr, 0, 0, 0, 0, 0, 0), VZ_OK)
      << "removing an overlay that is not there changes nothing";
  // A size of 4 covers only the size field itself, too little to carry any setting.
  vz_tile_style style{4, 0, 0, 0, 0};
  EXPECT_EQ(vz_set_subview_style(view, kCam, 3, 1, nullptr, 0), VZ_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(vz_set_subview_style(view, kCam, 3, 1, &style, 0), VZ_ERROR_BAD_SIZE);
  // A record of 8 bytes sets the border's colour alone.
  style = vz_tile_style{8, 0xFF00FF00u, 99, 99, 99};
  EXPECT_EQ(vz_set_subview_style(view, kCam, 3, 1, &style, 0), VZ_OK);
  EXPECT_EQ(Registry().entries()[0].style.border_argb, 0xFF00FF00u);
  EXPECT_EQ(Registry().entries()[0].style.border_width, 0u);
  EXPECT_EQ(vz_set_subview_style(view, kCam, 0, 1, &style, 0), VZ_ERROR_EMPTY_KEY);
  EXPECT_EQ(vz_set_subview_style(view, kCam, 3, 2, &style, 0), VZ_ERROR_NO_SUCH_SUBVIEW);
  // A width of 0 is accepted only when all four values are 0, which removes the crop.
  EXPECT_EQ(vz_set_subview_crop(view, kCam, 3, 1, 0, 0, 0, 5), VZ_ERROR_BAD_SIZE);
  // The right edge, 0x7FFFFFFF + 1, would not fit a signed 32-bit number, so the crop is refused.
  EXPECT_EQ(vz_set_subview_crop(view, kCam, 3, 1, 0x7FFFFFFF, 0, 1, 1), VZ_ERROR_BAD_SIZE);
  EXPECT_EQ(vz_set_subview_crop(view, kCam, 3, 2, 0, 0, 2, 2), VZ_ERROR_NO_SUCH_SUBVIEW);
  EXPECT_EQ(vz_clear_picture(view, kCam, 3, 2, 0), VZ_ERROR_NO_SUCH_SUBVIEW);
  EXPECT_EQ(vz_clear_picture(nullptr, kCam, 3, 1, 0), VZ_ERROR_NULL_ARGUMENT);
  // No frame was ever drawn here: forgetting a picture that does not exist succeeds.
  EXPECT_EQ(vz_clear_picture(view, kCam, 3, 1, 0), VZ_OK);
}

}  // namespace
