// The fake's reference rasteriser draws what Direct3D 9 draws: pixel centres
// at integer points, bilinear samples with texel centres at (i + 0.5) / size
// and clamp addressing, texture coordinates that follow the quad's corners,
// the shader's matrix and offsets, and culling by the strip's winding. Tests
// of the shader path compare pictures with it, so its maths is pinned here
// with values worked out by hand.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "d3d/shaders/yuv_shaders.h"
#include "fake_platform.h"

namespace {

using quillon::av::kI420ToRgbShader;
using quillon::av::kNv12ToRgbShader;

constexpr UINT kWidth = 8;
constexpr UINT kHeight = 8;
constexpr D3DCOLOR kBackground = 0xFF123456u;
constexpr DWORD kCullClockwise = 2;  // D3DCULL_CW
// The U and V of the pictures drawn with rgb = yuv: their green and blue.
constexpr std::uint8_t kU = 30;
constexpr std::uint8_t kV = 90;

struct TexCoord {
  float u;
  float v;
};
// Texture coordinates at the quad's top-left, top-right, bottom-left and
// bottom-right corners.
using Corners = std::array<TexCoord, 4>;
constexpr Corners kUpright = {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}};

// rgb = (Y, U, V): the picture shows the samples themselves.
constexpr float kIdentity[16] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
// BT.601 studio range, as in yuv_shaders.h.
constexpr float kBt601[16] = {-16 / 255.0f, -128 / 255.0f, -128 / 255.0f, 0,
                              1.164f, 0, 1.596f, 0,
                              1.164f, -0.392f, -0.813f, 0,
                              1.164f, 2.017f, 0, 0};

class FakeRasteriserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    fake::EnableShaderDevice();
    HWND window = fake::NewWindow(kWidth, kHeight);
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = kWidth;
    parameters.BackBufferHeight = kHeight;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = window;
    parameters.Windowed = TRUE;
    ASSERT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                 D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device_),
              D3D_OK);
    ASSERT_EQ(device_->CreatePixelShader(kI420ToRgbShader, &i420_), D3D_OK);
    ASSERT_EQ(device_->CreatePixelShader(kNv12ToRgbShader, &nv12_), D3D_OK);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0), D3D_OK);
  }
  void TearDown() override {
    for (IDirect3DTexture9* texture : textures_) texture->Release();
    if (i420_ != nullptr) i420_->Release();
    if (nv12_ != nullptr) nv12_->Release();
    if (device_ != nullptr) device_->Release();
    if (d3d_ != nullptr) d3d_->Release();
    EXPECT_TRUE(fake::AllGuardsIntact());
    EXPECT_EQ(fake::LiveCount(), 0u);
  }

  // A dynamic texture of width x height holding `texels` (rows, packed).
  IDirect3DTexture9* Texture(UINT width, UINT height, D3DFORMAT format,
                             const std::vector<std::uint8_t>& texels) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device_->CreateTexture(width, height, 1, D3DUSAGE_DYNAMIC, format,
                                     D3DPOOL_DEFAULT, &texture, nullptr),
              D3D_OK);
    if (texture == nullptr) return nullptr;
    textures_.push_back(texture);
    const std::size_t row = texels.size() / height;
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD), D3D_OK);
    for (UINT y = 0; y < height; ++y) {
      std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch,
                  texels.data() + y * row, row);
    }
    texture->UnlockRect(0);
    return texture;
  }
  IDirect3DTexture9* Plane(UINT width, UINT height, const std::vector<std::uint8_t>& texels) {
    return Texture(width, height, D3DFMT_L8, texels);
  }

  // The shader, its planes on samplers 0.. (bilinear, clamped), the
  // constants and the FVF, as the shader path sets them.
  void Bind(IDirect3DPixelShader9* shader, const std::vector<IDirect3DTexture9*>& planes,
            const float* constants = kIdentity) {
    device_->SetPixelShader(shader);
    device_->SetPixelShaderConstantF(0, constants, 4);
    for (DWORD sampler = 0; sampler < planes.size(); ++sampler) {
      device_->SetTexture(sampler, planes[sampler]);
      device_->SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
      device_->SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
      device_->SetSamplerState(sampler, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
      device_->SetSamplerState(sampler, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    }
    device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
  }
  // A Y plane with U = kU and V = kV everywhere, drawn with rgb = yuv.
  void BindLuma(IDirect3DTexture9* luma) {
    Bind(i420_, {luma, Plane(1, 1, {kU}), Plane(1, 1, {kV})});
  }

  // One strip over the rectangle, in clockwise order (top-left, top-right,
  // bottom-left, bottom-right) or else counter-clockwise.
  void DrawQuad(float left, float top, float right, float bottom, const Corners& corners,
                bool clockwise = true) {
    struct Vertex {
      float x, y, z, rhw, u, v;
    };
    const Vertex tl{left, top, 0, 1, corners[0].u, corners[0].v};
    const Vertex tr{right, top, 0, 1, corners[1].u, corners[1].v};
    const Vertex bl{left, bottom, 0, 1, corners[2].u, corners[2].v};
    const Vertex br{right, bottom, 0, 1, corners[3].u, corners[3].v};
    const Vertex strip[4] = {tl, clockwise ? tr : bl, clockwise ? bl : tr, br};
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(Vertex)), D3D_OK);
    device_->EndScene();
  }

  // The back buffer's rows: "." for the background, the red byte (Y) where
  // green and blue are kU and kV, else the whole colour.
  std::string Picture() {
    std::string text;
    for (UINT y = 0; y < kHeight; ++y) {
      for (UINT x = 0; x < kWidth; ++x) {
        const D3DCOLOR pixel = fake::BackBufferPixelAt(x, y);
        char cell[16];
        if (pixel == kBackground) {
          std::snprintf(cell, sizeof cell, "%4s", ".");
        } else if ((pixel & 0xFF00FFFFu) == (0xFF000000u | kU << 8 | kV)) {
          std::snprintf(cell, sizeof cell, "%4u", (pixel >> 16) & 0xFFu);
        } else {
          std::snprintf(cell, sizeof cell, " #%08x", pixel);
        }
        text += cell;
      }
      text += "\n";
    }
    return text;
  }

  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
  IDirect3DPixelShader9* i420_ = nullptr;
  IDirect3DPixelShader9* nv12_ = nullptr;
  std::vector<IDirect3DTexture9*> textures_;
};

