// Measures which bytes of a YV12 surface the platform's conversion reads,
// with Direct3D 9 alone (no library): the even chroma rows hold red's U and
// V, the odd rows blue's, and every row's padding 0 (green when read). The
// surface is copied 1:1 onto a render target with point sampling, read back,
// and each pixel classified: R, B, or G where padding was read.
//
// Prints, per width, a line "width W pitch P even ROW odd ROW" (the first
// even and odd chroma rows as classified).
//
// Then the heights: a picture of one colour (Y 150, U 100, V 170), 16 wide
// and 2 to 16, 88 or 90 rows high, copied 1:1 with linear filtering (as the
// library's StretchRect does), each row compared with the middle of the
// same colour 120 rows high. Prints per height "height H tinted N ROWS",
// ROWS being each tinted row as " row:U/V", the U and V it shows (read back
// as full-range BT.601); nothing after N when it is 0.
//
// Last "result ok" when every width that is a multiple of 4 and every height
// that is a multiple of 4 from 8 up reads exactly (the controls), or "result
// wrong ..." otherwise. Exit code 0 when it could measure.
#include <windows.h>

#include <d3d9.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam,
                            LPARAM lparam) {
  return DefWindowProcA(window, message, wparam, lparam);
}

constexpr int kHeight = 120;
constexpr unsigned char kRedU = 90, kRedV = 240, kBlueU = 240, kBlueV = 110;
constexpr unsigned char kFlatY = 150, kFlatU = 100, kFlatV = 170;
constexpr int kFlatWidth = 16;

// One chroma row's classification, read at output row `y`.
std::string ClassifyRow(const D3DLOCKED_RECT& pixels, int y, int width) {
  std::string row;
  for (int x = 0; x < width; ++x) {
    const auto* p = static_cast<const unsigned char*>(pixels.pBits) +
                    y * pixels.Pitch + x * 4;
    const int b = p[0], g = p[1], r = p[2];
    row += r > g && r > b ? 'R' : b > r && b > g ? 'B' : g > r && g > b ? 'G' : '?';
  }
  return row;
}

// The colour of pixel (x, y) of a locked X8R8G8B8 picture, as B, G, R.
const unsigned char* PixelAt(const D3DLOCKED_RECT& pixels, int x, int y) {
  return static_cast<const unsigned char*>(pixels.pBits) + y * pixels.Pitch +
         x * 4;
}

// A YV12 picture of one colour, kFlatWidth x height, copied 1:1 onto a
// render target with linear filtering; writes each row's middle pixel (B, G,
// R) into `rows`. False when a surface could not be made or locked.
bool DrawFlat(IDirect3DDevice9* device, int height, unsigned char (*rows)[3]) {
  const auto yv12 = static_cast<D3DFORMAT>(MAKEFOURCC('Y', 'V', '1', '2'));
  IDirect3DSurface9* surface = nullptr;
  IDirect3DSurface9* target = nullptr;
  IDirect3DSurface9* copy = nullptr;
  bool made =
      SUCCEEDED(device->CreateOffscreenPlainSurface(
          kFlatWidth, height, yv12, D3DPOOL_DEFAULT, &surface, nullptr)) &&
      SUCCEEDED(device->CreateRenderTarget(kFlatWidth, height, D3DFMT_X8R8G8B8,
                                           D3DMULTISAMPLE_NONE, 0, FALSE,
                                           &target, nullptr)) &&
      SUCCEEDED(device->CreateOffscreenPlainSurface(
          kFlatWidth, height, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
          nullptr));
  D3DLOCKED_RECT locked{};
  made = made && SUCCEEDED(surface->LockRect(&locked, nullptr, 0));
  if (made) {
    auto* bytes = static_cast<unsigned char*>(locked.pBits);
    const size_t plane = static_cast<size_t>(locked.Pitch) * height;
    // Direct3D 9's layout: V a quarter of the luma's bytes after it, U next.
    std::memset(bytes, kFlatY, plane);
    std::memset(bytes + plane, kFlatV, plane / 4);
    std::memset(bytes + plane + plane / 4, kFlatU, plane / 4);
    surface->UnlockRect();
    device->StretchRect(surface, nullptr, target, nullptr, D3DTEXF_LINEAR);
    device->GetRenderTargetData(target, copy);
    D3DLOCKED_RECT read{};
    made = SUCCEEDED(copy->LockRect(&read, nullptr, D3DLOCK_READONLY));
    for (int y = 0; made && y < height; ++y) {
      std::memcpy(rows[y], PixelAt(read, kFlatWidth / 2, y), 3);
    }
    if (made) copy->UnlockRect();
  }
  if (copy != nullptr) copy->Release();
  if (target != nullptr) target->Release();
  if (surface != nullptr) surface->Release();
  return made;
}

// " row:U/V": the U and V a pixel of this colour shows, full-range BT.601.
std::string ShownChroma(int row, const unsigned char* bgr) {
  const double b = bgr[0], g = bgr[1], r = bgr[2];
  const double y = 0.299 * r + 0.587 * g + 0.114 * b;
  const int u = static_cast<int>((b - y) / 1.772 + 128.5);
  const int v = static_cast<int>((r - y) / 1.402 + 128.5);
  return " " + std::to_string(row) + ":" + std::to_string(u) + "/" +
         std::to_string(v);
}

}  // namespace

