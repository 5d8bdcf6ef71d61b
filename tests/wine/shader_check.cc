// Proves the pixel shaders' bytes (src/d3d/shaders/yuv_shaders.cc) on the
// real platform, with Direct3D 9 alone (no library):
//  1. D3DAssemble of d3dcompiler_43.dll and d3dcompiler_47.dll, loaded at
//     run time, assembles each shader's text again; its tokens are compared
//     with ours one by one (comment tokens, which it may add, are skipped).
//  2. CreatePixelShader takes our tokens.
//  3. Each shader draws a window-sized quad (pre-transformed vertices, one
//     texture coordinate set) from planes of colour blocks, sampled
//     bilinearly, with the BT.601 studio-range constants (and, for I420,
//     BT.709 full range); the centre of every block is read back and
//     compared with the textbook formula, within 2 per channel. The NV12
//     case fills its A8L8 texture with the bytes U, V, U, V..., so it also
//     shows that L is U and A is V.
//
// Prints a line per check and ends with "result ok" or "result wrong";
// exit code 0 only for "result ok".
#include <windows.h>

#include <d3d9.h>
#include <d3dcompiler.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "d3d/shaders/yuv_shaders.h"
#include "platform/com_ref.h"

namespace {

using quillon::av::ComRef;

typedef HRESULT(WINAPI* AssembleFunction)(LPCVOID data, SIZE_T size, LPCSTR file_name,
                                          const D3D_SHADER_MACRO* defines,
                                          ID3DInclude* include, UINT flags,
                                          ID3DBlob** shader, ID3DBlob** errors);

struct Shader {
  const char* name;
  const DWORD* tokens;
  std::size_t count;
  const char* text;
};

const Shader kShaders[] = {
    {"i420", quillon::av::kI420ToRgbShader, quillon::av::kI420ToRgbShaderTokens,
     quillon::av::kI420ToRgbShaderText},
    {"nv12", quillon::av::kNv12ToRgbShader, quillon::av::kNv12ToRgbShaderTokens,
     quillon::av::kNv12ToRgbShaderText},
};

bool all_ok = true;

void Check(bool ok) { all_ok = all_ok && ok; }

// The tokens without comment tokens (opcode 0xFFFE, length in bits 16-30).
std::vector<DWORD> WithoutComments(const DWORD* tokens, std::size_t count, int* comments) {
  std::vector<DWORD> out;
  for (std::size_t i = 0; i < count; ++i) {
    if ((tokens[i] & 0xFFFF) == 0xFFFE && i > 0) {
      const std::size_t length = (tokens[i] >> 16) & 0x7FFF;
      ++*comments;
      i += length;
      continue;
    }
    out.push_back(tokens[i]);
  }
  return out;
}

void CompareWithAssembler(const char* dll) {
  HMODULE module = LoadLibraryA(dll);
  const auto assemble = module == nullptr ? nullptr
                                          : reinterpret_cast<AssembleFunction>(
                                                reinterpret_cast<void*>(
                                                    GetProcAddress(module, "D3DAssemble")));
  if (assemble == nullptr) {
    std::printf("d3dassemble %s: not available\n", dll);
    Check(false);
    return;
  }
  for (const Shader& shader : kShaders) {
    ComRef<ID3DBlob> blob;
    ComRef<ID3DBlob> errors;
    const HRESULT hr = assemble(shader.text, std::strlen(shader.text), shader.name, nullptr,
                                nullptr, 0, blob.GetAddressOf(), errors.GetAddressOf());
    if (FAILED(hr) || !blob) {
      std::printf("d3dassemble %s %s: failed 0x%08lx %s\n", dll, shader.name,
                  static_cast<unsigned long>(hr),
                  errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
      Check(false);
      continue;
    }
    int comments = 0;
    const std::vector<DWORD> theirs =
        WithoutComments(static_cast<const DWORD*>(blob->GetBufferPointer()),
                        blob->GetBufferSize() / sizeof(DWORD), &comments);
    std::size_t differ = 0;
    while (differ < theirs.size() && differ < shader.count &&
           theirs[differ] == shader.tokens[differ]) {
      ++differ;
    }
    if (differ == theirs.size() && differ == shader.count) {
      std::printf("d3dassemble %s %s: same %zu tokens (%d comment blocks skipped)\n", dll,
                  shader.name, shader.count, comments);
    } else {
      std::printf("d3dassemble %s %s: differ at token %zu: ours 0x%08lx, theirs 0x%08lx "
                  "(%zu and %zu tokens)\n",
                  dll, shader.name, differ,
                  differ < shader.count ? static_cast<unsigned long>(shader.tokens[differ]) : 0ul,
                  differ < theirs.size() ? static_cast<unsigned long>(theirs[differ]) : 0ul,
                  shader.count, theirs.size());
      // Every differing position, up to ten.
      int shown = 0;
      for (std::size_t i = differ; i < std::max(theirs.size(), shader.count) && shown < 10;
           ++i) {
        const unsigned long ours = i < shader.count ? shader.tokens[i] : 0ul;
        const unsigned long their = i < theirs.size() ? theirs[i] : 0ul;
        if (ours == their) continue;
        std::printf("  token %zu: ours 0x%08lx, theirs 0x%08lx\n", i, ours, their);
        ++shown;
      }
      Check(false);
    }
  }
}

// ---- Drawing -------------------------------------------------------------

struct Yuv {
  int y, u, v;
};
struct Rgb {
  int r, g, b;
};

// Studio black and white, a grey, the six colour-bar colours and a colour
// whose G comes out below 0 (clamped).
const Yuv kColours[] = {{16, 128, 128}, {235, 128, 128}, {126, 128, 128}, {81, 90, 240},
                        {145, 54, 34},  {41, 240, 110},  {210, 16, 146},  {170, 166, 16},
                        {106, 202, 222}, {60, 100, 180}, {30, 200, 230}};
constexpr int kColourCount = sizeof kColours / sizeof kColours[0];
constexpr int kBlock = 16;  // luma columns per colour (8 chroma columns)
constexpr int kWidth = kBlock * kColourCount;
constexpr int kHeight = 16;

int Clamp(double value) {
  return static_cast<int>(std::lround(std::min(255.0, std::max(0.0, value))));
}

// The textbook equations, written out per standard.
Rgb Bt601Studio(const Yuv& c) {
  const double y = 1.164383 * (c.y - 16), u = c.u - 128, v = c.v - 128;
  return {Clamp(y + 1.596027 * v), Clamp(y - 0.391762 * u - 0.812968 * v),
          Clamp(y + 2.017232 * u)};
}
Rgb Bt709Full(const Yuv& c) {
  const double y = c.y, u = c.u - 128, v = c.v - 128;
  return {Clamp(y + 1.5748 * v), Clamp(y - 0.187324 * u - 0.468124 * v), Clamp(y + 1.8556 * u)};
}

// c0..c3 for a matrix of luma weights kr, kb: offsets, then the rows.
std::vector<float> Constants(double kr, double kb, bool full_range) {
  const double kg = 1.0 - kr - kb;
  const double ys = full_range ? 1.0 : 255.0 / 219.0;
  const double cs = full_range ? 1.0 : 255.0 / 224.0;
  const double y_offset = full_range ? 0.0 : -16.0 / 255.0;
  const double c_offset = -128.0 / 255.0;
  const double rv = 2.0 * (1.0 - kr) * cs, bu = 2.0 * (1.0 - kb) * cs;
  const double gu = -bu * kb / kg, gv = -rv * kr / kg;
  const double rows[4][4] = {{y_offset, c_offset, c_offset, 0.0},
                             {ys, 0.0, rv, 0.0},
                             {ys, gu, gv, 0.0},
                             {ys, bu, 0.0, 0.0}};
  std::vector<float> out;
  for (const auto& row : rows) {
    for (const double value : row) out.push_back(static_cast<float>(value));
  }
  return out;
}

struct Vertex {
  float x, y, z, rhw, u, v;
};

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(window, message, wparam, lparam);
}

// A texture of `format` whose column x (of `width`) holds byte value(x, i)
// for each of its `bytes` bytes per texel, every row alike.
template <typename Value>
ComRef<IDirect3DTexture9> MakePlane(IDirect3DDevice9* device, int width, int height,
                                    D3DFORMAT format, int bytes, Value value) {
  ComRef<IDirect3DTexture9> texture;
  if (FAILED(device->CreateTexture(width, height, 1, 0, format, D3DPOOL_MANAGED,
                                   texture.GetAddressOf(), nullptr))) {
    return {};
  }
  D3DLOCKED_RECT locked{};
  if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) return {};
  for (int row = 0; row < height; ++row) {
    auto* line = static_cast<std::uint8_t*>(locked.pBits) + row * locked.Pitch;
    for (int x = 0; x < width; ++x) {
      for (int i = 0; i < bytes; ++i) line[x * bytes + i] = static_cast<std::uint8_t>(value(x, i));
    }
  }
  texture->UnlockRect(0);
  return texture;
}

