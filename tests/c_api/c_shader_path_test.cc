// The C interface's shader path on the fake platform: which path a device
// is made for, the textures a frame goes into (read once, beside the kept
// copy), the quad that turns and mirrors it, the colour constants, the
// path changed under kept pictures, and the textures lost with the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "c_api/shader_path.h"
#include "c_test_support.h"
#include "model/rotation.h"
#include "model/yuv_matrix.h"

namespace {

using c_testing::CLayout;
using c_testing::CViewTest;
using c_testing::MakeI420;
using c_testing::MakeNv12;
using c_testing::ReferencePacked;
using c_testing::StridedFrame;

constexpr char kCam[] = "cam";

// Asks the view itself which path it is on. The struct_size must be filled in before the call, as
// in the other tests that read the stats. A result of 0 means that the view has no device, as
// after a refused frame or a changed path.
std::uint32_t DrawPath(vz_view* view) {
  vz_stats stats{};
  stats.struct_size = sizeof stats;
  EXPECT_EQ(vz_get_stats(view, &stats), VZ_OK);
  return stats.draw_path;
}

// The bytes of a texture's rows, without their padding.
std::vector<std::uint8_t> TextureRows(const std::string& name) {
  // Copies width times texel bytes from the start of each row and steps by the pitch, so the
  // result compares directly with a tightly packed plane. An A8L8 texture 32 texels wide gives 64
  // bytes a row, an L8 one of the same width gives 32.
  IDirect3DTexture9* texture = fake::TextureNamed(name);
  const fake::TextureInfo info = fake::InfoOf(texture);
  const std::size_t texel = info.format == D3DFMT_A8L8 ? 2 : 1;
  std::vector<std::uint8_t> rows;
  const std::uint8_t* bits = fake::BitsOf(texture);
  for (std::uint32_t y = 0; y < info.height; ++y) {
    rows.insert(rows.end(), bits + y * info.pitch,
                bits + y * info.pitch + info.width * texel);
  }
  return rows;
}

// The names of the textures a CreateTexture line made, in order.
std::vector<std::string> TexturesMade() {
  // Reads the journal, so it lists what was made since the last ClearJournal, including textures
  // released since then. A test that takes names by index clears the journal first or starts from
  // a fresh view. The 4 below is the length of the arrow with its two spaces.
  std::vector<std::string> names;
  for (const std::string& line : fake::CallsOf("CreateTexture")) {
    const std::size_t arrow = line.find(" -> ");
    if (arrow != std::string::npos) names.push_back(line.substr(arrow + 4));
  }
  return names;
}

class CShaderPathTest : public CViewTest {
 protected:
  // A test that calls Renew for each of its cases calls EnableShaderDevice again right after it,
  // before its first frame.
  void SetUp() override {
    CViewTest::SetUp();
    fake::EnableShaderDevice();
  }
  // The ASSERT inside ends this helper but not the calling test, so after a refused layout the
  // test runs on and fails at its next check too.
  void AddCam(std::uint32_t width = 320, std::uint32_t height = 240,
              std::int32_t render_mode = VZ_RENDER_FILL) {
    vz_layout layout = CLayout(0, 0, width, height);
    layout.render_mode = render_mode;
    ASSERT_EQ(vz_set_subview(view, kCam, 3, 1, &layout, 0), VZ_OK);
  }
};

// --- Which path --------------------------------------------------------------

struct PathCase {
  const char* name;
  // Zero stands for a device without pixel shaders. The table puts the boundary between 1.4, which
  // gets surfaces, and 2.0.
  DWORD pixel_shader_version;
  std::vector<D3DFORMAT> texture_formats;
  DWORD texture_caps;
  // False empties the whole list of convertible formats, which rules the surface path out.
  bool yv12_converts;
  std::int32_t asked;
  vz_result answer;         // of a frame
  std::uint32_t draw_path;  // then
};

// Runs on the plain view fixture because each row describes its own device. A row gets a fresh
// view and one I420 frame, then the answer, the reported path and the journal must all agree. With
// neither shaders nor a YV12 conversion there is no path left, so the frame is answered with
// VZ_ERROR_NO_DEVICE and the path stays 0.
TEST_F(CViewTest, TheDeviceDecidesThePath) {
  const DWORD ps2 = D3DPS_VERSION(2, 0);
  const std::vector<D3DFORMAT> both = {D3DFMT_L8, D3DFMT_A8L8};
  const PathCase cases[] = {
      {"shaders, auto", ps2, both, 0, true, VZ_PATH_AUTO, VZ_OK, VZ_PATH_SHADER},
      {"ps 3.0", D3DPS_VERSION(3, 0), both, 0, true, VZ_PATH_AUTO, VZ_OK,
       VZ_PATH_SHADER},
      {"no YV12, auto", ps2, both, 0, false, VZ_PATH_AUTO, VZ_OK, VZ_PATH_SHADER},
      {"no shaders, auto", 0, both, 0, true, VZ_PATH_AUTO, VZ_OK, VZ_PATH_SURFACE},
      {"ps 1.4", D3DPS_VERSION(1, 4), both, 0, true, VZ_PATH_AUTO, VZ_OK,
       VZ_PATH_SURFACE},
      {"no A8L8", ps2, {D3DFMT_L8}, 0, true, VZ_PATH_AUTO, VZ_OK, VZ_PATH_SURFACE},
      {"powers of two only", ps2, both, D3DPTEXTURECAPS_POW2, true, VZ_PATH_AUTO,
       VZ_OK, VZ_PATH_SURFACE},
      {"powers of two unless clamped", ps2, both,
       D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL, true,
       VZ_PATH_AUTO, VZ_OK, VZ_PATH_SHADER},
      {"square only", ps2, both, D3DPTEXTURECAPS_SQUAREONLY, true, VZ_PATH_AUTO,
       VZ_OK, VZ_PATH_SURFACE},
      {"neither", 0, both, 0, false, VZ_PATH_AUTO, VZ_ERROR_NO_DEVICE, 0},
      {"shader asked, none", 0, both, 0, true, VZ_PATH_SHADER, VZ_ERROR_NO_DEVICE,
       0},
      {"shader asked, no YV12", ps2, both, 0, false, VZ_PATH_SHADER, VZ_OK,
       VZ_PATH_SHADER},
      {"surface asked", ps2, both, 0, true, VZ_PATH_SURFACE, VZ_OK,
       VZ_PATH_SURFACE},
      {"surface asked, no YV12", ps2, both, 0, false, VZ_PATH_SURFACE,
       VZ_ERROR_NO_DEVICE, 0},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    // The capabilities go in after Renew and before the first frame, so that the device made for
    // that frame is judged by this row and not by the row before.
    fake::SetPixelShaderVersion(c.pixel_shader_version);
    fake::SetTextureFormats(c.texture_formats);
    fake::SetTextureCaps(c.texture_caps);
    if (!c.yv12_converts) fake::SetConvertibleFormats({});
    ASSERT_EQ(vz_set_draw_path(view, c.asked), VZ_OK);
    const vz_layout layout = CLayout(0, 0, 320, 240);
    ASSERT_EQ(vz_set_subview(view, kCam, 3, 1, &layout, 0), VZ_OK);
    StridedFrame frame = MakeI420(64, 48, 4);
    EXPECT_EQ(vz_draw_frame(view, kCam, 3, 1, &frame.frame), c.answer);
    EXPECT_EQ(DrawPath(view), c.draw_path);
    // A pass draws the way the device was made for.
    const bool shader = c.draw_path == VZ_PATH_SHADER;
    // The two paths leave different calls behind: a quad for shaders, a StretchRect for surfaces.
    // For the rows that end in an error both counts must be zero.
    EXPECT_EQ(fake::CountOf("DrawPrimitiveUP") > 0, shader);
    EXPECT_EQ(fake::CountOf("StretchRect") > 0, c.draw_path == VZ_PATH_SURFACE);
    // Two shaders are expected although the frame is I420 and needs one of them: both are made
    // with the device, not when a format first arrives.
    EXPECT_EQ(fake::CountOf("CreatePixelShader"), shader ? 2u : 0u);
  }
}

TEST_F(CViewTest, DrawPathAndColourRefuseValuesOutsideTheirs) {
  EXPECT_EQ(vz_set_draw_path(nullptr, VZ_PATH_AUTO), VZ_ERROR_NULL_ARGUMENT);
  // The values -1 and 3 lie on either side of the accepted ones. 256 becomes 0 when cut to eight
  // bits, so the check has to look at the full value.
  for (const std::int32_t bad : {-1, 3, 256}) {
    EXPECT_EQ(vz_set_draw_path(view, bad), VZ_ERROR_BAD_VALUE) << bad;
  }
  const vz_layout layout = CLayout(0, 0, 320, 240);
  ASSERT_EQ(vz_set_subview(view, kCam, 3, 1, &layout, 0), VZ_OK);
  // The subview exists by now, so the refusals that follow come from the argument under test and
  // not from a missing subview. Matrix and range are each checked against their own limits: 3 is
  // too large for a matrix, 2 already for a range.
  EXPECT_EQ(vz_set_subview_color(view, kCam, 3, 1, 3, VZ_RANGE_FULL),
            VZ_ERROR_BAD_VALUE);
  EXPECT_EQ(vz_set_subview_color(view, kCam, 3, 1, -1, VZ_RANGE_FULL),
            VZ_ERROR_BAD_VALUE);
  EXPECT_EQ(vz_set_subview_color(view, kCam, 3, 1, VZ_MATRIX_BT709, 2),
            VZ_ERROR_BAD_VALUE);
  // The length makes the key empty, not the pointer, which still points at a name.
  EXPECT_EQ(vz_set_subview_color(view, kCam, 0, 1, VZ_MATRIX_BT709, 0),
            VZ_ERROR_EMPTY_KEY);
  EXPECT_EQ(vz_set_subview_color(view, "other", 5, 1, VZ_MATRIX_BT709, 0),
            VZ_ERROR_NO_SUCH_SUBVIEW);
  // Key and length match here and just the number after them differs, 2 for 1. That number is
  // therefore part of what identifies a subview.
  EXPECT_EQ(vz_set_subview_color(view, kCam, 3, 2, VZ_MATRIX_BT709, 0),
            VZ_ERROR_NO_SUCH_SUBVIEW);
  EXPECT_EQ(vz_set_subview_color(view, kCam, 3, 1, VZ_MATRIX_BT709, 1), VZ_OK);
  EXPECT_STREQ(vz_result_text(VZ_ERROR_BAD_VALUE), "VZ_ERROR_BAD_VALUE");
}

// --- Textures ----------------------------------------------------------------

TEST_F(CShaderPathTest, AnI420FrameGoesIntoThreeDynamicTexturesAndTheKeptCopy) {
  AddCam();
  StridedFrame frame = MakeI420(64, 48, 6, VZ_ROTATE_90);
  // Cleared after the subview is set, so that the journal's texture and lock lines belong to this
  // one frame and can be taken by index.
  fake::ClearJournal();
  ASSERT_EQ(vz_draw_frame(view, kCam, 3, 1, &frame.frame), VZ_OK);
  EXPECT_EQ(DrawPath(view), VZ_PATH_SHADER);
  const std::vector<std::string> made = TexturesMade();
  ASSERT_EQ(made.size(), 3u);
  const std::vector<std::string> lines = fake::CallsOf("CreateTexture");
  // Cutting at the arrow drops the texture's name and leaves the arguments. The chroma planes are
  // half the luma's size each way, so 64 x 48 gives 32 x 24 twice. The sizes are those of the
  // picture as sent, although the frame asks for a quarter turn.
  EXPECT_EQ(lines[0].substr(0, lines[0].find(" ->")),
            "CreateTexture(64,48,1,0x200,L8,0,null)");
  EXPECT_EQ(lines[1].substr(0, lines[1].find(" ->")),
            "CreateTexture(32,24,1,0x200,L8,0,null)");
  EXPECT_EQ(lines[2].substr(0, lines[2].find(" ->")),
            "CreateTexture(32,24,1,0x200,L8,0,null)");
  // A DISCARD lock gives up the old contents, so each plane must be written whole; no part of an
  // earlier picture can be counted on.
  for (const std::string& lock : fake::CallsOf("LockRect")) {
    EXPECT_NE(lock.find(",0x2000)"), std::string::npos) << lock;  // DISCARD
  }
  // The picture as sent, unturned: the GPU turns it.
  const std::vector<std::uint8_t> packed = ReferencePacked(64, 48);
  // The frame was made with 6 bytes of padding on its rows, and the kept copy must be without
  // them.
  EXPECT_EQ(Kept(0), packed);
  // The packed planes follow each other: 3072 bytes of Y, then U up to 3072 * 5 / 4 = 3840, then V
  // up to 4608.
  const std::size_t luma = 64 * 48;
  EXPECT_EQ(TextureRows(made[0]),
            std::vector<std::uint8_t>(packed.begin(), packed.begin() + luma));
  EXPECT_EQ(TextureRows(made[1]),
            std::vector<std::uint8_t>(packed.begin() + luma,
                                      packed.begin() + luma * 5 / 4));
  EXPECT_EQ(TextureRows(made[2]),
            std::vector<std::uint8_t>(packed.begin() + luma * 5 / 4, packed.end()));
  // Its turned size is what Fit and cover see.
  EXPECT_EQ(Registry().entries()[0].surface_width, 48u);
  EXPECT_EQ(Registry().entries()[0].surface_height, 64u);
  // One quad, drawn with the I420 shader and the three textures.
  ASSERT_EQ(fake::Draws().size(), 1u);
  const fake::Draw& draw = fake::Draws()[0];
  EXPECT_EQ(draw.textures[0], made[0]);
  EXPECT_EQ(draw.textures[1], made[1]);
  EXPECT_EQ(draw.textures[2], made[2]);
  // XYZRHW positions are already in screen pixels, so no transform applies to them. With one
  // texture coordinate pair a vertex is six floats: x, y, z, rhw, u, v. The quad tests index the
  // vertices by that layout.
  EXPECT_EQ(draw.fvf, static_cast<DWORD>(D3DFVF_XYZRHW | D3DFVF_TEX1));
  EXPECT_EQ(draw.primitive_count, 2u);
  // The pass lets go of what it bound.
  EXPECT_EQ(fake::BoundTexture(0), nullptr);
  EXPECT_EQ(fake::BoundPixelShader(), nullptr);
}

// One A8L8 texel holds a U, V pair, so 32 texels carry the 64 bytes of an interleaved chroma row
// and the plane is copied without being taken apart. Two textures serve the whole picture, which
// leaves the third slot empty.
TEST_F(CShaderPathTest, AnNv12FrameKeepsItsInterleavedChromaInOneA8L8Texture) {
  AddCam();
  StridedFrame frame = MakeNv12(64, 48, 10);
  ASSERT_EQ(vz_draw_frame(view, kCam, 3, 1, &frame.frame), VZ_OK);
  const std::vector<std::string> made = TexturesMade();
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(fake::InfoOf(fake::TextureNamed(made[1])).format, D3DFMT_A8L8);
  EXPECT_EQ(fake::InfoOf(fake::TextureNamed(made[1])).width, 32u);
  // Kept as sent: Y, then the U, V rows interleaved, without the padding.
  std::vector<std::uint8_t> expected(frame.planes[0].begin(),
                                     frame.planes[0].end());
  expected.clear();
  // The stride is 74, that is 64 bytes of picture and the 10 of padding asked for above. Each step
  // takes the first 64 and skips the rest.
  for (int y = 0; y < 48; ++y) {
    expected.insert(expected.end(), frame.planes[0].begin() + y * 74,
                    frame.planes[0].begin() + y * 74 + 64);
  }
  std::vector<std::uint8_t> uv;
  for (int y = 0; y < 24; ++y) {
    uv.insert(uv.end(), frame.planes[1].begin() + y * 74,
              frame.planes[1].begin() + y * 74 + 64);
  }
  EXPECT_EQ(TextureRows(made[1]), uv);
  expected.insert(expected.end(), uv.begin(), uv.end());
  EXPECT_EQ(Kept(0), expected);
  ASSERT_EQ(fake::Draws().size(), 1u);
  EXPECT_EQ(fake::Draws()[0].textures[2], "null");
}

// Counts the textures made over four frames: 3 for the first I420 picture, none for its repeat, 2
// more for NV12 and 3 more for the wider I420, so 3, 3, 5 and 8. A change of format alone is
// enough to replace them, even at the same size.
TEST_F(CShaderPathTest, TexturesAreKeptForPicturesOfTheSameSizeAndFormat) {
  AddCam();
  StridedFrame first = MakeI420(64, 48, 0);
  StridedFrame nv12 = MakeNv12(64, 48, 0);
  StridedFrame larger = MakeI420(96, 48, 0);
  ASSERT_EQ(vz_draw_frame(view, kCam, 3, 1, &first.frame), VZ_OK);
  // The clock moves on before each further frame so that a pass can fall due again.
  fake::SetMilliseconds(11000);
  ASSERT_EQ(vz_draw_frame(view, kCam, 3, 1, &first.frame), VZ_OK);
  EXPECT_EQ(TexturesMade().size(), 3u) << "the same textures again";
  fake::SetMilliseconds(12000);
  ASSERT_EQ(vz_draw_frame(view, kCam, 3, 1, &nv12.frame), VZ_OK);
  EXPECT_EQ(TexturesMade().size(), 5u);
  fake::SetMilliseconds(13000);
  ASSERT_EQ(vz_draw_frame(view, kCam, 3, 1, &larger.frame), VZ_OK);
  EXPECT_EQ(TexturesMade().size(), 8u);
  // Only the newest picture's textures are alive (with the device's).
  std::size_t textures = 0;
  for (const fake::LiveObject& object : fake::LiveObjects()) {
    // An rfind that starts at position 0 can match there and nowhere else, so this tests for a
    // prefix. Of the 8 textures made, 5 must be gone.
    if (object.name.rfind("texture#", 0) == 0) ++textures;
  }
  EXPECT_EQ(textures, 3u);
}

// --- The quad ----------------------------------------------------------------

// The (u, v) the quad gives each corner of the area, top-left, top-right,
// bottom-left, bottom-right.
struct CornerCase {
  // Holds the turn together with the mirror bit, as a frame carries them.
  std::int32_t rotation;
  float u[4];
  float v[4];
};

// The mirror swaps left and right after the turn. At 90 degrees the top corners show (0,1) and
// (0,0) of the picture; mirrored they show (0,0) and (0,1). VZ_ROTATE_FLIP swaps top and bottom
// and leaves left and right alone, so it is not a half turn; together with the mirror it becomes
// one, with (1,1) at the top-left.
TEST_F(CShaderPathTest, TheQuadsCornersTurnAndMirrorThePicture) {
  // Corners of the picture as sent: (0,0) top-left ... (1,1) bottom-right.
  const CornerCase cases[] = {
      {VZ_ROTATE_0, {0, 1, 0, 1}, {0, 0, 1, 1}},
      // Clockwise: the picture's bottom-left is now the top-left.
      {VZ_ROTATE_90, {0, 0, 1, 1}, {1, 0, 1, 0}},
      {VZ_ROTATE_FLIP, {0, 1, 0, 1}, {1, 1, 0, 0}},
      {VZ_ROTATE_270, {1, 1, 0, 0}, {0, 1, 0, 1}},
      {VZ_ROTATE_0 | VZ_MIRROR, {1, 0, 1, 0}, {0, 0, 1, 1}},
      {VZ_ROTATE_90 | VZ_MIRROR, {0, 0, 1, 1}, {0, 1, 0, 1}},
      {VZ_ROTATE_FLIP | VZ_MIRROR, {1, 0, 1, 0}, {1, 1, 0, 0}},
      {VZ_ROTATE_270 | VZ_MIRROR, {1, 1, 0, 0}, {1, 0, 1, 0}},
  };
  for (const CornerCase& c : cases) {
    SCOPED_TRACE(c.rotation);
    Renew();
    fake::EnableShaderDevice();
    AddCam(320, 240);
    StridedFrame frame = MakeI420(64, 48, 0, c.rotation);
    fake::ClearJournal();
    ASSERT_EQ(vz_draw_frame(view, kCam, 3, 1, &frame.frame), VZ_OK);
    ASSERT_EQ(fake::Draws().size(), 1u);
    const std::vector<float>& v = fake::Draws()[0].vertices;
    // Four vertices of six floats each, in the order top-left, top-right, bottom-left,
    // bottom-right, which makes the two triangles of a strip.
    ASSERT_EQ(v.size(), 24u);
    // Direct3D 9 puts pixel centres on whole coordinates, so an area of 320 pixels spans -0.5 to
    // 319.5. Without the half pixel the texels would fall between pixels and the picture would
    // blur.
    const float x[4] = {-0.5f, 319.5f, -0.5f, 319.5f};
    const float y[4] = {-0.5f, -0.5f, 239.5f, 239.5f};
    for (int corner = 0; corner < 4; ++corner) {
      EXPECT_FLOAT_EQ(v[corner * 6 + 0], x[corner]) << corner;
      EXPECT_FLOAT_EQ(v[corner * 6 + 1], y[corner]) << corner;
      EXPECT_FLOAT_EQ(v[corner * 6 + 4], c.u[corner]) << corner;
      EXPECT_FLOAT_EQ(v[corner * 6 + 5], c.v[corner]) << corner;
    }
  }
}

TEST_F(CShaderPathTest, AnAreaPartlyOffTheBackBufferDrawsItsVisiblePart) {
  // The back buffer covers the 1920 x 1080 desktop; the area runs 100 pixels
  // past its left edge and 200 past its bottom.
  vz_layout layout = CLayout(-100, 880, 400, 400);
  ASSERT_EQ(vz_set_subview(view, kCam, 3, 1, &layout, 0), VZ_OK);
  StridedFrame frame = MakeI420(64, 48, 0);
  fake::ClearJournal();
  ASSERT_EQ(vz_draw_frame(view, kCam, 3, 1, &frame.frame), VZ_OK);
  ASSERT_EQ(fake::Draws().size(), 1u);
  const std::vector<float>& v = fake::Draws()[0].vertices;
  // Offset 0 is the top-left vertex, 6 the top-right and 12 the bottom-left. The texture
  // coordinates must shrink by the same share as the positions, or the visible part would show the
  // whole picture squeezed.
  EXPECT_FLOAT_EQ(v[0], -0.5f);
  EXPECT_FLOAT_EQ(v[1], 879.5f);
  EXPECT_FLOAT_EQ(v[6 + 0], 299.5f);
  EXPECT_FLOAT_EQ(v[12 + 1], 1079.5f);
  EXPECT_FLOAT_EQ(v[4], 0.25f);   // 100 of 400 cut on the left
  EXPECT_FLOAT_EQ(v[6 + 4], 1.0f);
  EXPECT_FLOAT_EQ(v[5], 0.0f);
  EXPECT_FLOAT_EQ(v[12 + 5], 0.5f);  // 200 of 400 cut at the bottom
}

TEST_F(CShaderPathTest, CoverCropsThroughTheTextureCoordinates) {
  // A 4:3 picture covering a 2:1 area: its middle 64 x 32 rows.
  AddCam(400, 200, VZ_RENDER_COVER);
  StridedFrame frame = MakeI420(64, 48, 0);
  fake::ClearJournal();
  ASSERT_EQ(vz_draw_frame(view, kCam, 3, 1, &frame.frame), VZ_OK);
  ASSERT_EQ(fake::Draws().size(), 1u);
  const std::vector<float>& v = fake::Draws()[0].vertices;
  EXPECT_FLOAT_EQ(v[4], 0.0f);
  EXPECT_FLOAT_EQ(v[6 + 4], 1.0f);
  EXPECT_FLOAT_EQ(v[5], 8.0f / 48);
  EXPECT_FLOAT_EQ(v[12 + 5], 40.0f / 48);
}

// --- Colour ------------------------------------------------------------------

TEST_F(CShaderPathTest, TheConstantsCarryTheSubviewsMatrixAndRange) {
  using quillon::av::YuvMatrix;
  using quillon::av::YuvRange;
  // The expected matrix is spelled out instead of being derived from the one asked for, because
  // AUTO has to be resolved by the picture's size.
  struct ColourCase {
    std::int32_t matrix, range;
    int width, height;
    YuvMatrix expected;
  };
  // The 720 x 578 row shows that height decides: it is no wider than a standard picture, yet gets
  // BT.709. The last two rows ask for the opposite of what AUTO would pick for their size, so the
  // subview's own setting must win.
  const ColourCase cases[] = {
      {VZ_MATRIX_AUTO, VZ_RANGE_LIMITED, 640, 480, YuvMatrix::kBt601},
      {VZ_MATRIX_AUTO, VZ_RANGE_LIMITED, 1280, 720, YuvMatrix::kBt709},
      {VZ_MATRIX_AUTO, VZ_RANGE_FULL, 720, 578, YuvMatrix::kBt709},
      {VZ_MATRIX_BT601, VZ_RANGE_FULL, 1280, 720, YuvMatrix::kBt601},
      {VZ_MATRIX_BT709, VZ_RANGE_LIMITED, 64, 48, YuvMatrix::kBt709},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.matrix) + " " + std::to_string(c.range) + " " +
                 std::to_string(c.width));
    Renew();
    fake::EnableShaderDevice();
    AddCam();
    ASSERT_EQ(vz_set_subview_color(view, kCam, 3, 1, c.matrix, c.range), VZ_OK);
    StridedFrame frame = MakeI420(c.width, c.height, 0);
    fake::ClearJournal();
    ASSERT_EQ(vz_draw_frame(view, kCam, 3, 1, &frame.frame), VZ_OK);
    ASSERT_EQ(fake::Draws().size(), 1u);
    // The cast relies on the range codes of the C interface having the same values as YuvRange.
    const quillon::av::ShaderConstants expected = quillon::av::YuvToRgbConstants(
        c.expected, static_cast<YuvRange>(c.range));
    // The sixteen floats are four registers of four. For example i = 9 is register 2, component 1.
    for (int i = 0; i < 16; ++i) {
      EXPECT_FLOAT_EQ(fake::Draws()[0].constants[i], expected.c[i / 4][i % 4]) << i;
    }
  }
}