// A 2 x 2 plane magnified onto 4 x 4 pixels at (1, 1). With the quad half a
// pixel up and left, pixel k of 4 samples at texel (k - 1.5) / 2: weights
// (1, 0), (.75, .25), (.25, .75), (0, 1). Without that offset it samples at
// (k - 1) / 2: (1, 0), (1, 0), (.5, .5), (0, 1), the picture half a pixel
// off. Texels: 0 200 / 100 40.
TEST_F(FakeRasteriserTest, AMagnifiedPlaneBlendsItsNeighbouringTexels) {
  struct Case {
    const char* name;
    float offset;
    const char* picture;
  };
  const Case cases[] = {
      {"corners half a pixel up and left", -0.5f,
       "   .   .   .   .   .   .   .   .\n"
       "   .   0  50 150 200   .   .   .\n"
       "   .  25  59 126 160   .   .   .\n"
       "   .  75  76  79  80   .   .   .\n"
       "   . 100  85  55  40   .   .   .\n"
       "   .   .   .   .   .   .   .   .\n"
       "   .   .   .   .   .   .   .   .\n"
       "   .   .   .   .   .   .   .   .\n"},
      {"corners on pixel edges", 0.0f,
       "   .   .   .   .   .   .   .   .\n"
       "   .   0   0 100 200   .   .   .\n"
       "   .   0   0 100 200   .   .   .\n"
       "   .  50  50  85 120   .   .   .\n"
       "   . 100 100  70  40   .   .   .\n"
       "   .   .   .   .   .   .   .   .\n"
       "   .   .   .   .   .   .   .   .\n"
       "   .   .   .   .   .   .   .   .\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
    BindLuma(Plane(2, 2, {0, 200, 100, 40}));
    DrawQuad(1 + c.offset, 1 + c.offset, 5 + c.offset, 5 + c.offset, kUpright);
    EXPECT_EQ(Picture(), c.picture);
  }
}

// A 3 x 2 plane mapped one to one, its corners' coordinates turned: every
// pixel centre falls on a texel centre, so the picture is the plane turned.
// Texels: 10 20 30 / 40 50 60.
TEST_F(FakeRasteriserTest, TextureCoordinatesFollowTheCorners) {
  struct Case {
    const char* name;
    UINT width;  // of the quad, in pixels
    UINT height;
    Corners corners;
    const char* picture;
  };
  const char* const kEmptyRows = "   .   .   .   .   .   .   .   .\n";
  const Case cases[] = {
      {"upright", 3, 2, kUpright,
       "  10  20  30   .   .   .   .   .\n"
       "  40  50  60   .   .   .   .   .\n"},
      {"mirrored", 3, 2, {{{1, 0}, {0, 0}, {1, 1}, {0, 1}}},
       "  30  20  10   .   .   .   .   .\n"
       "  60  50  40   .   .   .   .   .\n"},
      {"turned 180", 3, 2, {{{1, 1}, {0, 1}, {1, 0}, {0, 0}}},
       "  60  50  40   .   .   .   .   .\n"
       "  30  20  10   .   .   .   .   .\n"},
      {"turned 90 clockwise", 2, 3, {{{0, 1}, {0, 0}, {1, 1}, {1, 0}}},
       "  40  10   .   .   .   .   .   .\n"
       "  50  20   .   .   .   .   .   .\n"
       "  60  30   .   .   .   .   .   .\n"},
      {"turned 90 counter-clockwise", 2, 3, {{{1, 0}, {1, 1}, {0, 0}, {0, 1}}},
       "  30  60   .   .   .   .   .   .\n"
       "  20  50   .   .   .   .   .   .\n"
       "  10  40   .   .   .   .   .   .\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
    BindLuma(Plane(3, 2, {10, 20, 30, 40, 50, 60}));
    DrawQuad(-0.5f, -0.5f, c.width - 0.5f, c.height - 0.5f, c.corners);
    std::string expected = c.picture;
    for (UINT row = c.height; row < kHeight; ++row) expected += kEmptyRows;
    EXPECT_EQ(Picture(), expected);
  }
}

// u from -1 to 2 across 8 pixels of a 2 x 1 plane (0, 200): pixel k samples
// at texel 3 (k + 0.5) / 4 - 2.5, and texels beyond the edges read as the
// edge texels (wrapping would blend 0 and 200 at pixels 0..2 and 5..7).
TEST_F(FakeRasteriserTest, CoordinatesBeyondTheEdgesReadTheEdgeTexels) {
  BindLuma(Plane(2, 1, {0, 200}));
  DrawQuad(-0.5f, -0.5f, 7.5f, 0.5f, {{{-1, 0}, {2, 0}, {-1, 1}, {2, 1}}});
  EXPECT_EQ(Picture().substr(0, 33), "   0   0   0  25 175 200 200 200\n");
}

// The shaders' arithmetic with the BT.601 constants on solid planes: c0 is
// added to the samples, c1..c3 are the rows, results saturate; NV12's A8L8
// plane holds U in L (its first byte) and V in A.
// (100, 150, 100): 1.164 * 84 = 97.776; R = 97.776 - 1.596 * 28 = 53.09,
// G = 97.776 - 0.392 * 22 + 0.813 * 28 = 111.92, B = 97.776 + 2.017 * 22 =
// 142.15. (81, 90, 240): R = 254.41, G = -0.50, B = -0.99.
// (255, 128, 128): 1.164 * 239 = 278.2 for all three.
TEST_F(FakeRasteriserTest, ShadersApplyTheMatrixToTheOffsetSamples) {
  struct Case {
    bool nv12;
    std::uint8_t y, u, v;
    D3DCOLOR rgb;
  };
  const Case cases[] = {
      {false, 100, 150, 100, 0xFF35708Eu}, {true, 100, 150, 100, 0xFF35708Eu},
      {false, 81, 90, 240, 0xFFFE0000u},   {true, 81, 90, 240, 0xFFFE0000u},
      {false, 255, 128, 128, 0xFFFFFFFFu}, {true, 255, 128, 128, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.nv12 ? "NV12 " : "I420 ") + std::to_string(c.y) + "," +
                 std::to_string(c.u) + "," + std::to_string(c.v));
    if (c.nv12) {
      Bind(nv12_, {Plane(2, 2, std::vector<std::uint8_t>(4, c.y)),
                   Texture(1, 1, D3DFMT_A8L8, {c.u, c.v})},
           kBt601);
    } else {
      Bind(i420_, {Plane(2, 2, std::vector<std::uint8_t>(4, c.y)), Plane(1, 1, {c.u}),
                   Plane(1, 1, {c.v})},
           kBt601);
    }
    DrawQuad(1.5f, 2.5f, 3.5f, 4.5f, kUpright);
    EXPECT_EQ(fake::BackBufferPixelAt(2, 3), c.rgb);
    EXPECT_EQ(fake::BackBufferPixelAt(3, 4), c.rgb);
    EXPECT_EQ(fake::BackBufferPixelAt(1, 3), kBackground);
    EXPECT_EQ(fake::BackBufferPixelAt(4, 4), kBackground);
  }
}

// Triangles that Direct3D culls draw nothing: counter-clockwise ones unless
// D3DRS_CULLMODE says otherwise.
TEST_F(FakeRasteriserTest, CullingFollowsTheStripsWinding) {
  struct Case {
    const char* name;
    DWORD cull_mode;  // 0: never set
    bool clockwise;
    bool drawn;
  };
  const Case cases[] = {
      {"clockwise, default culling", 0, true, true},
      {"counter-clockwise, default culling", 0, false, false},
      {"counter-clockwise, no culling", D3DCULL_NONE, false, true},
      {"clockwise, clockwise culled", kCullClockwise, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
    if (c.cull_mode != 0) device_->SetRenderState(D3DRS_CULLMODE, c.cull_mode);
    BindLuma(Plane(1, 1, {77}));
    DrawQuad(-0.5f, -0.5f, 1.5f, 1.5f, kUpright, c.clockwise);
    for (UINT y = 0; y < 2; ++y) {
      for (UINT x = 0; x < 2; ++x) {
        // Y 77, U 30, V 90.
        EXPECT_EQ(fake::BackBufferPixelAt(x, y), c.drawn ? 0xFF4D1E5Au : kBackground)
            << x << "," << y;
      }
    }
  }
}

// A draw whose samplers keep Direct3D's defaults (point filter, wrapping) is
// not one the fake can draw: it is recorded as such and leaves the pixels.
TEST_F(FakeRasteriserTest, ADrawOutsideTheConfigurationIsRecordedButNotDrawn) {
  device_->SetPixelShader(i420_);
  device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
  for (DWORD sampler = 0; sampler < 3; ++sampler) {
    device_->SetTexture(sampler, Plane(1, 1, {200}));
  }
  fake::ClearJournal();
  DrawQuad(-0.5f, -0.5f, 1.5f, 1.5f, kUpright);
  ASSERT_EQ(fake::Draws().size(), 1u);
  EXPECT_FALSE(fake::Draws()[0].rasterised);
  EXPECT_NE(fake::Draws()[0].not_rasterised_because.find("sampler"), std::string::npos)
      << fake::Draws()[0].not_rasterised_because;
  EXPECT_EQ(fake::BackBufferPixelAt(0, 0), kBackground);
}

}  // namespace