class Scene {
 public:
  bool Open() {
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = WindowProc;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.lpszClassName = "shader-check";
    RegisterClassA(&window_class);
    window_ = CreateWindowExA(0, window_class.lpszClassName, "shader check", WS_POPUP, 0, 0,
                              kWidth, kHeight, nullptr, nullptr, window_class.hInstance,
                              nullptr);
    d3d_ = ComRef<IDirect3D9>::Adopt(Direct3DCreate9(D3D_SDK_VERSION));
    if (window_ == nullptr || !d3d_) {
      std::printf("device: no window or no Direct3D 9\n");
      return false;
    }
    D3DCAPS9 caps{};
    d3d_->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
    std::printf("device: pixel shader version %lu.%lu\n",
                static_cast<unsigned long>(D3DSHADER_VERSION_MAJOR(caps.PixelShaderVersion)),
                static_cast<unsigned long>(D3DSHADER_VERSION_MINOR(caps.PixelShaderVersion)));
    for (const D3DFORMAT format : {D3DFMT_L8, D3DFMT_A8L8}) {
      if (FAILED(d3d_->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8,
                                         0, D3DRTYPE_TEXTURE, format))) {
        std::printf("device: texture format %d not supported\n", static_cast<int>(format));
        return false;
      }
    }
    D3DPRESENT_PARAMETERS parameters{};
    parameters.Windowed = TRUE;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.BackBufferFormat = D3DFMT_UNKNOWN;
    parameters.hDeviceWindow = window_;
    if (FAILED(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                                  D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                                  device_.GetAddressOf())) ||
        FAILED(device_->CreateRenderTarget(kWidth, kHeight, D3DFMT_X8R8G8B8,
                                           D3DMULTISAMPLE_NONE, 0, FALSE,
                                           target_.GetAddressOf(), nullptr)) ||
        FAILED(device_->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_X8R8G8B8,
                                                    D3DPOOL_SYSTEMMEM, copy_.GetAddressOf(),
                                                    nullptr))) {
      std::printf("device: no device or render target\n");
      return false;
    }
    return true;
  }

  ~Scene() {
    device_.Reset();
    d3d_.Reset();
    if (window_ != nullptr) DestroyWindow(window_);
  }

  ComRef<IDirect3DPixelShader9> CreateShader(const Shader& shader) {
    ComRef<IDirect3DPixelShader9> made;
    const HRESULT hr = device_->CreatePixelShader(shader.tokens, made.GetAddressOf());
    std::printf("create_pixel_shader %s: %s (0x%08lx)\n", shader.name,
                SUCCEEDED(hr) ? "ok" : "failed", static_cast<unsigned long>(hr));
    Check(SUCCEEDED(hr));
    return made;
  }

  // Draws the quad with `planes` on samplers 0.. and reads the block centres.
  bool Draw(IDirect3DPixelShader9* shader, const std::vector<IDirect3DTexture9*>& planes,
            const std::vector<float>& constants, std::vector<Rgb>* centres) {
    IDirect3DDevice9* d = device_.Get();
    d->SetRenderTarget(0, target_.Get());
    d->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 0, 255), 1.0f, 0);
    if (FAILED(d->BeginScene())) return false;
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    for (DWORD i = 0; i < planes.size(); ++i) {
      d->SetTexture(i, planes[i]);
      d->SetSamplerState(i, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
      d->SetSamplerState(i, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
      d->SetSamplerState(i, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
      d->SetSamplerState(i, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
      d->SetSamplerState(i, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    }
    d->SetPixelShader(shader);
    d->SetPixelShaderConstantF(0, constants.data(), 4);
    d->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    // Pixel centres fall on texel centres of the luma plane: the quad's
    // edges are half a pixel up and left of the pixel grid.
    const float left = -0.5f, top = -0.5f, right = kWidth - 0.5f, bottom = kHeight - 0.5f;
    const Vertex quad[4] = {{left, top, 0.0f, 1.0f, 0.0f, 0.0f},
                            {right, top, 0.0f, 1.0f, 1.0f, 0.0f},
                            {left, bottom, 0.0f, 1.0f, 0.0f, 1.0f},
                            {right, bottom, 0.0f, 1.0f, 1.0f, 1.0f}};
    const HRESULT drawn = d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
    d->EndScene();
    d->SetPixelShader(nullptr);
    for (DWORD i = 0; i < planes.size(); ++i) d->SetTexture(i, nullptr);
    if (FAILED(drawn) || FAILED(d->GetRenderTargetData(target_.Get(), copy_.Get()))) {
      return false;
    }
    D3DLOCKED_RECT read{};
    if (FAILED(copy_->LockRect(&read, nullptr, D3DLOCK_READONLY))) return false;
    centres->clear();
    for (int i = 0; i < kColourCount; ++i) {
      const auto* p = static_cast<const std::uint8_t*>(read.pBits) + (kHeight / 2) * read.Pitch +
                      (i * kBlock + kBlock / 2) * 4;
      centres->push_back({p[2], p[1], p[0]});
    }
    copy_->UnlockRect();
    return true;
  }

  IDirect3DDevice9* device() const { return device_.Get(); }

 private:
  HWND window_ = nullptr;
  ComRef<IDirect3D9> d3d_;
  ComRef<IDirect3DDevice9> device_;
  ComRef<IDirect3DSurface9> target_;
  ComRef<IDirect3DSurface9> copy_;
};

void Judge(const char* what, const std::vector<Rgb>& got, Rgb (*expected)(const Yuv&)) {
  int worst = 0;
  for (int i = 0; i < kColourCount; ++i) {
    const Rgb want = expected(kColours[i]);
    const Rgb& have = got[i];
    const int off = std::max({std::abs(have.r - want.r), std::abs(have.g - want.g),
                              std::abs(have.b - want.b)});
    worst = std::max(worst, off);
    std::printf("pixel %s yuv (%3d, %3d, %3d): got (%3d, %3d, %3d) expected (%3d, %3d, %3d) %s\n",
                what, kColours[i].y, kColours[i].u, kColours[i].v, have.r, have.g, have.b,
                want.r, want.g, want.b, off <= 2 ? "ok" : "WRONG");
    Check(off <= 2);
  }
  std::printf("pixels %s: largest difference %d\n", what, worst);
}

void DrawAndJudge() {
  Scene scene;
  if (!scene.Open()) {
    Check(false);
    return;
  }
  IDirect3DDevice9* device = scene.device();
  const int chroma_width = kWidth / 2, chroma_height = kHeight / 2;
  const int chroma_block = kBlock / 2;
  const auto luma = MakePlane(device, kWidth, kHeight, D3DFMT_L8, 1,
                              [](int x, int) { return kColours[x / kBlock].y; });
  const auto u = MakePlane(device, chroma_width, chroma_height, D3DFMT_L8, 1,
                           [&](int x, int) { return kColours[x / chroma_block].u; });
  const auto v = MakePlane(device, chroma_width, chroma_height, D3DFMT_L8, 1,
                           [&](int x, int) { return kColours[x / chroma_block].v; });
  // NV12's chroma: the bytes U, V, U, V... in memory, as A8L8.
  const auto uv = MakePlane(device, chroma_width, chroma_height, D3DFMT_A8L8, 2, [&](int x, int i) {
    return i == 0 ? kColours[x / chroma_block].u : kColours[x / chroma_block].v;
  });
  if (!luma || !u || !v || !uv) {
    std::printf("device: no textures\n");
    Check(false);
    return;
  }
  const auto i420 = scene.CreateShader(kShaders[0]);
  const auto nv12 = scene.CreateShader(kShaders[1]);
  if (!i420 || !nv12) return;
  const std::vector<float> bt601_studio = Constants(0.299, 0.114, false);
  const std::vector<float> bt709_full = Constants(0.2126, 0.0722, true);
  std::vector<Rgb> got;
  const struct {
    const char* what;
    IDirect3DPixelShader9* shader;
    std::vector<IDirect3DTexture9*> planes;
    const std::vector<float>* constants;
    Rgb (*expected)(const Yuv&);
  } kCases[] = {
      {"i420 bt601-studio", i420.Get(), {luma.Get(), u.Get(), v.Get()}, &bt601_studio,
       Bt601Studio},
      {"nv12 bt601-studio", nv12.Get(), {luma.Get(), uv.Get()}, &bt601_studio, Bt601Studio},
      {"i420 bt709-full", i420.Get(), {luma.Get(), u.Get(), v.Get()}, &bt709_full, Bt709Full},
  };
  for (const auto& c : kCases) {
    if (!scene.Draw(c.shader, c.planes, *c.constants, &got)) {
      std::printf("pixels %s: the draw or the read-back failed\n", c.what);
      Check(false);
      continue;
    }
    Judge(c.what, got, c.expected);
  }
}

}  // namespace

int main() {
  CompareWithAssembler("d3dcompiler_43.dll");
  CompareWithAssembler("d3dcompiler_47.dll");
  DrawAndJudge();
  std::printf("result %s\n", all_ok ? "ok" : "wrong");
  return all_ok ? 0 : 1;
}