// --- The path changed, the device lost ---------------------------------------

TEST_F(CShaderPathTest, PicturesKeptByTheShaderPathShowTurnedInTheSurfacePath) {
  // Each code runs with both formats through a full round trip: a frame in the shader path, a
  // change to surfaces, and back to shaders. No second frame is sent, so all later pictures come
  // from the kept copy.
  const std::int32_t codes[] = {VZ_ROTATE_0, VZ_ROTATE_90, VZ_ROTATE_FLIP,
                                VZ_ROTATE_270 | VZ_MIRROR, VZ_ROTATE_0 | VZ_MIRROR};
  for (const std::int32_t code : codes) {
    for (const bool nv12 : {false, true}) {
      SCOPED_TRACE(std::to_string(code) + (nv12 ? " NV12" : " I420"));
      Renew();
      fake::EnableShaderDevice();
      AddCam();
      StridedFrame frame = nv12 ? MakeNv12(64, 48, 2, code) : MakeI420(64, 48, 2, code);
      ASSERT_EQ(vz_draw_frame(view, kCam, 3, 1, &frame.frame), VZ_OK);
      ASSERT_EQ(DrawPath(view), VZ_PATH_SHADER);
      ASSERT_EQ(vz_set_draw_path(view, VZ_PATH_SURFACE), VZ_OK);
      EXPECT_EQ(DrawPath(view), 0u) << "the device goes at once";
      // The refresh makes the new device and fills its surface from the kept copy.
      EXPECT_EQ(vz_refresh(view), VZ_OK);
      EXPECT_EQ(DrawPath(view), VZ_PATH_SURFACE);
      // The surface holds the picture turned on the CPU, as the surface
      // path's own frames are.
      const std::vector<std::uint8_t> sent = ReferencePacked(64, 48);
      // The reference is planar for both formats, so an NV12 picture must come out of the change
      // as I420 as well as turned.
      std::vector<std::uint8_t> turned(sent.size());
      // The mirror is taken out of the code and passed by itself. The size returned has width and
      // height exchanged for a quarter turn, which makes 64 x 48 into 48 x 64.
      const quillon::av::PictureSize size = quillon::av::ApplyRotation(
          static_cast<std::uint32_t>(code & ~VZ_MIRROR), sent.data(),
          static_cast<std::uint32_t>(sent.size()), 64, 48, turned.data(),
          (code & VZ_MIRROR) != 0);
      const quillon::av::Subview& entry = Registry().entries()[0];
      EXPECT_TRUE(fake::SurfaceHolds(entry.surface.Get(), turned.data(),
                                     turned.size(), size.width, size.height));
      // The kept copy itself is now the turned picture. Its turn must count as done from here on,
      // or the shader path would apply it a second time.
      EXPECT_EQ(Kept(0), turned);
      EXPECT_EQ(fake::CountOf("StretchRect"), 1u);
      // And back: the turned picture draws unturned in the shader path.
      ASSERT_EQ(vz_set_draw_path(view, VZ_PATH_AUTO), VZ_OK);
      // Needed for the index below: the first texture listed must be the new device's luma, not
      // that of the first shader pass.
      fake::ClearJournal();
      EXPECT_EQ(vz_refresh(view), VZ_OK);
      EXPECT_EQ(DrawPath(view), VZ_PATH_SHADER);
      ASSERT_EQ(fake::Draws().size(), 1u);
      const std::vector<float>& v = fake::Draws()[0].vertices;
      // The first and the last vertex are enough here: (0,0) at the top-left and (1,1) at the
      // bottom-right mean that the quad neither turns nor mirrors.
      EXPECT_FLOAT_EQ(v[4], 0.0f);
      EXPECT_FLOAT_EQ(v[5], 0.0f);
      EXPECT_FLOAT_EQ(v[18 + 4], 1.0f);
      EXPECT_FLOAT_EQ(v[18 + 5], 1.0f);
      // The luma plane has 64 * 48 bytes whichever way the picture was turned, so one length
      // serves every code.
      EXPECT_EQ(TextureRows(TexturesMade()[0]),
                std::vector<std::uint8_t>(turned.begin(),
                                          turned.begin() + 64 * 48));
    }
  }
}

