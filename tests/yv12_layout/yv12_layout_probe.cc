// Measures which bytes of a YV12 surface the platform's conversion reads,
// with Direct3D 9 alone (no library): the even chroma rows hold red's U and
// V, the odd rows blue's, and every row's padding 0 (green when read). The
// surface is copied 1:1 onto a render target with point sampling, read back,
// and each pixel classified: R, B, or G where padding was read.
//
// Prints, per width, a line "width W pitch P even ROW odd ROW" (the first
// even and odd chroma rows as classified), then "result ok" when every
// width that is a multiple of 4 reads exactly (the control), or "result
// wrong ..." otherwise. Exit code 0 when it could measure.
#include <windows.h>

#include <d3d9.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam,
                            LPARAM lparam) {
  return DefWindowProcA(window, message, wparam, lparam);
}

constexpr int kHeight = 120;
constexpr unsigned char kRedU = 90, kRedV = 240, kBlueU = 240, kBlueV = 110;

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
      wrong += " " + std::to_string(width);
    }
    copy->Release();
    target->Release();
    surface->Release();
  }
  device->Release();
  d3d->Release();
  DestroyWindow(window);
  if (wrong.empty()) {
    std::printf("result ok\n");
  } else {
    std::printf("result wrong at widths%s\n", wrong.c_str());
  }
  return 0;
}