int main() {
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.lpszClassName = "yv12-layout-probe";
  RegisterClassA(&window_class);
  HWND window = CreateWindowExA(0, window_class.lpszClassName, "probe", WS_POPUP,
                                0, 0, 64, 64, nullptr, nullptr,
                                window_class.hInstance, nullptr);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (window == nullptr || d3d == nullptr) {
    std::printf("result no window or no Direct3D 9\n");
    return 1;
  }
  D3DPRESENT_PARAMETERS parameters{};
  parameters.Windowed = TRUE;
  parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
  parameters.BackBufferFormat = D3DFMT_UNKNOWN;
  parameters.hDeviceWindow = window;
  IDirect3DDevice9* device = nullptr;
  if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                               D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                               &parameters, &device))) {
    std::printf("result no device\n");
    return 1;
  }
  const auto yv12 = static_cast<D3DFORMAT>(MAKEFOURCC('Y', 'V', '1', '2'));
  std::string wrong;
  for (int width = 2; width <= 24; width += 2) {
    IDirect3DSurface9* surface = nullptr;
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* copy = nullptr;
    if (FAILED(device->CreateOffscreenPlainSurface(width, kHeight, yv12,
                                                   D3DPOOL_DEFAULT, &surface,
                                                   nullptr)) ||
        FAILED(device->CreateRenderTarget(width, kHeight, D3DFMT_X8R8G8B8,
                                          D3DMULTISAMPLE_NONE, 0, FALSE,
                                          &target, nullptr)) ||
        FAILED(device->CreateOffscreenPlainSurface(width, kHeight,
                                                   D3DFMT_X8R8G8B8,
                                                   D3DPOOL_SYSTEMMEM, &copy,
                                                   nullptr))) {
      std::printf("result no surfaces for width %d\n", width);
      return 1;
    }
    D3DLOCKED_RECT locked{};
    surface->LockRect(&locked, nullptr, 0);
    auto* bytes = static_cast<unsigned char*>(locked.pBits);
    const int pitch = locked.Pitch;
    std::memset(bytes, 0, static_cast<size_t>(pitch) * kHeight * 3 / 2);
    for (int y = 0; y < kHeight; ++y) std::memset(bytes + y * pitch, 100, width);
    // Direct3D 9's layout: V, then U, each row at half the pitch.
    unsigned char* v = bytes + pitch * kHeight;
    unsigned char* u = v + pitch * kHeight / 4;
    for (int y = 0; y < kHeight / 2; ++y) {
      std::memset(v + y * (pitch / 2), y % 2 != 0 ? kBlueV : kRedV, width / 2);
      std::memset(u + y * (pitch / 2), y % 2 != 0 ? kBlueU : kRedU, width / 2);
    }
    surface->UnlockRect();
    device->StretchRect(surface, nullptr, target, nullptr, D3DTEXF_POINT);
    device->GetRenderTargetData(target, copy);
    D3DLOCKED_RECT read{};
    copy->LockRect(&read, nullptr, D3DLOCK_READONLY);
    const std::string even = ClassifyRow(read, 0, width);
    const std::string odd = ClassifyRow(read, 2, width);
    copy->UnlockRect();
    std::printf("width %d pitch %d even %s odd %s\n", width, pitch,
                even.c_str(), odd.c_str());
    if (width % 4 == 0 && (even != std::string(width, 'R') ||
                           odd != std::string(width, 'B'))) {
      wrong += " width " + std::to_string(width);
    }
    copy->Release();
    target->Release();
    surface->Release();
  }
  // The colour as the middle of a tall picture shows it.
  unsigned char rows[kHeight][3];
  if (!DrawFlat(device, kHeight, rows)) {
    std::printf("result no surfaces for height %d\n", kHeight);
    return 1;
  }
  unsigned char reference[3];
  std::memcpy(reference, rows[kHeight / 2], 3);
  for (int height : {2, 4, 6, 8, 10, 12, 14, 16, 88, 90}) {
    if (!DrawFlat(device, height, rows)) {
      std::printf("result no surfaces for height %d\n", height);
      return 1;
    }
    int tinted = 0;
    std::string shown;
    for (int y = 0; y < height; ++y) {
      bool same = true;
      for (int c = 0; c < 3; ++c) {
        same = same && std::abs(rows[y][c] - reference[c]) <= 3;
      }
      if (!same) {
        ++tinted;
        shown += ShownChroma(y, rows[y]);
      }
    }
    std::printf("height %d tinted %d%s\n", height, tinted, shown.c_str());
    if (height % 4 == 0 && height >= 8 && tinted != 0) {
      wrong += " height " + std::to_string(height);
    }
  }
  device->Release();
  d3d->Release();
  DestroyWindow(window);
  if (wrong.empty()) {
    std::printf("result ok\n");
  } else {
    std::printf("result wrong at%s\n", wrong.c_str());
  }
  return 0;
}