TEST_F(CShaderPathTest, ALostDeviceTakesTheTexturesAndTheNextDeviceRefillsThem) {
  AddCam();
  StridedFrame frame = MakeNv12(64, 48, 4, VZ_ROTATE_270);
  ASSERT_EQ(vz_draw_frame(view, kCam, 3, 1, &frame.frame), VZ_OK);
  const std::vector<std::uint8_t> kept = Kept(0);
  // The next check of the device reports it as lost but ready for a reset. The refresh that meets
  // this answers with an error, yet has already made the new device; drawing is left to the call
  // after it.
  fake::QueueCooperativeLevel(D3DERR_DEVICENOTRESET);
  fake::ClearJournal();
  EXPECT_EQ(vz_refresh(view), VZ_ERROR_NO_DEVICE);
  EXPECT_EQ(fake::CountOf("CreateDevice"), 1u) << "a device that drew: at once";
  // Textures of the lost device must all be released by now; one still held would belong to a
  // device that is gone.
  for (const fake::LiveObject& object : fake::LiveObjects()) {
    EXPECT_NE(object.name.rfind("texture#", 0), 0u) << object.name;
  }
  fake::ClearJournal();
  EXPECT_EQ(vz_refresh(view), VZ_OK);
  const std::vector<std::string> made = TexturesMade();
  ASSERT_EQ(made.size(), 2u);
  // The new textures are filled from the kept copy, with no new frame: 3072 bytes of Y, then the
  // interleaved chroma. The copy is still unturned, as the 270 degrees are left to the quad.
  EXPECT_EQ(TextureRows(made[0]),
            std::vector<std::uint8_t>(kept.begin(), kept.begin() + 64 * 48));
  EXPECT_EQ(TextureRows(made[1]),
            std::vector<std::uint8_t>(kept.begin() + 64 * 48, kept.end()));
  EXPECT_EQ(fake::Draws().size(), 1u);
  EXPECT_EQ(Kept(0), kept);
}

TEST_F(CShaderPathTest, ARefusedTextureLockKeepsTheFrameForTheNextPass) {
  AddCam();
  StridedFrame first = MakeI420(64, 48, 0);
  ASSERT_EQ(vz_draw_frame(view, kCam, 3, 1, &first.frame), VZ_OK);
  // The second plane's lock refused: the first plane's DISCARD lock left it
  // undefined, so nothing is drawn from the textures until they are filled.
  const std::size_t locks = fake::CountOf("LockRect");
  fake::FailCall("LockRect", static_cast<int>(locks) + 2, D3DERR_WASSTILLDRAWING);
  StridedFrame second = MakeNv12(64, 48, 0);
  fake::SetMilliseconds(11000);
  fake::ClearJournal();
  // A refused lock is no error for the caller. The frame is already in the kept copy, and the
  // refusal shows up in the surfaces_busy count instead.
  ASSERT_EQ(vz_draw_frame(view, kCam, 3, 1, &second.frame), VZ_OK);
  vz_stats stats{};
  stats.struct_size = sizeof stats;
  ASSERT_EQ(vz_get_stats(view, &stats), VZ_OK);
  EXPECT_EQ(stats.surfaces_busy, 1u);
  // The pass that was due filled them from the kept copy and drew.
  EXPECT_EQ(fake::Draws().size(), 1u);
  // The number of the frame held by the textures equals the number of frames taken, so they hold
  // the second picture and not the first.
  EXPECT_EQ(Registry().entries()[0].surface_frame,
            Registry().entries()[0].stats.frames_taken);
}

}  // namespace

namespace {

// --- Pictures, drawn by the fake's reference rasteriser ----------------------

struct Rgb {
  int r, g, b;
};

// BT.601, limited range, as the textbook writes it.
Rgb Bt601(int y, int u, int v) {
  // Limits the value before rounding it to the nearest whole number, so results just outside 0 to
  // 255 are allowed.
  const auto clamp = [](double value) {
    return static_cast<int>(std::lround(std::min(255.0, std::max(0.0, value))));
  };
  // Luma 16 is black and chroma 128 is neutral. For (81, 90, 240) l is about 75.7, cb is -38 and
  // cr is 112, which gives 254.4 for red and slightly negative values for the others: (254, 0, 0).
  const double l = 1.164383 * (y - 16), cb = u - 128, cr = v - 128;
  return {clamp(l + 1.596027 * cr), clamp(l - 0.391762 * cb - 0.812968 * cr),
          clamp(l + 2.017232 * cb)};
}

// A 32 x 24 picture of four coloured quadrants, packed I420.
std::vector<std::uint8_t> Quadrants() {
  // Y, U, V of red, green, blue and yellow, from top-left to bottom-right. Four different colours
  // make every turn and mirror tell apart from the others; a symmetric picture could hide a wrong
  // one.
  const int colours[4][3] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110},
                             {210, 16, 146}};
  constexpr int w = 32, h = 24;
  std::vector<std::uint8_t> picture(w * h * 3 / 2);
  const auto quadrant = [](int x, int y, int half_w, int half_h) {
    return (y >= half_h ? 2 : 0) + (x >= half_w ? 1 : 0);
  };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      picture[y * w + x] =
          static_cast<std::uint8_t>(colours[quadrant(x, y, w / 2, h / 2)][0]);
    }
  }
  for (int y = 0; y < h / 2; ++y) {
    for (int x = 0; x < w / 2; ++x) {
      // The chroma planes are 16 x 12, so their quadrants meet at 8 and 6 where the luma's meet at
      // 16 and 12. U starts at byte 768 and V at 960.
      const int q = quadrant(x, y, w / 4, h / 4);
      picture[w * h + y * (w / 2) + x] = static_cast<std::uint8_t>(colours[q][1]);
      picture[w * h * 5 / 4 + y * (w / 2) + x] =
          static_cast<std::uint8_t>(colours[q][2]);
    }
  }
  return picture;
}

TEST_F(CShaderPathTest, EveryCodeAndMirrorLandsWhereTheCpuTurnPutsIt) {
  const std::vector<std::uint8_t> sent = Quadrants();
  for (const std::int32_t turn : {VZ_ROTATE_0, VZ_ROTATE_90, VZ_ROTATE_FLIP,
                                  VZ_ROTATE_270}) {
    for (const bool mirror : {false, true}) {
      for (const bool nv12 : {false, true}) {
        SCOPED_TRACE(std::to_string(turn) + (mirror ? " mirrored" : "") +
                     (nv12 ? " NV12" : " I420"));
        Renew();
        fake::EnableShaderDevice();
        // The CPU's turn of the same picture: where every colour must land.
        std::vector<std::uint8_t> turned(sent.size());
        const quillon::av::PictureSize size = quillon::av::ApplyRotation(
            static_cast<std::uint32_t>(turn), sent.data(),
            static_cast<std::uint32_t>(sent.size()), 32, 24, turned.data(), mirror);
        // The area has exactly the turned picture's size, so each texel lands on one pixel and the
        // two can be compared by position.
        const vz_layout layout = CLayout(0, 0, size.width, size.height);
        ASSERT_EQ(vz_set_subview(view, kCam, 3, 1, &layout, 0), VZ_OK);
        std::vector<std::uint8_t> uv(32 * 12);
        // Builds the NV12 chroma from the same planes, U first in each pair, so that both formats
        // must give the same colours.
        for (int i = 0; i < 16 * 12; ++i) {
          uv[2 * i] = sent[32 * 24 + i];
          uv[2 * i + 1] = sent[32 * 24 * 5 / 4 + i];
        }
        vz_frame frame{};
        frame.format = nv12 ? VZ_FORMAT_NV12 : VZ_FORMAT_I420;
        frame.width = 32;
        frame.height = 24;
        frame.rotation = turn | (mirror ? VZ_MIRROR : 0);
        frame.planes[0] = sent.data();
        frame.strides[0] = 32;
        if (nv12) {
          frame.planes[1] = uv.data();
          frame.strides[1] = 32;
        } else {
          frame.planes[1] = sent.data() + 32 * 24;
          frame.planes[2] = sent.data() + 32 * 24 * 5 / 4;
          frame.strides[1] = frame.strides[2] = 16;
        }
        ASSERT_EQ(vz_draw_frame(view, kCam, 3, 1, &frame), VZ_OK);
        ASSERT_EQ(fake::Draws().size(), 1u);
        // The fake can decline to rasterise a draw and gives its reason. Without this check the
        // pixel comparisons below would fail with no hint of why.
        ASSERT_TRUE(fake::Draws()[0].rasterised)
            << fake::Draws()[0].not_rasterised_because;
        const int w = static_cast<int>(size.width), h = static_cast<int>(size.height);
        // Two pixels inside each quadrant's edges: no blend with a neighbour.
        for (int y = 0; y < h; ++y) {
          for (int x = 0; x < w; ++x) {
            // The term 2 * x + 1 - w is twice the distance of a pixel's centre from the middle.
            // With w = 32 the columns 14 to 17 are skipped, two on each side. The outer edges of
            // the picture are still compared.
            if (std::abs(2 * x + 1 - w) <= 4 || std::abs(2 * y + 1 - h) <= 4) continue;
            // One chroma sample serves a block of 2 x 2 pixels, hence the halved coordinates.
            const Rgb expected =
                Bt601(turned[y * w + x], turned[w * h + (y / 2) * (w / 2) + x / 2],
                      turned[w * h * 5 / 4 + (y / 2) * (w / 2) + x / 2]);
            const D3DCOLOR got = fake::BackBufferPixelAt(x, y);
            const Rgb actual{static_cast<int>((got >> 16) & 0xFF),
                             static_cast<int>((got >> 8) & 0xFF),
                             static_cast<int>(got & 0xFF)};
            // Two steps of tolerance leave room for rounding in the shader arithmetic; a wrong
            // quadrant is off by far more.
            ASSERT_LE(std::abs(actual.r - expected.r), 2) << x << "," << y;
            ASSERT_LE(std::abs(actual.g - expected.g), 2) << x << "," << y;
            ASSERT_LE(std::abs(actual.b - expected.b), 2) << x << "," << y;
          }
        }
      }
    }
  }
}

TEST_F(CShaderPathTest, ASnapshotReadsWhatThePassDrewWithoutPresenting) {
  ASSERT_EQ(vz_set_background_color(view, 0xFF204060u), VZ_OK);
  const std::vector<std::uint8_t> sent = Quadrants();
  // The picture covers x from 8 to 40 and y from 4 to 28 of a 48 x 32 snapshot, which leaves a
  // margin of background to check as well.
  const vz_layout layout = CLayout(8, 4, 32, 24);
  ASSERT_EQ(vz_set_subview(view, kCam, 3, 1, &layout, 0), VZ_OK);
  vz_frame frame{VZ_FORMAT_I420, 32, 24, VZ_ROTATE_0,
                 {sent.data(), sent.data() + 32 * 24, sent.data() + 32 * 30},
                 {32, 16, 16}};
  ASSERT_EQ(vz_draw_frame(view, kCam, 3, 1, &frame), VZ_OK);
  // Each row is 192 bytes of pixels and 8 of padding. The 0xAB filling shows whether the snapshot
  // writes past a row's end.
  std::vector<std::uint8_t> pixels((48 * 4 + 8) * 32, 0xAB);
  fake::ClearJournal();
  ASSERT_EQ(vz_snapshot(view, pixels.data(), 48 * 4 + 8, 48, 32), VZ_OK);
  EXPECT_EQ(fake::CountOf("Present"), 0u) << "the window does not change";
  // Pixels are stored as blue, green, red, alpha, so the channels are read in reverse. Point (10,
  // 6) is (2, 2) inside the picture, well within the red quadrant.
  const auto at = [&](int x, int y) {
    const std::uint8_t* p = &pixels[y * (48 * 4 + 8) + x * 4];
    return Rgb{p[2], p[1], p[0]};
  };
  EXPECT_EQ(at(0, 0).r, 0x20);
  EXPECT_EQ(at(0, 0).g, 0x40);
  EXPECT_EQ(at(0, 0).b, 0x60);
  EXPECT_EQ(pixels[3], 255);
  const Rgb red = Bt601(81, 90, 240);
  EXPECT_NEAR(at(10, 6).r, red.r, 2);
  EXPECT_NEAR(at(10, 6).g, red.g, 2);
  EXPECT_NEAR(at(10, 6).b, red.b, 2);
  EXPECT_EQ(pixels[48 * 4], 0xAB) << "nothing between the rows' ends";
  vz_stats stats{};
  stats.struct_size = sizeof stats;
  ASSERT_EQ(vz_get_stats(view, &stats), VZ_OK);
  EXPECT_EQ(stats.passes, 1u) << "a snapshot is no pass";
  // The errors, in their order.
  EXPECT_EQ(vz_snapshot(view, nullptr, 192, 48, 32), VZ_ERROR_NULL_ARGUMENT);
  // One byte short of 48 * 4. The next call has a stride of the right magnitude for one pixel but
  // a negative sign, and is refused as well.
  EXPECT_EQ(vz_snapshot(view, pixels.data(), 191, 48, 32), VZ_ERROR_BAD_STRIDE);
  EXPECT_EQ(vz_snapshot(view, pixels.data(), -4, 1, 1), VZ_ERROR_BAD_STRIDE);
  EXPECT_EQ(vz_snapshot(view, pixels.data(), 192, 0, 32), VZ_ERROR_BAD_SIZE);
  // The stride fits 641 pixels, so the width alone is at fault. The limits met here are 640 and
  // 480, well below the back buffer's size.
  EXPECT_EQ(vz_snapshot(view, pixels.data(), 4 * 641, 641, 1), VZ_ERROR_BAD_SIZE);
  EXPECT_EQ(vz_snapshot(view, pixels.data(), 192, 48, 481), VZ_ERROR_BAD_SIZE);
  fake::QueueCooperativeLevel(D3DERR_DEVICELOST);
  EXPECT_EQ(vz_snapshot(view, pixels.data(), 192, 48, 32), VZ_ERROR_NO_DEVICE);
  fake::CloseWindow(window);
  EXPECT_EQ(vz_snapshot(view, pixels.data(), 192, 48, 32), VZ_ERROR_NO_WINDOW);
}

}  // namespace

namespace {

TEST_F(CShaderPathTest, APictureLargerThanTheTexturesGoesToTheSurfacePathInAuto) {
  // Set before the first frame, so that the device is made with this limit. The first picture, 64
  // x 48, just fits; the second is too wide as sent and would be too tall once turned.
  fake::SetMaxTextureSize(64, 64);
  AddCam();
  StridedFrame small = MakeI420(64, 48, 0);
  ASSERT_EQ(vz_draw_frame(view, kCam, 3, 1, &small.frame), VZ_OK);
  ASSERT_EQ(DrawPath(view), VZ_PATH_SHADER);
  // Past the device's largest texture: nothing drawn now, and the next
  // call draws it with surfaces.
  StridedFrame large = MakeI420(128, 64, 0, VZ_ROTATE_90);
  fake::SetMilliseconds(11000);
  // The refused frame is not lost. It is kept, and the refresh below draws it from there with
  // surfaces, turned to 64 x 128.
  EXPECT_EQ(vz_draw_frame(view, kCam, 3, 1, &large.frame), VZ_ERROR_NO_DEVICE);
  fake::ClearJournal();
  EXPECT_EQ(vz_refresh(view), VZ_OK);
  EXPECT_EQ(DrawPath(view), VZ_PATH_SURFACE);
  EXPECT_EQ(fake::CountOf("StretchRect"), 1u);
  EXPECT_EQ(Registry().entries()[0].surface_width, 64u);
  EXPECT_EQ(Registry().entries()[0].surface_height, 128u);
  // Asked for the shader path only, such a picture is not drawn: the calls
  // say so.
  ASSERT_EQ(vz_set_draw_path(view, VZ_PATH_SHADER), VZ_OK);
  fake::SetMilliseconds(12000);
  // With the shader path asked for there is no falling back: the frame gets an error while the
  // device stays a shader one.
  EXPECT_EQ(vz_draw_frame(view, kCam, 3, 1, &large.frame), VZ_ERROR_NO_DEVICE);
  EXPECT_EQ(DrawPath(view), VZ_PATH_SHADER);
}

TEST_F(CShaderPathTest, TheAutomaticMatrixFollowsThePictureAsSentAfterARoundTrip) {
  // 1024 x 576 as sent is BT.601; turned it is 576 x 1024, which the rule
  // would call BT.709.
  AddCam();
  StridedFrame frame = MakeI420(1024, 576, 0, VZ_ROTATE_90);
  ASSERT_EQ(vz_draw_frame(view, kCam, 3, 1, &frame.frame), VZ_OK);
  // The change turns the kept copy to 576 x 1024. The size as sent has to be remembered beside it,
  // because the copy no longer shows it when the shader path picks its matrix again.
  ASSERT_EQ(vz_set_draw_path(view, VZ_PATH_SURFACE), VZ_OK);
  ASSERT_EQ(vz_refresh(view), VZ_OK);
  ASSERT_EQ(vz_set_draw_path(view, VZ_PATH_SHADER), VZ_OK);
  fake::ClearJournal();
  ASSERT_EQ(vz_refresh(view), VZ_OK);
  ASSERT_EQ(fake::Draws().size(), 1u);
  const quillon::av::ShaderConstants bt601 = quillon::av::YuvToRgbConstants(
      quillon::av::YuvMatrix::kBt601, quillon::av::YuvRange::kLimited);
  // Index 9 is register 2, component 1, in the layout that the colour test above compares whole.
  EXPECT_FLOAT_EQ(fake::Draws()[0].constants[4 * 2 + 1], bt601.c[2][1]);
}

}  // namespace
